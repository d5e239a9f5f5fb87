// The art run on a real library against a loopback picture server, store and SteamGridDB: what is
// missing, the order of the sources, the look-ups in chunks, transactions of at most 25 that never
// wait on a download, a chosen cover that the run keeps, the pacer, a refused key and a stop.
#include "steam/art_run.hpp"

#include "art_fixture.hpp"
#include "storage/play_sessions.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

namespace velto::steam {
namespace {

using namespace std::chrono_literals;
using test::HttpTestResponse;
using test::json_answer;

constexpr const char* ITEMS_PATH = "/IStoreBrowseService/GetItems/v1/";
constexpr std::int64_t DAY = 86'400;

// Each test registers server paths, adds games and calls run(), which returns once the run has
// ended; the counts in progress, the rows read through conn and the requests the server saw then
// tell what happened.
class ArtRunTest : public test::ArtLibraryTest {
protected:
    // By default the store knows no app, so the run falls back on the plain picture names; a test
    // that needs assets or an error registers its own answer for this path.
    ArtRunTest() { on(ITEMS_PATH, json_answer(R"({"response":{"store_items":[]}})")); }

    // The same path serves to register an answer, to count the requests with targets() and,
    // through server_.url(), to compare with a stored source_url.
    std::string picture(std::uint32_t app, const std::string& name) {
        return fmt::format("/pictures/store_item_assets/steam/apps/{}/{}", app, name);
    }
    // Adds the games as well as the jobs, with app ids from 1000 upwards: covers_of(120) ends at
    // app 1119. No pictures are registered here, so a cover counts as missing unless the test
    // serves one.
    std::vector<ArtJob> covers_of(int games) {
        std::vector<ArtJob> jobs;
        for (int n = 0; n < games; ++n) {
            const auto id = add_game(fmt::format("Game {:03}", n), std::to_string(1000 + n));
            jobs.push_back({id, static_cast<std::uint32_t>(1000 + n), ArtKind::Cover});
        }
        return jobs;
    }
    std::expected<void, std::string> run(std::vector<ArtJob> jobs, const Sleeper& sleep) {
        return run_art_download(http(), data, library, std::move(jobs), progress, sources, sleep, endpoints,
                                server_.url("/grid"));
    }
    std::int64_t jobs_game(std::uint32_t app) {
        return count(fmt::format("SELECT game_id FROM launch_targets WHERE source_key = '{}'", app));
    }
    // A query without a row and a row holding NULL both come back as nullopt; a failed query
    // throws from value().
    std::optional<std::string> text(const std::string& sql) {
        return conn.query_value<std::optional<std::string>>(sql).value().value_or(std::nullopt);
    }

