// The road from a query to covers on screen with the real database thread and image workers, on a
// generated library whose cover files the test writes; and the image queue's own rules.
#include "library_generator.hpp"
#include "storage/library.hpp"
#include "storage/query.hpp"
#include "support/temp_dir.hpp"
#include "ui/image_view.hpp"
#include "ui/library_results.hpp"
#include "ui/ui_proxy.hpp"
#include "ui/ui_state.hpp"
#include "ui/visible_range.hpp"
#include "window_pictures.hpp"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <map>
#include <mutex>
#include <thread>

namespace velto::ui {
namespace {

using namespace grid_model;
using testing::rows_in_view_filled;

/// Standard output redirected into a pipe that the test reads without blocking.
class StdoutCapture {
public:
    StdoutCapture() {
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        EXPECT_EQ(pipe(fds_), 0);
        fcntl(fds_[0], F_SETFL, O_NONBLOCK);
        dup2(fds_[1], STDOUT_FILENO);
    }
    ~StdoutCapture() {
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
        close(fds_[0]);
        close(fds_[1]);
    }
    const std::string& text() {
        char buffer[256];
        for (ssize_t n; (n = read(fds_[0], buffer, sizeof buffer)) > 0;) text_.append(buffer, static_cast<std::size_t>(n));
        return text_;
    }

private:
    int saved_ = -1;
    int fds_[2] = {-1, -1};
    std::string text_;
};

class GridPipelineTest : public ::testing::Test {
protected:
    /// The first query; `as_at_start`: asked as start-up asks it, with its first page, and held until
    /// the test says the grid is laid out.
    void start(int games, std::string search = {}, bool as_at_start = false) {
        const auto path = dir.path() / storage::LIBRARY_FILE_NAME;
        ASSERT_TRUE(bench::generate_library(path, {.games = games, .version = storage::LIBRARY_VERSION, .seed = 11}));
        auto write = storage::open_library_db(path);
        ASSERT_TRUE(write);
        write_covers(*write);
        auto read = storage::open_library_read_only(path);
        ASSERT_TRUE(read);
        install_ui_proxy();
        auto db = backend::start_db_thread({std::move(*read), std::move(*write), dir.path(), &post_page_result});
        ASSERT_TRUE(db);
        auto workers = start_image_workers(dir.path(), 2, &post_image_results);
        ASSERT_TRUE(workers);
        UiState& state = cell->state;
        state.grid_model = std::make_unique<GridModel>();
        tester = std::make_unique<QAbstractItemModelTester>(state.grid_model.get(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
        state.db = std::move(*db);
        state.image_workers = std::move(*workers);
        state.columns = 7;
        state.viewport_height = 5;  // no window: one pixel a row, five rows on screen
        state.play_mode = true;
        state.print_when_ready = true;
        state.library_query.search = std::move(search);
        state.grid_laid_out = !as_at_start;
        set_ui_state_tls(cell);
        with_ui_state([&](UiState& s) {
            if (as_at_start) backend::db_submit_query(*s.db, s.library_query, s.sort_order, true);
            else request_library_query(s);
        });
    }

    void TearDown() override {
        clear_ui_state_tls();
        tester.reset();
    }

    /// Every thumbnail the library names gets a small JPEG of its own colour.
    void write_covers(storage::Connection& conn) {
        auto stmt = conn.prepare("SELECT DISTINCT thumb_path FROM media_assets WHERE thumb_path IS NOT NULL");
        ASSERT_TRUE(stmt);
        int n = 0;
        while (stmt->step().value_or(false)) {
            const auto file = dir.path() / stmt->get<std::string>(0).value();
            std::filesystem::create_directories(file.parent_path());
            QImage cover(20, 30, QImage::Format_RGB32);
            cover.fill(QColor(n % 256, 80, 160));
            ASSERT_TRUE(cover.save(QString::fromStdString(file.string()), "JPEG"));
            ++n;
        }
        covers_written = n;
    }

    void scroll_to(double row, bool forward) {
        with_ui_state([&](UiState& s) {
            s.scroll_y = s.scroll_target = row;
            s.scroll_forward = forward;
            update_visible_range(s, false);
        });
    }

    /// The rows in view have their games and covers, and no cover decode is on its way any more.
    bool covers_settled() {
        if (!rows_in_view_filled(true)) return false;
        ImageQueue& queue = *cell->state.image_workers->queue;
        std::lock_guard guard(queue.lock);
        return queue.results.empty() && queue.on_its_way.empty();
    }

    std::uint64_t decoded_covers() {
        std::uint64_t n = 0;
        with_ui_state([&](UiState& s) {
            for (const auto& [id, entry] : s.grid_model->covers) n += entry.image ? 1 : 0;
        });
        return n;
    }

    testing::TempDir dir;
    std::shared_ptr<UiStateCell> cell = std::make_shared<UiStateCell>();
    std::unique_ptr<QAbstractItemModelTester> tester;
    int covers_written = 0;
};

TEST_F(GridPipelineTest, ScrollingFillsRowsWithGamesAndCoversAndReadyIsPrintedOnce) {
    StdoutCapture out;
    start(600);
    ASSERT_GT(covers_written, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows_in_view_filled(true); }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return out.text() == "ready\n"; }, 5000));
    EXPECT_GT(decoded_covers(), 0u);

