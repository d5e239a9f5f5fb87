// The database thread: which answers come, in which order, and which never come.
#include "backend/db_thread.hpp"

#include "library_generator.hpp"
#include "storage/library.hpp"
#include "storage/settings.hpp"
#include "support/temp_dir.hpp"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace velto::backend {
namespace {

using namespace std::chrono_literals;
using storage::LibraryQuery;
using storage::SortOrder;

constexpr auto PATIENCE = 20s;  // only ever reached when an answer never comes

// Records every answer; can hold the thread inside its first delivery until released.
class RecordingSink {
public:
    explicit RecordingSink(bool hold_first = false) : holding_(hold_first) {}

    // The callback captures `this`, so the recorder has to outlive the thread that delivers
    // through it. The tests declare the sink before the handle, so the handle is destroyed first.
    DbResultSink sink() {
        return [this](DbResult result) {
            std::unique_lock lock(mutex_);
            results_.push_back(std::move(result));
            changed_.notify_all();
            changed_.wait(lock, [&] { return !holding_; });
        };
    }

    // Waits until `count` answers have come and returns them all.
    std::vector<DbResult> wait_for(std::size_t count) {
        // The result is a copy of everything recorded so far. It can hold more than `count`
        // answers if others came meanwhile, and fewer after a timeout, because the failed
        // expectation doesn't end the test. Tests that care about the exact number therefore check
        // the size as well.
        std::unique_lock lock(mutex_);
        const bool arrived = changed_.wait_for(lock, PATIENCE, [&] { return results_.size() >= count; });
        EXPECT_TRUE(arrived) << "only " << results_.size() << " of " << count << " answers came";
        return results_;
    }

    // Waits until a page has come and returns every answer up to it.
    std::vector<DbResult> wait_for_page() {
        std::unique_lock lock(mutex_);
        // Searches afresh on each call, because a delivery between two wake-ups can reallocate
        // `results_` and leave an older iterator dangling.
        const auto page = [&] {
            return std::ranges::find_if(results_, [](const DbResult& r) { return std::holds_alternative<db_result::Page>(r); });
        };
        const bool arrived = changed_.wait_for(lock, PATIENCE, [&] { return page() != results_.end(); });
        EXPECT_TRUE(arrived) << "no page came";
        // The end of the range is exclusive, so `page() + 1` keeps the page itself and cuts off
        // whatever came after it. After a timeout everything recorded is returned.
        return {results_.begin(), arrived ? page() + 1 : results_.end()};
    }

    void release() {
        std::lock_guard lock(mutex_);
        holding_ = false;
        changed_.notify_all();
    }

    std::size_t count() {
        std::lock_guard lock(mutex_);
        return results_.size();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<DbResult> results_;
    bool holding_;
};

// Stops the read connection inside a statement until the test lets it go, through SQLite's
// progress callback, so a request can be made while a given kind of statement is running.
class StatementGate {
public:
    // An interval of 1 has SQLite call back about once per virtual machine step, so even a very
    // short statement is caught. SQLite keeps only the `this` pointer, so the gate must outlive
    // the connection's use. A connection has one progress handler, and installing another gate
    // replaces this one.
    void install(sqlite3* db) { sqlite3_progress_handler(db, 1, &StatementGate::on_progress, this); }

    // Makes the next callback stop, whichever statement it belongs to, so a test arms the gate
    // only when the statement it wants is the next to run. A gate serves for one stop: `inside_`
    // and `open_` are never reset, so a second arming would not hold the thread.
    void arm() { armed_ = true; }

    void wait_until_inside() {
        std::unique_lock lock(mutex_);
        // The predicate also covers a thread that entered before this wait began, when its
        // notification has already gone by.
        const bool entered = changed_.wait_for(lock, PATIENCE, [&] { return inside_; });
        ASSERT_TRUE(entered) << "no statement ran";
    }

    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    // Runs on the thread that is executing the statement. Blocking here leaves the statement half
    // done, and returning 0 lets it go on; any other value would make SQLite abort it.
    static int on_progress(void* self) {
        auto* gate = static_cast<StatementGate*>(self);
        // Reads and clears the flag in one atomic step, so a single arming stops the thread once
        // and the many later callbacks return without taking the mutex.
        if (!gate->armed_.exchange(false)) return 0;
        std::unique_lock lock(gate->mutex_);
        gate->inside_ = true;
        gate->changed_.notify_all();
        gate->changed_.wait(lock, [&] { return gate->open_; });
        return 0;
    }