    // Shared with the running art run: tests read its counts, and one sets its stop flag, from
    // other threads while the run goes on.
    ArtProgress progress;
    LocalArtSources sources;
    test::RecordingSleeper sleeper;
};

TEST_F(ArtRunTest, MissingArtFollowsTheThirtyDayRule) {
    const auto a = add_game("A", "440");
    const auto b = add_game("B", "441");
    const auto c = add_game("C", "+570");
    add_game("D", "abc");
    add_game("E", "9", 2);
    const auto f = add_game("F", "9");
    const auto now = unix_now();
    // A was looked for 29 days ago without success and is left alone; B, at 31 days, is due again.
    conn.execute("INSERT INTO media_assets (game_id, kind, fetched_at) VALUES (?, 'cover', ?), (?, 'cover', ?)", a,
                 now - 29 * DAY, b, now - 31 * DAY).value();
    // F has a picture, so its cover is not due however old the row is.
    conn.execute("INSERT INTO media_assets (game_id, kind, path, fetched_at) VALUES (?, 'cover', 'x.jpg', 0)", f).value();
    const std::vector<ArtKind> kinds{ArtKind::Cover, ArtKind::Logo};
    // All covers come before all logos. The key "+570" is read as app 570, while "abc" gives no
    // app and E belongs to the other store, so D and E yield no job.
    EXPECT_EQ(games_missing_art(conn, kinds).value(),
              (std::vector<ArtJob>{{b, 441, ArtKind::Cover}, {c, 570, ArtKind::Cover}, {a, 440, ArtKind::Logo},
                                   {b, 441, ArtKind::Logo}, {c, 570, ArtKind::Logo}, {f, 9, ArtKind::Logo}}));
    EXPECT_TRUE(games_missing_art(conn, {}).value().empty());

    // Nothing to fetch still runs and ends cleanly.
    ASSERT_TRUE(run({}, sleeper.sleeper()));
    EXPECT_EQ(progress.total, 0u);
    EXPECT_TRUE(progress.finished);
}

TEST_F(ArtRunTest, SourcesAreTriedInOrder) {
    const auto first_gone = add_game("A", "10");
    const auto cached = add_game("B", "20");
    const auto logo = add_game("C", "30");
    const auto broken = add_game("D", "40");
    // Only the smaller cover of app 10 is served, so the run has to get past the 2x name first.
    on(picture(10, "library_600x900.jpg"), HttpTestResponse::text(200, test::jpeg_bytes(60, 90)));
    // A server error, unlike an absent picture, says nothing about whether the cover exists.
    on(picture(40, "library_600x900_2x.jpg"), HttpTestResponse::text(500, ""));
    const auto cache = dir / "librarycache";
    std::filesystem::create_directories(cache / "20");
    std::ofstream(cache / "20/library_600x900.jpg", std::ios::binary) << test::jpeg_bytes(60, 90);
    sources.steam_art_cache = cache;

    ASSERT_TRUE(run({{first_gone, 10, ArtKind::Cover}, {cached, 20, ArtKind::Cover}, {logo, 30, ArtKind::Logo},
                     {broken, 40, ArtKind::Cover}},
                    sleeper.sleeper()));
    EXPECT_EQ(text(fmt::format("SELECT source_url FROM media_assets WHERE game_id = {}", first_gone)),
              server_.url(picture(10, "library_600x900.jpg")));
    EXPECT_EQ(text(fmt::format("SELECT path || ' ' || source_url FROM media_assets WHERE game_id = {}", cached)),
              "media/steam/20/cover.jpg steam-app:" + (cache / "20/library_600x900.jpg").string());
    // A picture that no source has is still recorded, without a path, so that the thirty-day rule
    // can hold back the next look.
    EXPECT_EQ(text(fmt::format("SELECT coalesce(path, 'none') || ' ' || source_url FROM media_assets WHERE game_id = {}", logo)),
              "none " + server_.url(picture(30, "logo_2x.png")));
    // The failed cover leaves no row and therefore stays due for the next run. The smaller name is
    // not tried either, since the larger one may well exist.
    EXPECT_EQ(count(fmt::format("SELECT count(*) FROM media_assets WHERE game_id = {}", broken)), 0);
    EXPECT_TRUE(targets(picture(40, "library_600x900.jpg")).empty());
    // One request and three repeats of it before the job counts as failed.
    EXPECT_EQ(targets(picture(40, "library_600x900_2x.jpg")).size(), 4u);
    EXPECT_EQ(progress.total, 4u);
    EXPECT_EQ(progress.done, 4u);
    // The outcomes add up to done: 2 saved, 1 missing and 1 failed make 4. The picture from
    // Steam's cache is one of the 2 saved, not a fifth result.
    EXPECT_EQ(progress.saved, 2u);
    EXPECT_EQ(progress.missing, 1u);
    EXPECT_EQ(progress.failed, 1u);
    EXPECT_EQ(progress.from_steam_cache, 1u);
    EXPECT_TRUE(progress.finished);
    EXPECT_TRUE(std::filesystem::exists(data / "thumbs/cover/20.jpg"));
}

TEST_F(ArtRunTest, AppsAreLookedUpFiftyAtATimeAndTheirAssetsUsed) {
    std::mutex lock;
    std::vector<std::size_t> chunks;
    // Answers with exactly the apps asked for, each with a capsule name that differs from the
    // plain one, so a request for cap.jpg proves that the answer was used. The size of each chunk
    // is noted under the lock.
    on(ITEMS_PATH, [&](const test::HttpTestRequest& request) {
        const Json ids = Json::parse(test::query_value(request.target, "input_json")).at("ids");
        Json items = Json::array();
        for (const auto& id : ids)
            items.push_back({{"appid", id.at("appid")}, {"success", 1}, {"assets", {{"library_capsule", "cap.jpg"}}}});
        std::lock_guard guard(lock);
        chunks.push_back(ids.size());
        return json_answer(Json{{"response", {{"store_items", items}}}}.dump());
    });
    auto jobs = covers_of(120);
    jobs.push_back(jobs.front());  // an app asked for twice is looked up once
    ASSERT_TRUE(run(jobs, sleeper.sleeper()));
    // 121 jobs name 120 different apps, which makes 50 + 50 + 20.
    EXPECT_EQ(chunks, (std::vector<std::size_t>{50, 50, 20}));
    EXPECT_EQ(targets(picture(1119, "cap.jpg")).size(), 1u);
    // Nothing serves cap.jpg, so every job ends as missing, the repeated one included: it shares
    // the look-up but is still counted as a job.
    EXPECT_EQ(progress.missing, 121u);
}

TEST_F(ArtRunTest, ARateLimitedLookUpIsTriedThreeTimesThenPlainNamesAreUsed) {
    on(ITEMS_PATH, HttpTestResponse{.status = 429, .headers = {{"Retry-After", "500"}}, .body = ""});
    ASSERT_TRUE(run(covers_of(1), sleeper.sleeper()));
    EXPECT_EQ(targets(ITEMS_PATH).size(), 3u);
    // The 500 seconds asked for are cut to 120, and each of the three refusals is followed by a
    // wait. The sleeper only records the waits, so the test does not last six minutes.
    EXPECT_EQ(*sleeper.waits, (std::vector<std::chrono::milliseconds>(3, 120s)));
    EXPECT_EQ(targets(picture(1000, "library_600x900_2x.jpg")).size(), 1u);
}

TEST_F(ArtRunTest, ResultsAreCommittedInTransactionsOfAtMostTwentyFive) {
    auto jobs = covers_of(60);
    ArtQueue queue;
    for (auto& item : build_art_queue(jobs, {}, endpoints)) queue.items.push_back(std::move(item));
    struct Commits {
        ArtProgress* progress;
        std::vector<std::uint64_t> done;
    } commits{&progress, {}};
    // Runs at each commit on conn and notes how many jobs are done by then. Returning 0 lets the
    // commit go ahead; any other value would turn it into a rollback.
    sqlite3_commit_hook(conn.raw(), [](void* user) {
        auto& c = *static_cast<Commits*>(user);
        c.done.push_back(c.progress->done.load());
        return 0;
    }, &commits);
    const SteamCacheIndex cache;
    ArtPacer pacer;
    const Sleeper sleep = sleeper.sleeper();
    // Called directly and not through run(), which takes only the library's path: the hook sees
    // commits of this one connection, so the workers' results must go through it.
    run_art_workers(queue, {http(), sleep, data, sources, cache, progress, pacer, server_.url("/grid")}, conn);
    // Taken off before the test ends, because conn outlives the local commits that the hook points
    // to.
    sqlite3_commit_hook(conn.raw(), nullptr, nullptr);
    ASSERT_FALSE(commits.done.empty());
    EXPECT_EQ(commits.done.back(), 60u);
    // The growth of done between two commits bounds the size of a transaction: counts of 25, 50
    // and 60 would be steps of 25, 25 and 10.
    for (std::size_t i = 0; i < commits.done.size(); ++i)
        EXPECT_LE(commits.done[i] - (i == 0 ? 0 : commits.done[i - 1]), 25u) << "commit " << i;
    EXPECT_EQ(count("SELECT count(*) FROM media_assets WHERE path IS NULL"), 60);
}

// A server that holds chosen requests until the test lets them go (or a long while passes, so a
// broken run still ends).
class HeldPictures {
public:
    // The handler keeps a pointer to this object, which must therefore outlive the requests.
    // Waiting gives up the lock, so several requests can be held at once; after release() later
    // ones are answered without delay.
    std::function<HttpTestResponse(const test::HttpTestRequest&)> hold(std::string body) {
        return [this, body = std::move(body)](const test::HttpTestRequest&) {
            std::unique_lock guard(lock_);
            ++held_;
            changed_.notify_all();
            changed_.wait_for(guard, 20s, [this] { return released_; });
            return HttpTestResponse::text(200, body);
        };
    }
    // held_ counts arrivals and never goes down. There is no time-out here, so the run must really
    // send that many requests.
    void wait_for_held(int count) {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [&] { return held_ >= count; });
    }
    void release() {
        {
            std::lock_guard guard(lock_);
            released_ = true;
        }
        changed_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    int held_ = 0;
    bool released_ = false;
};

// While workers wait on a slow server, the results already in are committed: the play session
// that the session watcher writes meanwhile is recorded, well inside the busy time-out.
TEST_F(ArtRunTest, AnotherWriterIsNeverKeptWaitingByTheDownloads) {
    const std::string cover = test::jpeg_bytes(60, 90);
    auto jobs = covers_of(3);
    HeldPictures server;
    on(picture(1000, "library_600x900_2x.jpg"), HttpTestResponse::text(200, cover));
    on(picture(1001, "library_600x900_2x.jpg"), server.hold(cover));
    on(picture(1002, "library_600x900_2x.jpg"), server.hold(cover));
    // The run gets a thread of its own, as it cannot end before release() and the test has to act
    // in between.
    std::thread run_thread([&] { EXPECT_TRUE(run(std::move(jobs), sleeper.sleeper())); });
    server.wait_for_held(2);
    while (progress.done.load() < 1) std::this_thread::yield();

    // Two downloads are held at this point and one result is in. Had the run kept a write
    // transaction open while waiting, this write would run into the busy time-out.
    const auto played = storage::record_play_session(conn, jobs_game(1000), 1'700'000'000, 5);
    server.release();
    run_thread.join();
    // Checked only after the join: leaving the test early with the thread still joinable would end
    // the whole program.
    ASSERT_TRUE(played.has_value()) << played.error().message;
    EXPECT_EQ(count("SELECT play_minutes FROM games WHERE last_played = 1700000000"), 5);
    EXPECT_EQ(count("SELECT count(*) FROM media_assets WHERE path IS NOT NULL"), 3);
}

// A cover the person picks while the run is still downloading that game's cover stays, file and
// row, when the run's download arrives; the run's picture, dropped, does not count as saved.
TEST_F(ArtRunTest, ACoverChosenDuringTheRunIsKept) {
    const std::string found = test::jpeg_bytes(60, 90, Qt::darkCyan);
    const std::string chosen = test::jpeg_bytes(60, 90, Qt::red);
    auto jobs = covers_of(1);
    HeldPictures server;
    on(picture(1000, "library_600x900_2x.jpg"), server.hold(found));
    on("/chosen.jpg", HttpTestResponse::text(200, chosen));
    std::thread run_thread([&] { EXPECT_TRUE(run(std::move(jobs), sleeper.sleeper())); });
    server.wait_for_held(1);
    // The run has already asked for its picture but not received it, so the chosen cover is stored
    // first and the run's download arrives second.
    ASSERT_TRUE(save_chosen_cover(http(), data, conn, jobs_game(1000), 1000, server_.url("/chosen.jpg")));
    server.release();
    run_thread.join();

    // A dropped picture raises done alone, so here done is more than saved, missing and failed
    // together.
    EXPECT_EQ(progress.done, 1u);
    EXPECT_EQ(progress.saved, 0u) << "the run's picture was not stored";
    EXPECT_EQ(progress.failed + progress.missing, 0u);
    EXPECT_EQ(text("SELECT source_url FROM media_assets"), server_.url("/chosen.jpg"));
    EXPECT_EQ(testing::read_file(data / "media/steam/1000/cover.jpg"), chosen);
    const QImage thumb(QString::fromStdString((data / "thumbs/cover/1000.jpg").string()));
    ASSERT_FALSE(thumb.isNull());
    // Tells the two pictures apart by colour: dark cyan has no red, while the chosen one is full
    // red. The point lies outside the 60 x 90 source, so the thumb must also have been scaled up.
    EXPECT_GT(thumb.pixelColor(200, 300).red(), 200);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data / "media"))
        EXPECT_NE(entry.path().extension(), ".part") << entry.path();
}

TEST_F(ArtRunTest, SteamGridDbRequestsArePacedAndARefusedKeyIsNotAskedAgain) {
    std::mutex lock;
    std::vector<std::chrono::steady_clock::time_point> arrivals;
    // Captured by reference, so changing it later turns the same handlers to refusals for the
    // second run.
    int status = 200;
    on("/grid/api/v2/grids/steam/1000", [&](const test::HttpTestRequest&) {
        std::lock_guard guard(lock);
        arrivals.push_back(std::chrono::steady_clock::now());
        return json_answer(status, R"({"success":true,"data":[]})");
    });
    for (const char* path : {"/grid/api/v2/grids/steam/1001", "/grid/api/v2/grids/steam/1002"}) {
        // The other two games share the first one's handler, so all arrivals land in one list
        // under one lock.
        on(path, [&](const test::HttpTestRequest& request) { return handlers_.at("/grid/api/v2/grids/steam/1000")(request); });
    }
    sources.steamgriddb_key = "KEY";
    // Each request leaves at least 250 ms after the one before it set off, so the k-th to arrive came
    // no sooner than k × 250 ms after the run began. Measured from the start and not between two
    // arrivals, a request slowed on its way by a busy machine cannot make the gaps look short.
    const auto start = std::chrono::steady_clock::now();
    // Really sleeps, unlike the recording sleeper, because the pacing is measured by the clock.
    ASSERT_TRUE(run(covers_of(3), sleep_for));
    ASSERT_EQ(arrivals.size(), 3u);
    std::ranges::sort(arrivals);
    for (std::size_t k = 1; k < arrivals.size(); ++k) EXPECT_GE(arrivals[k] - start, k * 250ms) << k;

    // The first run left rows without pictures, fetched just now; with them in place no cover
    // would be due and the second run would have no jobs.
    conn.execute("DELETE FROM media_assets").value();
    arrivals.clear();
    status = 401;
    // The same progress object serves both runs, so the first run's missing covers are cleared
    // before the second is judged.
    progress.missing = 0;
    ASSERT_TRUE(run(games_missing_art(conn, std::vector{ArtKind::Cover}).value(), sleep_for));
    // Three covers are due, but the first 401 ends the asking for the other two as well.
    EXPECT_EQ(arrivals.size(), 1u);
    EXPECT_TRUE(progress.steamgriddb_refused);
    EXPECT_EQ(progress.missing, 0u);
    // A refused key does not show that a picture is missing, so nothing is recorded and the games
    // stay due.
    EXPECT_EQ(count("SELECT count(*) FROM media_assets"), 0);
}

TEST_F(ArtRunTest, AStopKeepsEverythingFinished) {
    std::atomic<int> served{0};
    const std::string cover = test::jpeg_bytes(60, 90);
    auto jobs = covers_of(100);
    for (int n = 0; n < 100; ++n) {
        on(picture(1000 + n, "library_600x900_2x.jpg"), [&](const test::HttpTestRequest&) {
            // The counter is atomic, so exactly one request sees 12 and sets the stop.
            if (++served == 12) progress.stop = true;
            std::this_thread::sleep_for(10ms);
            return HttpTestResponse::text(200, cover);
        });
    }
    ASSERT_TRUE(run(std::move(jobs), sleeper.sleeper()));
    EXPECT_EQ(progress.total, 100u);
    // The margin above 12 leaves room for downloads already under way when the stop came. Jobs
    // never finished are not in done, though total still counts all 100.
    EXPECT_LT(progress.done, 30u);
    EXPECT_EQ(progress.done, progress.saved + progress.failed);
    // Results waiting for their commit when the stop came must be written too, or there would be
    // fewer rows than saved pictures.
    EXPECT_EQ(count("SELECT count(*) FROM media_assets WHERE path IS NOT NULL"), static_cast<std::int64_t>(progress.saved));
    auto stmt = conn.prepare("SELECT path, thumb_path FROM media_assets").value();
    while (stmt.step().value()) {
        EXPECT_TRUE(std::filesystem::exists(data / stmt.get<std::string>(0).value()));
        EXPECT_TRUE(std::filesystem::exists(data / stmt.get<std::string>(1).value()));
    }
}

}  // namespace
}  // namespace velto::steam