    // A tile view of the top row shows the loaded games.
    with_ui_state([](UiState& s) {
        const auto row = grid_model_row_data(*s.grid_model, 0);
        ASSERT_TRUE(row);
        EXPECT_TRUE(row->rows()[0].loaded);
    });

    scroll_to(60, true);  // rows 60-64: indices 420-454, pages 6 and 7
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows_in_view_filled(true); }, 20000));
    scroll_to(30, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows_in_view_filled(true); }, 20000));
    with_ui_state([](UiState& s) {
        EXPECT_EQ(s.range_first, 30u);
        EXPECT_TRUE(s.grid_model->pages.contains(2) && s.grid_model->pages.contains(6));
    });

    // Answers of an older query or an older cover generation change nothing.
    with_ui_state([](UiState& s) {
        s.grid_model->pages.erase(8);
        image_queue_shutdown(*s.image_workers->queue);  // nothing else lands meanwhile
    });
    storage::GameRow stale;
    stale.id = 1;
    library_page_loaded(backend::db_result::Page{{stale}, 0, 8});
    with_ui_state([](UiState& s) {
        EXPECT_FALSE(s.grid_model->pages.contains(8));
        grid_model_reset(*s.grid_model, true);
        ASSERT_TRUE(grid_model_row_data(*s.grid_model, 0));
        QImage drawn(4, 4, QImage::Format_RGB32);
        drawn.fill(Qt::red);
        std::lock_guard guard(s.image_workers->queue->lock);
        s.image_workers->queue->results.push_back({media::RgbPixelBuffer{4, 4, std::make_shared<const media::PixelBytes>(48)},
                                                   (*s.grid_model->ids)[0], s.grid_model->cover_generation - 1, drawn});
    });
    image_results_ready();
    EXPECT_EQ(decoded_covers(), 0u);
    with_ui_state([](UiState& s) { EXPECT_TRUE(grid_model_row_data(*s.grid_model, 0)->rows()[0].cover.isNull()); });
    EXPECT_EQ(out.text(), "ready\n");
}

TEST_F(GridPipelineTest, ASortChangeMidScrollKeepsEveryCachedRowAtItsOwnPosition) {
    start(3000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows_in_view_filled(true); }, 20000));

    // The new order is asked for, and before its answer is applied the grid scrolls over rows whose
    // pages the old result never loaded: those loads are built from the old result's ids.
    with_ui_state([](UiState& s) {
        s.sort_order = storage::SortOrder::TitleDescending;
        request_library_query(s);
    });
    for (const double row : {150.0, 250.0, 350.0}) scroll_to(row, true);

    const auto new_result_shown = [&] {
        bool applied = false;
        with_ui_state([&](UiState& s) { applied = s.grid_model->generation == s.db->generation; });
        return applied && rows_in_view_filled(true);
    };
    ASSERT_TRUE(QTest::qWaitFor(new_result_shown, 20000));
    // Every answer sent before the new result's own pages has been applied by now.
    with_ui_state([](UiState& s) {
        const GridModel& model = *s.grid_model;
        ASSERT_FALSE(model.pages.empty());
        for (const auto& [page, rows] : model.pages) {
            for (std::size_t i = 0; i < rows->size(); ++i) {
                const std::uint64_t index = page * storage::PAGE + i;
                ASSERT_LT(index, model.ids->size());
                EXPECT_EQ((*rows)[i].id, (*model.ids)[index]) << "page " << page << ", row " << i;
            }
        }
    });
}