    std::atomic<bool> armed_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    bool inside_ = false;
    bool open_ = false;
};

// Returns a reference into `result`, so the result must outlive its use; a caller that passes an
// element of a temporary vector has to copy. On the wrong kind the test is marked failed and gets
// a default-constructed T, which lets it run on instead of dereferencing null.
template <class T>
const T& as(const DbResult& result) {
    const T* value = std::get_if<T>(&result);
    if (value == nullptr) {
        ADD_FAILURE() << "answer of kind " << result.index() << " where another was expected";
        static const T empty{};
        return empty;
    }
    return *value;
}

// Gives each test its own generated library in a temporary directory. A test can queue requests on
// a bare handle and then call `start`, which fixes what the first pass finds, or take a thread
// that is already running from `start_now`. The gate sits on the read connection in both cases.
class DbThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bench::generate_library(path_, {.games = 150, .version = storage::LIBRARY_VERSION, .seed = 3}));
        auto write = storage::open_library_db(path_);
        ASSERT_TRUE(write);
        // Counts the games that profile 1 has not hidden. A game without a `profile_game` row
        // counts as visible, since NOT EXISTS looks only for a row with hidden = 1. Tests compare
        // this with the number of ids a query without filters returns.
        visible_games_ = write->query_value<std::int64_t>(
                             "SELECT count(*) FROM games g WHERE NOT EXISTS (SELECT 1 FROM profile_game pg "
                             "WHERE pg.game_id = g.id AND pg.profile_id = 1 AND pg.hidden = 1)")
                             ->value();
        // Tests name games by their offset from this id, from 0 up to 7, so they depend on the
        // generated ids running on from the smallest one.
        first_game_ = write->query_value<std::int64_t>("SELECT min(id) FROM games")->value();
    }

    DbThreadContext context(DbResultSink sink) {
        auto read = storage::open_library_read_only(path_);
        auto write = storage::open_library_db(path_);
        EXPECT_TRUE(read && write);
        // Only the read connection gets the gate, so setting writes on the other connection are
        // never held. The handler belongs to the underlying SQLite object and stays in place when
        // the connection is moved into the context.
        gate_.install(read->raw());
        return DbThreadContext{std::move(*read), std::move(*write), dir_.path(), std::move(sink)};
    }

    // A handle whose thread starts only when `start` is called, so requests can be queued before
    // the first pass.
    void start(DbHandle& db, DbThreadContext ctx) {
        // The handle has to be taken from the read connection before the next line moves the
        // context into the thread. The queue is shared between the thread and the handle, so
        // requests made before and after the start reach the same place.
        db.interrupt = storage::InterruptHandle::of(ctx.read);
        db.thread = std::thread(db_thread_main, std::move(ctx), db.queue, db.interrupt);
    }

    std::unique_ptr<DbHandle> start_now(DbResultSink sink) {
        auto db = start_db_thread(context(std::move(sink)));
        EXPECT_TRUE(db);
        return std::move(*db);
    }

    // A running thread whose first query is held inside a statement.
    std::unique_ptr<DbHandle> start_inside_a_query(RecordingSink& sink) {
        auto db = start_now(sink.sink());
        // The unasked lists must have arrived before the gate is armed, or the gate would catch a
        // statement of theirs instead of the query's. On return the sink holds that one answer and
        // the query is stopped midway.
        sink.wait_for(1);
        gate_.arm();
        db_submit_query(*db, {}, SortOrder::TitleAscending);
        gate_.wait_until_inside();
        return db;
    }

    testing::TempDir dir_;
    // Built from `dir_`, which must stay declared above it because members are initialised in the
    // order of declaration.
    std::filesystem::path path_ = dir_.path() / storage::LIBRARY_FILE_NAME;
    std::int64_t visible_games_ = 0;
    std::int64_t first_game_ = 0;
    StatementGate gate_;
};

TEST_F(DbThreadTest, FirstPassSendsListsUnasked) {
    RecordingSink sink;
    auto db = start_now(sink.sink());
    // Nothing has been requested, so the one awaited answer can only come from the thread's own
    // first pass.
    const auto results = sink.wait_for(1);
    const auto& lists = as<db_result::Lists>(results[0]);
    EXPECT_FALSE(lists.platforms.empty());
    EXPECT_FALSE(lists.sources.empty());
}

TEST_F(DbThreadTest, OnlyTheNewestOfTwoQueriesIsAnswered) {
    RecordingSink sink;
    DbHandle db;
    LibraryQuery everything;
    // Both queries are queued before the thread exists, so the first pass finds them together.
    // Generations count from 1, and the second query replaces the first.
    EXPECT_EQ(db_submit_query(db, everything, SortOrder::TitleAscending), 1u);
    EXPECT_EQ(db_submit_query(db, everything, SortOrder::RecentlyAdded), 2u);
    start(db, context(sink.sink()));
    // The two answers are the first pass's lists and the query of generation 2. An answer to
    // generation 1 would push the total past three or put the wrong generation at index 1.
    sink.wait_for(2);
    db_request_lists(db);  // a last answer, so anything sent in between would show
    const auto results = sink.wait_for(3);
    ASSERT_EQ(results.size(), 3u);
    const auto& done = as<db_result::QueryDone>(results[1]);
    EXPECT_EQ(done.generation, 2u);
    ASSERT_EQ(done.ids->size(), static_cast<std::size_t>(visible_games_));
    // With the most recently added game first, the ids run from high to low, so comparing the two
    // ends tells this order from the title order of the replaced query.
    EXPECT_GT(done.ids->front(), done.ids->back()) << "the second query's order";
    as<db_result::Lists>(results[2]);
}

TEST_F(DbThreadTest, QueryComesBeforeDetailsAndDetailsBeforePages) {
    RecordingSink sink;
    DbHandle db;
    const std::uint64_t generation = db_submit_query(db, {}, SortOrder::TitleAscending);
    // Asked for in the order query, pages, details, yet expected as query, details, pages, so the
    // order of the answers can't simply mirror the order of the requests. The pages come after the
    // query because a new query drops the page jobs already queued.
    db_request_pages(db, generation, {{0, {first_game_, first_game_ + 1}}, {1, {first_game_ + 2}}});
    db_request_details(db, first_game_ + 5);
    start(db, context(sink.sink()));
    // Five answers: the unasked lists, the query, the details and the two pages.
    const auto results = sink.wait_for(5);
    ASSERT_EQ(results.size(), 5u);
    as<db_result::Lists>(results[0]);
    EXPECT_EQ(as<db_result::QueryDone>(results[1]).generation, generation);
    EXPECT_EQ(as<db_result::Details>(results[2]).game_id, first_game_ + 5);
    const auto& first = as<db_result::Page>(results[3]);
    EXPECT_EQ(first.page, 0u);
    EXPECT_EQ(first.generation, generation);
    ASSERT_EQ(first.rows.size(), 2u);
    EXPECT_EQ(first.rows[0].id, first_game_);
    EXPECT_EQ(as<db_result::Page>(results[4]).page, 1u);
}

TEST_F(DbThreadTest, OnlyTheNewestDetailsRequestIsAnswered) {
    RecordingSink sink;
    DbHandle db;
    db_request_details(db, first_game_ + 5);
    db_request_details(db, first_game_ + 7);
    start(db, context(sink.sink()));
    sink.wait_for(2);
    // The thread has already answered the details by now, so an answer to the replaced request
    // would have to come before these lists and would shift them from index 2.
    db_request_lists(db);
    const auto results = sink.wait_for(3);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(as<db_result::Details>(results[1]).game_id, first_game_ + 7);
    as<db_result::Lists>(results[2]);
}

TEST_F(DbThreadTest, StopWritesEveryQueuedSettingAndAnswersNothingElse) {
    RecordingSink sink;
    DbHandle db;
    db_queue_setting(db, "sounds", "false");
    db_queue_setting(db, "volume", "20");
    db_queue_setting(db, "volume", "40");
    db_submit_query(db, {}, SortOrder::TitleAscending);
    db_request_details(db, first_game_);
    db_thread_stop(db);  // no thread yet: only sets the flag
    auto ctx = context(sink.sink());
    // The loop runs on the test's own thread, so when it returns all its work is done and no
    // waiting is needed. The stop flag has to be set beforehand, as nothing else here would end
    // the loop.
    db_thread_loop(ctx, *db.queue);

    // Not even the lists of a first pass are sent once the stop is set. The query and the details
    // are dropped, while the settings are still written, with 40 as the later of the two volumes.
    EXPECT_EQ(sink.count(), 0u);
    EXPECT_EQ(*storage::get_setting(ctx.write, "sounds"), "false");
    EXPECT_EQ(*storage::get_setting(ctx.write, "volume"), "40");
}