/// Counts every applied answer after which the grid shows a new result whose rows in view lack their games.
struct HalfBuiltWatch {
    static inline std::uint64_t shown_generation = 0;
    static inline int half_built = 0;
    static inline int results_shown = 0;

    static void check(UiState& s) {
        if (s.grid_model->generation == shown_generation) return;
        shown_generation = s.grid_model->generation;
        ++results_shown;
        const std::uint64_t end = std::min(s.grid_model->count, s.range_end * s.columns);
        for (std::uint64_t i = s.range_first * s.columns; i < end; ++i)
            if (!grid_model_cached_row(*s.grid_model, i)) return void(++half_built);
    }
};

TEST_F(GridPipelineTest, ANewResultReplacesTheGridOnlyWithItsRowsInViewAndTheNewestQueryWins) {
    start(3000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows_in_view_filled(false); }, 20000));
    HalfBuiltWatch::shown_generation = cell->state.grid_model->generation;
    HalfBuiltWatch::half_built = HalfBuiltWatch::results_shown = 0;
    cell->state.library_result_applied = &HalfBuiltWatch::check;
    const auto newest_shown = [&] {
        bool shown = false;
        with_ui_state([&](UiState& s) { shown = s.grid_model->generation == s.db->generation; });
        return shown && rows_in_view_filled(false);
    };

    // One keystroke at a time, each waited for; then a word typed without waiting, a letter at a time.
    for (const char* search : {"s", "", "iron", ""}) {
        with_ui_state([&](UiState& s) {
            s.library_query.search = search;
            request_library_query(s);
        });
        ASSERT_TRUE(QTest::qWaitFor(newest_shown, 20000)) << search;
    }
    for (const char* search : {"k", "ki", "kin", "king"}) {
        with_ui_state([&](UiState& s) {
            s.library_query.search = search;
            request_library_query(s);
        });
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(QTest::qWaitFor(newest_shown, 20000));
    EXPECT_EQ(HalfBuiltWatch::half_built, 0) << "of " << HalfBuiltWatch::results_shown << " results shown";
    EXPECT_GE(HalfBuiltWatch::results_shown, 5);

    // The grid holds the last word's games, in order.
    auto read = storage::open_library_read_only(dir.path() / storage::LIBRARY_FILE_NAME);
    ASSERT_TRUE(read);
    storage::LibraryQuery king;
    king.search = "king";
    auto expected = storage::query_library_ids(*read, king, storage::SortOrder::TitleAscending);
    ASSERT_TRUE(expected);
    ASSERT_FALSE(expected->ids->empty());
    with_ui_state([&](UiState& s) {
        EXPECT_EQ(*s.grid_model->ids, *expected->ids);
        EXPECT_EQ(s.game_count, expected->ids->size());
        EXPECT_FALSE(s.incoming_result);
    });
}