TEST_F(DbThreadTest, FailedSettingWriteIsReportedAndTheNextOneStillGoes) {
    {
        auto conn = storage::open_library_db(path_);
        // The trigger aborts any insert whose key is 'music' and lets other keys through, so one
        // write fails and the next can succeed on the same connection. The block closes this
        // connection before the loop runs.
        ASSERT_TRUE(conn->execute_batch("CREATE TRIGGER refuse BEFORE INSERT ON settings WHEN NEW.key = 'music' "
                                        "BEGIN SELECT RAISE(ABORT, 'the disk is full'); END;"));
    }
    RecordingSink sink;
    DbHandle db;
    db_queue_setting(db, "music", "true");
    db_queue_setting(db, "sounds", "false");
    db_thread_stop(db);
    auto ctx = context(sink.sink());
    db_thread_loop(ctx, *db.queue);

    // The loop has already returned, so this doesn't really wait. One answer in all means the
    // failed key was reported and the one that went through was not.
    const auto results = sink.wait_for(1);
    ASSERT_EQ(results.size(), 1u);
    const auto& failed = as<db_result::SettingWriteFailed>(results[0]);
    EXPECT_EQ(failed.key, "music");
    EXPECT_NE(failed.message.find("the disk is full"), std::string::npos);
    EXPECT_EQ(*storage::get_setting(ctx.write, "sounds"), "false");
}

TEST_F(DbThreadTest, NewQueryInterruptsTheRunningOneWithoutAnAnswer) {
    RecordingSink sink;
    auto db = start_inside_a_query(sink);
    // Submitted while the first query is still stopped in the gate, so there is certainly a
    // running statement to interrupt. Opening the gate only afterwards keeps that query from
    // finishing first.
    const std::uint64_t newest = db_submit_query(*db, {}, SortOrder::RecentlyAdded);
    gate_.open();
    sink.wait_for(2);
    db_request_lists(*db);
    const auto results = sink.wait_for(3);
    // Lists, the newest query, lists again. The interrupted query leaves neither a result nor an
    // error, either of which would make a fourth answer.
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(as<db_result::QueryDone>(results[1]).generation, newest);
    as<db_result::Lists>(results[2]);
}

TEST_F(DbThreadTest, NewQueryInterruptsARunningPageAndDropsTheRest) {
    RecordingSink sink;
    auto db = start_now(sink.sink());
    sink.wait_for(1);
    const std::uint64_t old = db_submit_query(*db, {}, SortOrder::TitleAscending);
    // The old query must be finished before the gate is armed, so that the next statement to be
    // held belongs to page 0.
    sink.wait_for(2);
    gate_.arm();
    db_request_pages(*db, old, {{0, {first_game_}}, {1, {first_game_ + 1}}});
    gate_.wait_until_inside();
    const std::uint64_t newest = db_submit_query(*db, {}, SortOrder::TitleAscending);
    {
        // The thread is held inside page 0, so the queue shows what the query left of it.
        std::lock_guard lock(db->queue->lock);
        // The test can take the queue's lock here only because the thread doesn't keep it while a
        // statement runs. Page 0 has already left the queue, so an empty list means that page 1
        // was dropped.
        EXPECT_TRUE(db->queue->page_jobs.empty()) << "page 1 of the old query is still queued";
        ASSERT_TRUE(db->queue->pending_query.has_value());
        EXPECT_EQ(db->queue->pending_query->generation, newest);
    }
    gate_.open();
    sink.wait_for(3);
    db_request_lists(*db);
    const auto results = sink.wait_for(4);
    // Lists, the old query, the new query, lists. No page is among them: page 0 was interrupted
    // and page 1 never started.
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(as<db_result::QueryDone>(results[2]).generation, newest);
    as<db_result::Lists>(results[3]);
}