TEST_F(GridPipelineTest, CoversInViewComeInTheFormTheRendererDrawsWhileTheCacheKeepsAndCountsThePackedOnes) {
    start(600, {}, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cell->state.incoming_result.has_value(); }, 20000));
    // The rows in view get their tiles as a view would build them, before any cover has come.
    grid_laid_out();
    with_ui_state([](UiState& s) {
        for (std::uint64_t row = s.range_first; row < s.range_end; ++row) ASSERT_TRUE(grid_model_row_data(*s.grid_model, row));
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return covers_settled(); }, 20000));
    with_ui_state([](UiState& s) {
        const GridModel& model = *s.grid_model;
        std::uint64_t counted = 0;
        for (const auto& [id, entry] : model.covers) {
            ASSERT_TRUE(entry.image);
            EXPECT_EQ(entry.image->format(), QImage::Format_RGB888) << "the cache keeps the decoded form";
            counted += static_cast<std::uint64_t>(entry.image->width()) * static_cast<std::uint64_t>(entry.image->height()) * 3;
        }
        EXPECT_EQ(model.cover_bytes, counted);
        // Tiles built before their covers came show them as the renderer draws them, pixel for pixel.
        const auto row = grid_model_row_data(model, s.range_first);
        ASSERT_TRUE(row);
        const GameTile& tile = row->rows()[0];
        const auto& cached = model.covers.at((*model.ids)[s.range_first * s.columns]);
        const bool software = qEnvironmentVariable("QT_QUICK_BACKEND") == QLatin1String("software");  // as the tests run
        EXPECT_EQ(tile.cover.format(), software ? QImage::Format_RGB32 : QImage::Format_RGB888);
        EXPECT_EQ(tile.cover.convertToFormat(QImage::Format_RGB888), *cached.image);
    });

    // A game asked for again while its cover was on its way comes back once more, from the pixels the
    // first decode shares and without their drawn form: its tile keeps the form the renderer draws.
    const auto first_tile = [](UiState& s) { return grid_model_row_data(*s.grid_model, s.range_first)->rows()[0]; };
    QImage drawn;
    with_ui_state([&](UiState& s) {
        drawn = first_tile(s).cover;
        image_queue_shutdown(*s.image_workers->queue);  // nothing else lands meanwhile
        const std::int64_t game = (*s.grid_model->ids)[s.range_first * s.columns];
        const QImage& cached = *s.grid_model->covers.at(game).image;
        const auto bytes = std::make_shared<media::PixelBytes>(cached.constBits(), cached.constBits() + cached.sizeInBytes());
        std::lock_guard guard(s.image_workers->queue->lock);
        s.image_workers->queue->results.clear();
        s.image_workers->queue->results.push_back(
            {media::RgbPixelBuffer{static_cast<std::uint32_t>(cached.width()), static_cast<std::uint32_t>(cached.height()), bytes},
             game, s.grid_model->cover_generation});
    });
    image_results_ready();
    with_ui_state([&](UiState& s) {
        EXPECT_EQ(first_tile(s).cover.cacheKey(), drawn.cacheKey()) << "format " << first_tile(s).cover.format();
    });
}

TEST_F(GridPipelineTest, ACoverWithoutItsDrawnFormWaitsForTheBetterOneStillOnItsWay) {
    start(600);
    ASSERT_TRUE(QTest::qWaitFor([&] { return covers_settled(); }, 20000));
    const auto first_tile = [](UiState& s) { return grid_model_row_data(*s.grid_model, s.range_first)->rows()[0]; };
    std::int64_t game = 0;
    QImage shown;
    QImage drawn;
    with_ui_state([&](UiState& s) {
        ImageQueue& queue = *s.image_workers->queue;
        image_queue_shutdown(queue);  // nothing else lands meanwhile
        GridModel& model = *s.grid_model;
        game = (*model.ids)[s.range_first * s.columns];
        shown = first_tile(s).cover;
        // The cache let the game's cover go; the range asked for it ahead of the view, then in view.
        const QImage cached = *model.covers.at(game).image;
        model.cover_bytes -= model.covers.at(game).bytes;
        model.covers.erase(game);
        const auto pixels = [&] {
            return media::RgbPixelBuffer{static_cast<std::uint32_t>(cached.width()), static_cast<std::uint32_t>(cached.height()),
                                         std::make_shared<media::PixelBytes>(cached.constBits(), cached.constBits() + cached.sizeInBytes())};
        };
        drawn = cached.convertToFormat(QImage::Format_RGB32);
        std::lock_guard guard(queue.lock);
        queue.results.clear();
        queue.on_its_way.clear();
        // The decode with the drawn form finished first and waits behind eleven newer results; the
        // one asked for ahead of the view finished last.
        queue.results.push_back({pixels(), game, model.cover_generation, drawn});
        for (int i = 1; i <= 11; ++i)
            queue.results.push_back({std::unexpected(std::string("older")), -i, model.cover_generation - 1});
        queue.results.push_back({pixels(), game, model.cover_generation});
        queue.on_its_way[{game, model.cover_generation}] = {1, 1};
    });

    image_results_ready();  // the newest dozen: the one without the drawn form is passed over
    with_ui_state([&](UiState& s) {
        EXPECT_FALSE(s.grid_model->covers.contains(game));
        EXPECT_EQ(first_tile(s).cover.cacheKey(), shown.cacheKey()) << "format " << first_tile(s).cover.format();
    });
    image_results_ready();
    with_ui_state([&](UiState& s) {
        EXPECT_TRUE(grid_model_has_cover(*s.grid_model, game));
        EXPECT_EQ(first_tile(s).cover.cacheKey(), drawn.cacheKey()) << "format " << first_tile(s).cover.format();
        EXPECT_TRUE(s.image_workers->queue->on_its_way.empty());
    });
}

TEST(ImageViewTest, KnowsWhetherTheWindowsDrawWithTheSoftwareRenderer) {
    QQuickWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(ImageView::software_renderer(), window.rendererInterface()->graphicsApi() == QSGRendererInterface::Software);
}

TEST_F(GridPipelineTest, TheFirstResultComesWithItsFirstPageAndWaitsForTheLayout) {
    StdoutCapture out;
    start(600, {}, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cell->state.incoming_result.has_value(); }, 20000));
    with_ui_state([](UiState& s) {
        EXPECT_FALSE(s.result_known);
        EXPECT_EQ(s.grid_model->count, 0u);
        ASSERT_EQ(s.incoming_result->pages.size(), 1u);
        const auto& first = s.incoming_result->pages.at(0);
        ASSERT_EQ(first.size(), storage::PAGE);
        for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i].id, (*s.incoming_result->done.ids)[i]);
    });
    grid_laid_out();
    with_ui_state([](UiState& s) {
        EXPECT_TRUE(s.result_known) << "the rows in view are all on the first page";
        EXPECT_TRUE(s.grid_model->pages.contains(0));
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows_in_view_filled(true) && out.text() == "ready\n"; }, 20000));
}

TEST_F(GridPipelineTest, AnEmptyResultIsReady) {
    StdoutCapture out;
    start(40, "no game is called this", true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return out.text() == "ready\n"; }, 10000));
    with_ui_state([](UiState& s) {
        EXPECT_TRUE(s.result_known);
        EXPECT_EQ(s.grid_model->rowCount(), 0);
    });
}

// "ready" comes from the first frame drawn after the result was laid out at the size the window is
// shown at, not a while after the layout whether or not anything was drawn.
TEST(ReadyTest, ReadyComesWithTheFirstFrameAfterTheLayout) {
    auto out = std::make_unique<StdoutCapture>();
    testing::TempDir dir;
    ASSERT_TRUE(bench::generate_library(dir.path() / storage::LIBRARY_FILE_NAME,
                                        {.games = 300, .version = storage::LIBRARY_VERSION, .seed = 3}));
    auto started = testing::GridWindow::start(dir.path(), {.play = false, .size = {1280, 700}});
    ASSERT_TRUE(started) << started.error();
    std::unique_ptr<testing::GridWindow> grid = std::move(*started);
    QQuickWindow& window = grid->window().quick_window();
    ASSERT_TRUE(grid->wait_until_filled());
    QTest::qWait(300);  // the window has drawn what it shows, and draws nothing more until something changes

    struct Frame {
        QSize size;
        bool ready_before = false;
    };
    std::vector<Frame> frames;
    const QObject watch;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &watch,
                     [&] { frames.push_back({window.size(), out && !out->text().empty()}); });
    with_ui_state([&](UiState& s) {
        s.print_when_ready = true;
        update_visible_range(s, true);
    });
    const bool printed = QTest::qWaitFor([&] { return !out->text().empty(); }, 20000);
    QTest::qWait(100);
    const std::string text = out->text();
    out.reset();  // the test's own messages go to the standard output again

    ASSERT_TRUE(printed);
    EXPECT_EQ(text, "ready\n") << "once";
    ASSERT_FALSE(frames.empty()) << "ready with no frame drawn since the layout";
    EXPECT_FALSE(frames.front().ready_before) << "ready before the first frame since the layout";
    EXPECT_EQ(frames.front().size, QSize(1280, 700));
}