// A lists or details load that is interrupted all the same (through the handle, while the thread is
// held inside its statement) goes back into the queue and is answered, unless a newer details
// request has taken its place; the page asked for afterwards always comes last.
TEST_F(DbThreadTest, InterruptedListsAndDetailsAreAnsweredAllTheSame) {
    enum class Held { Lists, Details, DetailsWithANewerOne };
    struct Case {
        const char* name;
        Held held;
        // A details answer is written with the game's offset from `first_game_`, so "details 3"
        // stands for the game `first_game_ + 3`.
        std::vector<std::string> answers;  // every answer up to the page
    };
    const Case cases[] = {
        {"lists", Held::Lists, {"lists", "page"}},
        {"details", Held::Details, {"lists", "details 3", "page"}},
        {"details with a newer request waiting", Held::DetailsWithANewerOne, {"lists", "details 4", "page"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StatementGate gate;
        RecordingSink sink;
        DbHandle db;
        auto ctx = context(sink.sink());
        // Replaces the fixture's gate, which `context` has just installed. Each case needs a new
        // gate, because one that has been opened stays open.
        gate.install(ctx.read.raw());
        if (c.held == Held::Lists) {
            // The lists are loaded without a request as soon as the thread runs, so the gate has
            // to be armed before the start. In the other cases the lists must be out of the way
            // first.
            gate.arm();  // the first pass's lists
            start(db, std::move(ctx));
        } else {
            start(db, std::move(ctx));
            sink.wait_for(1);
            gate.arm();
            db_request_details(db, first_game_ + 3);
        }
        gate.wait_until_inside();
        // Queued before the interrupt, so it is already waiting when the load for game 3 is broken
        // off. That load then gives way, and only "details 4" is expected.
        if (c.held == Held::DetailsWithANewerOne) db_request_details(db, first_game_ + 4);
        // Interrupts through the handle directly, with no query or stop behind it, so the thread
        // has no newer work that would justify dropping the load.
        db.interrupt->interrupt();
        // Pages are served after lists and details, so this one marks the end of the answers to
        // compare.
        db_request_pages(db, 1, {{0, {first_game_}}});
        gate.open();

        std::vector<std::string> answers;
        for (const DbResult& result : sink.wait_for_page()) {
            if (std::holds_alternative<db_result::Lists>(result)) answers.push_back("lists");
            if (const auto* details = std::get_if<db_result::Details>(&result))
                answers.push_back("details " + std::to_string(details->game_id - first_game_));
            if (std::holds_alternative<db_result::Page>(result)) answers.push_back("page");
            // An interrupted load reported as an error would add an entry here and make the
            // comparison fail with its message.
            if (const auto* error = std::get_if<db_result::Error>(&result)) answers.push_back("error " + error->message);
        }
        EXPECT_EQ(answers, c.answers);
    }
}

TEST_F(DbThreadTest, StopInterruptsARunningQuery) {
    RecordingSink sink;
    auto db = start_inside_a_query(sink);
    // The stop joins the database thread, which is still held in the gate. Called on this thread
    // it would block before the gate could be opened, hence the helper.
    std::thread stopper([&] { db_thread_stop(*db); });
    // The query goes on only once the stop is in the queue.
    const auto stop_queued = [&] {
        std::lock_guard lock(db->queue->lock);
        return db->queue->stop;
    };
    while (!stop_queued()) std::this_thread::yield();
    gate_.open();
    stopper.join();
    // The one answer is the unasked lists from before the query. The thread has been joined by
    // now, so no later answer can come.
    EXPECT_EQ(sink.count(), 1u) << "the interrupted query still answered";
}

TEST_F(DbThreadTest, RunningDetailsLoadSurvivesANewQuery) {
    RecordingSink sink;
    auto db = start_now(sink.sink());
    sink.wait_for(1);
    gate_.arm();
    db_request_details(*db, first_game_ + 3);
    gate_.wait_until_inside();
    // A new query breaks off a running query or page but not a details load. The details therefore
    // arrive first, although a waiting query would normally be served before them.
    const std::uint64_t generation = db_submit_query(*db, {}, SortOrder::TitleAscending);
    gate_.open();
    const auto results = sink.wait_for(3);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(as<db_result::Details>(results[1]).game_id, first_game_ + 3);
    EXPECT_EQ(as<db_result::QueryDone>(results[2]).generation, generation);
}

TEST_F(DbThreadTest, TheThreadClearsTheInterruptHandleWhenItEnds) {
    // The thread is given a handle on a connection the test keeps open, so it can be seen whether an
    // interrupt through the handle still reaches a connection once the thread has ended.
    auto probe = storage::open_library_read_only(path_);
    ASSERT_TRUE(probe);
    const auto handle = storage::InterruptHandle::of(*probe);
    RecordingSink sink;
    DbHandle db;
    // The handle passed in belongs to `probe`, not to the context's own read connection. What the
    // thread does to the handle on ending can then be tested on a connection that is still open.
    db.thread = std::thread(db_thread_main, context(sink.sink()), db.queue, handle);
    sink.wait_for(1);
    db_thread_stop(db);

    auto counting = probe->prepare("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 1000)"
                                   " SELECT x FROM n");
    ASSERT_TRUE(counting);
    // An interrupt acts only on statements that are running, so the first row is fetched before
    // interrupting. Without this step the test would pass whether or not the handle had been
    // cleared.
    ASSERT_TRUE(counting->step().value_or(false));  // the statement is running now
    handle->interrupt();
    // Starts at 1 for the row already fetched. The recursion yields 1 to 1000, so the loop adds
    // 999 more before the statement reports its end; an interrupt that got through would turn one
    // of those steps into an error.
    int rows = 1;
    for (;;) {
        const auto more = counting->step();
        ASSERT_TRUE(more) << "the interrupt reached the connection: " << more.error().message;
        if (!*more) break;
        ++rows;
    }
    EXPECT_EQ(rows, 1000);
}

TEST_F(DbThreadTest, DetailsWithArtDecodeWhatTheyCanAndThumbKindPrefersBanners) {
    const std::int64_t game = first_game_;
    {
        auto conn = storage::open_library_db(path_);
        ASSERT_TRUE(conn->execute("DELETE FROM media_assets WHERE game_id = ?", game));
        // Covers an image file that doesn't exist, one that does, and two kinds with thumbnails.
        // The cover is inserted before the banner, so taking the first thumbnail would give the
        // wrong one. `?1` binds the same game id to all four rows.
        ASSERT_TRUE(conn->execute("INSERT INTO media_assets (game_id, kind, path, thumb_path) VALUES "
                                  "(?1, 'background', 'missing/background.jpg', NULL), "
                                  "(?1, 'logo', 'logo.png', NULL), (?1, 'cover', 'c.jpg', 'thumbs/c.jpg'), "
                                  "(?1, 'banner', 'b.jpg', 'thumbs/b.jpg')",
                                  game));
    }
    QImage logo(8, 4, QImage::Format_RGBA8888);
    // An alpha of 40 is far from opaque, so the check on the pixel below shows whether the alpha
    // channel survives the loading.
    logo.fill(QColor(10, 20, 30, 40));
    ASSERT_TRUE(logo.save(QString::fromStdString((dir_ / "logo.png").string())));

    RecordingSink sink;
    DbHandle db;
    db_request_pages(db, 1, {{0, {game}}});
    db_set_thumb_kind(db, 1);  // drops the page asked for with the old kind
    db_request_details_with_art(db, game);
    start(db, context(sink.sink()));
    // Lists and details only. The page requested earlier was dropped when the thumb kind changed,
    // so it has to be requested again for the third answer.
    sink.wait_for(2);
    db_request_pages(db, 1, {{0, {game}}});
    const auto results = sink.wait_for(3);
    ASSERT_EQ(results.size(), 3u);

    const auto& details = as<db_result::Details>(results[1]);
    // The missing background leaves its field empty, while the logo from the same request is still
    // decoded.
    EXPECT_FALSE(details.background.has_value());
    ASSERT_TRUE(details.logo.has_value());
    EXPECT_EQ(details.logo->size(), QSize(8, 4));
    EXPECT_EQ(details.logo->format(), QImage::Format_RGBA8888);
    EXPECT_EQ(qAlpha(details.logo->pixel(0, 0)), 40);

    const auto& page = as<db_result::Page>(results[2]);
    ASSERT_EQ(page.rows.size(), 1u);
    EXPECT_EQ(page.rows[0].thumb, "thumbs/b.jpg");
}

// The query indexes: absent after a first open, made by the index thread once the first screen is read.
bool query_indexes_made(const std::filesystem::path& path) {
    // Opens a new read-only connection for each call, so it sees only what has been committed. A
    // failed open or lookup counts as "not made", which lets a polling loop simply try again.
    auto conn = storage::open_library_read_only(path);
    return conn && storage::query_indexes_exist(*conn).value_or(false);
}

TEST_F(DbThreadTest, TheIndexThreadMakesTheQueryIndexesAfterTheFirstScreenWithoutChangingAnswers) {
    ASSERT_FALSE(query_indexes_made(path_)) << "opening the library made them";
    RecordingSink sink;
    auto db = start_now(sink.sink());
    auto writer = storage::open_library_db(path_);
    ASSERT_TRUE(writer);
    // An hour is far beyond PATIENCE, so time alone can't bring the indexes about within this
    // test. What does is the first screen: the lists, a query and a page.
    ASSERT_TRUE(db_start_indexer(*db, std::move(*writer), std::chrono::hours(1)));
    sink.wait_for(1);
    db_submit_query(*db, {}, SortOrder::MostPlayed);
    // Copied, not bound to a reference, because the vector that `wait_for` returns is gone at the
    // end of the statement.
    const auto before = as<db_result::QueryDone>(sink.wait_for(2)[1]);
    db_request_pages(*db, before.generation, {{0, {first_game_}}});
    sink.wait_for(3);
    const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
    while (!query_indexes_made(path_) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(query_indexes_made(path_));
    db_submit_query(*db, {}, SortOrder::MostPlayed);
    // The fourth answer, after the lists, the first query and the page. Comparing the whole id
    // lists checks their order too, since an index could change how games with equal play counts
    // are arranged.
    const auto after = as<db_result::QueryDone>(sink.wait_for(4)[3]);
    ASSERT_TRUE(before.ids && after.ids);
    EXPECT_EQ(*before.ids, *after.ids);
    EXPECT_EQ(static_cast<std::int64_t>(before.ids->size()), visible_games_);
}

TEST_F(DbThreadTest, StoppingBeforeTheFirstScreenEndsTheIndexThreadWithoutItsWrites) {
    RecordingSink sink;
    auto db = start_now(sink.sink());
    auto writer = storage::open_library_db(path_);
    ASSERT_TRUE(writer);
    ASSERT_TRUE(db_start_indexer(*db, std::move(*writer), std::chrono::hours(1)));
    // No page has been asked for, so the index thread is still waiting for the first screen. The
    // stop must wake and join it, without the hour running out.
    db_thread_stop(*db);
    EXPECT_FALSE(db->indexer.joinable());
    EXPECT_FALSE(query_indexes_made(path_));
}

// A write lock that another connection holds keeps no read waiting: the settings written meanwhile are
// kept, each key's newest value, and written once the lock is free, and none is reported lost.
TEST_F(DbThreadTest, SettingsMeetingAHeldWriteLockAreKeptWhileReadsGoOn) {
    RecordingSink sink;
    auto db = start_now(sink.sink());
    sink.wait_for(1);
    auto holder = storage::open_library_db(path_);
    ASSERT_TRUE(holder);
    const auto volume_before = *storage::get_setting(*holder, "volume");
    // If the stored volume were already 40, the later checks couldn't tell a written setting from
    // an untouched one.
    ASSERT_NE(volume_before, "40");
    // Takes the library's write lock and keeps it until the commit below. The thread can still
    // read meanwhile, but its setting writes can't go through.
    auto held = storage::Transaction::begin(*holder);
    ASSERT_TRUE(held);
    db_queue_setting(*db, "volume", "20");
    // The thread has met the lock once it notes a wait.
    const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
    while (!storage::lock_waits::recent(storage::WRITERS_QUIET) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    // Queued only after the write of 20 has met the lock, so 40 has to replace a value that is
    // already being retried, not just one waiting in the queue.
    db_queue_setting(*db, "volume", "40");
    db_queue_setting(*db, "sounds", "false");
    const std::uint64_t generation = db_submit_query(*db, {}, SortOrder::TitleAscending);
    db_request_details(*db, first_game_ + 2);
    // Lists, query and details all arrive while the lock is still held. A setting given up as lost
    // would appear as an extra answer.
    const auto answered = sink.wait_for(3);
    ASSERT_EQ(answered.size(), 3u) << "an answer besides the query's and the details'";
    EXPECT_EQ(as<db_result::QueryDone>(answered[1]).generation, generation);
    EXPECT_EQ(as<db_result::Details>(answered[2]).game_id, first_game_ + 2);
    EXPECT_EQ(*storage::get_setting(*holder, "volume"), volume_before) << "written through the held lock";

    ASSERT_TRUE(held->commit());
    // Reads through a new connection each time and so sees committed values only. A failed read is
    // treated like an unset key, and the loop below tries again.
    const auto stored = [&] {
        auto reader = storage::open_library_read_only(path_);
        return reader && storage::get_setting(*reader, "volume").value_or(std::nullopt) == "40" &&
               storage::get_setting(*reader, "sounds").value_or(std::nullopt) == "false";
    };
    const auto written_by = std::chrono::steady_clock::now() + PATIENCE;
    while (!stored() && std::chrono::steady_clock::now() < written_by) std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(stored());
    // The stop writes whatever settings are still queued and joins the thread, so a leftover 20
    // would have overwritten the 40 before the last check.
    db_thread_stop(*db);
    EXPECT_EQ(sink.count(), 3u) << "a setting was reported lost";
    EXPECT_TRUE(stored()) << "an older value was written over the newest";
}

// Closing while the index thread makes an index: it stops inside that index, even when the stop comes
// between its statements (where an interrupt reaches nothing), both threads are joined, and a setting
// queued before the close is written (its wait for the lock alone would also stop the index, so the
// case without one shows the stop by itself).
TEST_F(DbThreadTest, ClosingDuringTheIndexBuildStopsItInsideAnIndex) {
    for (const bool with_setting : {false, true}) {
        SCOPED_TRACE(with_setting ? "a setting queued" : "nothing queued");
        RecordingSink sink;
        auto db = start_now(sink.sink());
        sink.wait_for(1);
        auto builder = storage::open_library_db(path_);
        ASSERT_TRUE(builder);
        // Holds the index thread right after it took the write lock for its first index, until the close.
        struct Hold {
            DbQueue* queue = nullptr;
            std::mutex mutex;
            std::condition_variable changed;
            bool holding = false;
        } hold;
        hold.queue = db->queue.get();
        sqlite3_trace_v2(
            builder->raw(), SQLITE_TRACE_PROFILE,
            [](unsigned, void* arg, void* stmt, void*) {
                auto* h = static_cast<Hold*>(arg);
                // A profile event comes when a statement finishes, so at this point BEGIN
                // IMMEDIATE has just obtained the write lock. Other statements pass straight
                // through. The trace is on the builder's connection alone, so the database
                // thread's own transactions don't trigger it.
                if (std::string_view(sqlite3_sql(static_cast<sqlite3_stmt*>(stmt))) != "BEGIN IMMEDIATE") return 0;
                {
                    std::lock_guard lock(h->mutex);
                    // Only the first transaction is held; later ones go on at once.
                    if (h->holding) return 0;
                    h->holding = true;
                }
                h->changed.notify_all();
                const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
                for (;;) {
                    {
                        std::lock_guard lock(h->queue->lock);
                        // The stop flag is polled under the queue's own lock, with the hold's
                        // mutex already released. The deadline ends the hold if no stop comes, so
                        // the test can fail instead of hanging.
                        if (h->queue->stop || std::chrono::steady_clock::now() > deadline) return 0;
                    }
                    std::this_thread::sleep_for(1ms);
                }
            },
            &hold);
        // With 0ms the build starts although neither a query nor a page has been asked for.
        ASSERT_TRUE(db_start_indexer(*db, std::move(*builder), 0ms));
        {
            std::unique_lock lock(hold.mutex);
            // The predicate covers the case where the index thread reached the hold before this
            // wait began.
            ASSERT_TRUE(hold.changed.wait_for(lock, PATIENCE, [&] { return hold.holding; }));
        }
        // The index thread has the write lock at this moment, so this setting can be written only
        // once the build has given the lock up.
        if (with_setting) db_queue_setting(*db, "sounds", "false");
        db_thread_stop(*db);
        EXPECT_FALSE(db->indexer.joinable());
        EXPECT_FALSE(db->thread.joinable());
        auto conn = storage::open_library_db(path_);
        ASSERT_TRUE(conn);
        if (with_setting) {
            EXPECT_EQ(*storage::get_setting(*conn, "sounds"), "false");
        }
        // The build was stopped inside its first transaction, so that index must not be in the
        // schema. A failed count gives -1, which can't pass for the expected 0.
        EXPECT_EQ(conn->query_value<std::int64_t>("SELECT count(*) FROM sqlite_schema WHERE name = 'games_by_newest'")
                      ->value_or(-1),
                  0)
            << "the first index was made after the close";
        // SQLite answers with the single row "ok" when it finds no damage, so this shows that
        // breaking off the build left the file intact.
        EXPECT_EQ(conn->query_value<std::string>("PRAGMA integrity_check")->value_or(""), "ok");
    }
}

}  // namespace
}  // namespace velto::backend