TEST(ImageQueueTest, NewestResultsFirstAndParkedWorkersResume) {
    auto queue = std::make_shared<ImageQueue>();
    for (int i = 1; i <= 26; ++i) queue->results.push_back({std::unexpected(std::string("x")), i, 0});
    const auto taken = image_queue_take_results(*queue, RESULTS_PER_TURN);
    ASSERT_EQ(taken.size(), 12u);
    EXPECT_EQ(taken.front().game_id, 15);
    EXPECT_EQ(taken.back().game_id, 26);
    EXPECT_EQ(queue->results.size(), 14u);
    EXPECT_FALSE(image_queue_has_results(*std::make_shared<ImageQueue>()));

    // 24 waiting park the worker; taking results lets it decode the request, and a missing file
    // comes back with the file system's message.
    testing::TempDir dir;
    for (int i = 0; i < 10; ++i) queue->results.push_back({std::unexpected(std::string("x")), 100 + i, 0});
    std::promise<void> woke;
    ImageWorkers workers(queue);
    std::thread worker([&] { image_worker_loop(*queue, dir.path(), [&] { woke.set_value(); }, &media::decode_cover_file); });
    image_queue_set_requests(*queue, {{"thumbs/missing.jpg", 7, 3}});
    image_queue_take_results(*queue, 24);
    woke.get_future().wait();
    const auto result = image_queue_take_results(*queue, 1);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].game_id, 7);
    EXPECT_EQ(result[0].generation, 3u);
    EXPECT_EQ(result[0].outcome.error(), std::make_error_code(std::errc::no_such_file_or_directory).message());
    image_queue_shutdown(*queue);
    worker.join();
}

TEST(ImageQueueTest, ACoverAskedForAgainWhileOnItsWayIsDecodedOnlyForABetterForm) {
    // A decoder that counts its calls by file and holds the first one of "ahead.jpg" until let go.
    std::mutex lock;
    std::condition_variable changed;
    std::map<std::string, int> calls;
    bool let_go = false;
    const CoverDecoder decode = [&](const std::filesystem::path& path) -> std::expected<media::RgbPixelBuffer, std::string> {
        std::unique_lock guard(lock);
        const int call = ++calls[path.filename().string()];
        changed.notify_all();
        if (path.filename() == "ahead.jpg" && call == 1) changed.wait(guard, [&] { return let_go; });
        return media::RgbPixelBuffer{2, 2, std::make_shared<const media::PixelBytes>(12, 50)};
    };
    testing::TempDir dir;
    auto workers = start_image_workers(dir.path(), 2, nullptr, decode);
    ASSERT_TRUE(workers);
    ImageQueue& queue = *(*workers)->queue;
    const auto release = [&] {
        {
            std::lock_guard guard(lock);
            let_go = true;
        }
        changed.notify_all();
    };
    // Lets the held decode go before the workers are joined, also when the test stops early.
    struct LetGo {
        std::function<void()> run;
        ~LetGo() { run(); }
    } const released{release};
    // Game 1 asked for ahead of the view, again, then twice in view with the drawn form, as the range
    // asks after every batch; then game 2. (The file names tell the decoder which request it decodes.)
    const ImageRequest ahead{"ahead.jpg", 1, 5, 0, 0, false};
    const ImageRequest in_view{"a.jpg", 1, 5, 0, 0, true};
    image_queue_set_requests(queue, {ahead, ahead, in_view, in_view, {"b.jpg", 2, 5}});
    {
        std::unique_lock guard(lock);
        // The worker that took the first request may enter the decoder after the other one is done.
        ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(20),
                                     [&] { return calls["b.jpg"] == 1 && calls["ahead.jpg"] >= 1; }));
        // One decode ahead of the view (held) and one for the drawn form; the repeats were passed over.
        EXPECT_EQ(calls["ahead.jpg"], 1);
        EXPECT_EQ(calls["a.jpg"], 1);
    }
    const auto waiting = [&] {
        std::lock_guard guard(queue.lock);
        return queue.results.size();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return waiting() >= 2; }, 20000));
    ASSERT_EQ(waiting(), 2u);
    EXPECT_TRUE(image_queue_drawn_form_coming(queue, 1, 5));
    EXPECT_FALSE(image_queue_drawn_form_coming(queue, 1, 4)) << "another generation";
    release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return waiting() == 3; }, 20000));

    // The decode held ahead of the view finished last: taken first, while the one with the drawn
    // form still waits behind it, and then no longer.
    std::vector<ImageResult> newest = image_queue_take_results(queue, 1);
    ASSERT_EQ(newest.size(), 1u);
    EXPECT_EQ(newest[0].game_id, 1);
    EXPECT_TRUE(newest[0].drawn.isNull());
    EXPECT_TRUE(image_queue_drawn_form_coming(queue, 1, 5));
    const std::vector<ImageResult> rest = image_queue_take_results(queue, RESULTS_PER_TURN);
    ASSERT_EQ(rest.size(), 2u);
    EXPECT_EQ(rest[0].game_id, 1);
    EXPECT_FALSE(rest[0].drawn.isNull());
    EXPECT_FALSE(image_queue_drawn_form_coming(queue, 1, 5));

    // Once the UI has them, a cover asked for again (its cache let it go) is decoded again.
    image_queue_set_requests(queue, {in_view});
    ASSERT_TRUE(QTest::qWaitFor([&] { return waiting() == 1; }, 20000));
    std::lock_guard guard(lock);
    EXPECT_EQ(calls["a.jpg"], 2);
}

TEST(ImageQueueTest, CoversAreDecodedForTheirBoxAndGamesOfOneFileShareItsPixels) {
    testing::TempDir dir;
    std::filesystem::create_directories(dir / "thumbs");
    QImage picture(400, 600, QImage::Format_RGB32);
    picture.fill(QColor(30, 120, 200));
    ASSERT_TRUE(picture.save(QString::fromStdString((dir / "thumbs/a.jpg").string()), "JPEG"));
    std::filesystem::create_hard_link(dir / "thumbs/a.jpg", dir / "thumbs/b.jpg");
    std::filesystem::copy_file(dir / "thumbs/a.jpg", dir / "thumbs/c.jpg");

    auto workers = start_image_workers(dir.path(), 1, nullptr);
    ASSERT_TRUE(workers);
    ImageQueue& queue = *(*workers)->queue;
    image_queue_set_requests(queue, {{"thumbs/a.jpg", 1, 0, 200, 300}, {"thumbs/b.jpg", 2, 0, 200, 300},
                                     {"thumbs/c.jpg", 3, 0, 200, 300}, {"thumbs/a.jpg", 4, 0, 0, 0}});
    std::vector<ImageResult> results;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (ImageResult& result : image_queue_take_results(queue, RESULTS_PER_TURN)) results.push_back(std::move(result));
        return results.size() == 4;
    }, 20000));
    std::ranges::sort(results, {}, &ImageResult::game_id);
    for (const ImageResult& result : results) ASSERT_TRUE(result.outcome) << result.outcome.error();
    EXPECT_EQ(results[0].outcome->width, 200u);
    EXPECT_EQ(results[0].outcome->height, 300u);
    EXPECT_EQ(results[0].outcome->pixels, results[1].outcome->pixels) << "a link to the same file shares its pixels";
    EXPECT_NE(results[0].outcome->pixels, results[2].outcome->pixels) << "a copy is a file of its own";
    EXPECT_EQ(results[3].outcome->width, 400u) << "another box is another decode";
}

TEST(ImageQueueTest, ReleasingTheWorkersWaitsForTheDecodesInFlight) {
    // A slow decoder: each call says it started, takes a while, and counts itself finished.
    std::mutex lock;
    std::condition_variable changed;
    int started = 0;
    std::atomic<int> finished = 0;
    const CoverDecoder slow = [&](const std::filesystem::path&) -> std::expected<media::RgbPixelBuffer, std::string> {
        {
            std::lock_guard guard(lock);
            ++started;
        }
        changed.notify_all();
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        ++finished;
        return std::unexpected(std::string("slow"));
    };
    testing::TempDir dir;
    auto workers = start_image_workers(dir.path(), 2, nullptr, slow);
    ASSERT_TRUE(workers);
    image_queue_set_requests(*(*workers)->queue, {{"a.jpg", 1, 0}, {"b.jpg", 2, 0}, {"c.jpg", 3, 0}});
    {
        std::unique_lock guard(lock);
        ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(20), [&] { return started == 2; }));
    }
    workers->reset();
    // Both decodes ran to their end before the release returned, and none was started after it.
    EXPECT_EQ(finished.load(), 2);
    EXPECT_EQ(started, 2);
}

}  // namespace
}  // namespace velto::ui
