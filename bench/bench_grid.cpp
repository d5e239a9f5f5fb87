// The game grid's road to the screen: a 600×900 cover decoded through the image workers against a
// bare QImageReader decode of the same file (the floor), a new query's ids to the first visible
// row's tiles at 100,000 games against a bare read of the first page (the floor), and one frame of
// the grid after a jump of 50 rows at 100,000 games, in Play mode and in the Manage table, against a
// frame of a plain list of rectangles of the same shape.
#include "bench_support.hpp"
#include "storage/games.hpp"
#include "storage/library.hpp"
#include "ui/app_globals.hpp"
#include "ui/grid_model.hpp"
#include "ui/library_results.hpp"
#include "ui/main_window_state.hpp"
#include "ui/table_cell_texts.hpp"
#include "ui/ui_state.hpp"

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <numeric>

#include <time.h>

Q_IMPORT_QML_PLUGIN(VeltoPlugin)

#include <condition_variable>
#include <deque>
#include <mutex>

namespace velto::bench {
namespace {

namespace fs = std::filesystem;

const fs::path& cover_file() {
    static const fs::path path = [] {
        const fs::path file = Workspace::get().file("thumbs/cover.jpg");
        fs::create_directories(file.parent_path());
        QImage cover(600, 900, QImage::Format_RGB32);
        for (int y = 0; y < cover.height(); ++y)
            for (int x = 0; x < cover.width(); ++x) cover.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
        cover.save(QString::fromStdString(file.string()), "JPEG", 90);
        return file;
    }();
    return path;
}

void BM_CoverDecodeFloor(benchmark::State& state) {
    const QString path = QString::fromStdString(cover_file().string());
    for (auto _ : state) {
        QImageReader reader(path);
        QImage image = reader.read();
        if (image.isNull()) return state.SkipWithError("the cover did not decode");
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_CoverDecodeFloor)->Unit(benchmark::kMillisecond);

/// One request at a time through two workers, from handing the request over to taking the result.
void BM_CoverDecodeThroughWorkers(benchmark::State& state) {
    std::mutex lock;
    std::condition_variable landed;
    bool ready = false;
    auto workers = ui::start_image_workers(Workspace::get().file(""), 2, [&] {
        std::lock_guard guard(lock);
        ready = true;
        landed.notify_one();
    });
    if (!workers) return state.SkipWithError(workers.error().c_str());
    cover_file();
    for (auto _ : state) {
        ui::image_queue_set_requests(*(*workers)->queue, {{"thumbs/cover.jpg", 1, 0}});
        {
            std::unique_lock guard(lock);
            landed.wait(guard, [&] { return ready; });
            ready = false;
        }
        auto results = ui::image_queue_take_results(*(*workers)->queue, ui::RESULTS_PER_TURN);
        if (results.size() != 1 || !results[0].outcome) return state.SkipWithError("the cover did not decode");
        benchmark::DoNotOptimize(results[0].outcome->pixels->data());
    }
}
BENCHMARK(BM_CoverDecodeThroughWorkers)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int GRID_GAMES = 100000;

void BM_FirstPageReadFloor(benchmark::State& state) {
    auto path = Workspace::get().library(GRID_GAMES, storage::LIBRARY_VERSION);
    if (!path) return skip(state, path.error());
    auto conn = storage::open_library_read_only(*path);
    if (!conn) return skip(state, conn.error());
    auto ids = conn->prepare("SELECT id FROM games ORDER BY title LIMIT 64");
    std::vector<std::int64_t> page;
    while (ids && ids->step().value_or(false)) page.push_back(ids->get<std::int64_t>(0).value());
    for (auto _ : state) {
        auto rows = storage::load_game_rows(*conn, page, 0);
        if (!rows) return skip(state, rows.error());
        benchmark::DoNotOptimize(rows->data());
    }
}
BENCHMARK(BM_FirstPageReadFloor)->Unit(benchmark::kMillisecond);

/// The database thread's answers, collected for the benchmark's own thread, which plays the UI thread.
struct Answers {
    std::mutex lock;
    std::condition_variable arrived;
    std::deque<backend::DbResult> results;

    backend::DbResult next() {
        std::unique_lock guard(lock);
        arrived.wait(guard, [&] { return !results.empty(); });
        backend::DbResult result = std::move(results.front());
        results.pop_front();
        return result;
    }
};

/// From a query answer's ids to every tile of the first visible row loaded, at 100,000 games: the
/// new ids go into the grid model, the visible range asks for its pages, the database thread reads
/// them and the rows are applied.
void BM_QueryIdsToFirstRowTiles(benchmark::State& state) {
    auto path = Workspace::get().library(GRID_GAMES, storage::LIBRARY_VERSION);
    if (!path) return skip(state, path.error());
    auto read = storage::open_library_read_only(*path);
    auto write = storage::open_library_db(*path);
    if (!read || !write) return skip(state, read ? write.error() : read.error());
    Answers answers;
    auto db = backend::start_db_thread({std::move(*read), std::move(*write), path->parent_path(),
                                        [&](backend::DbResult result) {
                                            std::lock_guard guard(answers.lock);
                                            answers.results.push_back(std::move(result));
                                            answers.arrived.notify_one();
                                        }});
    if (!db) return state.SkipWithError(db.error().c_str());
    auto cell = std::make_shared<ui::UiStateCell>();
    ui::UiState& ui_state = cell->state;
    ui_state.grid_model = std::make_unique<ui::grid_model::GridModel>();
    ui_state.db = std::move(*db);
    ui_state.columns = 7;
    ui_state.viewport_height = 5;
    ui::set_ui_state_tls(cell);

    backend::db_submit_query(*ui_state.db, {}, storage::SortOrder::TitleAscending);
    std::optional<backend::db_result::QueryDone> query;
    while (!query) {
        backend::DbResult result = answers.next();
        if (auto* done = std::get_if<backend::db_result::QueryDone>(&result)) query = std::move(*done);
    }
    if (query->ids->size() < 1000) return state.SkipWithError("the query found too few games");

    const auto first_row_loaded = [&] {
        bool loaded = false;
        ui::with_ui_state([&](ui::UiState& s) {
            const auto row = ui::grid_model::grid_model_row_data(*s.grid_model, 0);
            loaded = row && std::ranges::all_of(row->rows(), [](const ui::GameTile& tile) { return tile.loaded; });
        });
        return loaded;
    };
    for (auto _ : state) {
        auto fresh = *query;
        fresh.generation = ++ui_state.db->generation;
        ui::library_page_loaded(std::move(fresh));
        while (!first_row_loaded()) ui::library_page_loaded(answers.next());
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    ui::clear_ui_state_tls();
}
BENCHMARK(BM_QueryIdsToFirstRowTiles)->Unit(benchmark::kMillisecond)->UseRealTime();

/// A 1920×1080 window in Play or Manage mode with the window's state object, holding one item made
/// from QML.
class ScrollScene {
public:
    explicit ScrollScene(bool play) {
        engine_.addImportPath(QStringLiteral("qrc:/qt/qml"));
        ui::MainWindowState::register_for_engine(&engine_, &props);
        ui::AppGlobals::register_for_engine(&engine_, &globals_);
        props.set_play_mode(play);
        props.set_grid_art_choice(0);
        props.set_grid_view_size(WINDOW_WIDTH, WINDOW_HEIGHT);
        window_.resize(WINDOW_WIDTH, WINDOW_HEIGHT);
        window_.show();
    }
    ~ScrollScene() {
        item_.reset();
        ui::MainWindowState::unregister_engine(&engine_);
        ui::AppGlobals::unregister_engine(&engine_);
    }

    QQuickItem* make(const QByteArray& qml) {
        QQmlComponent component(&engine_);
        component.setData(QByteArray("import QtQuick\nimport Velto\n") + qml, QUrl());
        item_.reset(qobject_cast<QQuickItem*>(component.create()));
        if (item_) item_->setParentItem(window_.contentItem());
        return item_.get();
    }

    /// Lays out and draws one frame, and reads it back.
    QImage frame() { return window_.grabWindow(); }

    static constexpr int WINDOW_WIDTH = 1920;
    static constexpr int WINDOW_HEIGHT = 1080;
    ui::MainWindowState props{nullptr};

private:
    ui::AppGlobals globals_{nullptr};
    QQmlEngine engine_;
    QQuickWindow window_;
    std::unique_ptr<QQuickItem> item_;
};

constexpr int JUMP_ROWS = 50;

/// The shape of the grid in one mode: Play rows of seven covers, Manage rows of one game.
struct GridShape {
    bool play = true;
    std::uint64_t columns = 7;
};
constexpr GridShape PLAY_SHAPE{true, 7};
constexpr GridShape MANAGE_SHAPE{false, 1};

/// The median wall-clock and CPU milliseconds per frame of a case.
struct FrameMedians {
    double wall_ms = 0;
    double cpu_ms = 0;
};

/// Each floor's medians, for the ratios of the grid case of the same mode that follows it in the run.
std::map<bool, FrameMedians>& floor_ms() {
    static std::map<bool, FrameMedians> by_mode;
    return by_mode;
}

/// Runs one timed step out of line, so that a profile of the benchmark can single out the timed part.
template <class Step>
[[gnu::noinline]] void timed_step(Step& step) {
    step();
    asm volatile("");
}

/// Milliseconds of each timed step, by the wall clock and by the CPU time of the thread that lays
/// out and draws. The ratios take the median frame: on a shared machine a frame that another process
/// preempts says nothing about the grid, and the CPU time leaves out the waits of a busy machine.
struct FrameClock {
    std::vector<double> frames_ms;
    std::vector<double> cpu_ms;
    template <class Step>
    void time(Step&& step) {
        const auto begin = std::chrono::steady_clock::now();
        const double cpu_begin = thread_cpu_ms();
        timed_step(step);
        cpu_ms.push_back(thread_cpu_ms() - cpu_begin);
        frames_ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
    }
    FrameMedians medians() { return {median(frames_ms), median(cpu_ms)}; }

    static double thread_cpu_ms() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    }
    static double median(std::vector<double>& values) {
        if (values.empty()) return 0;
        const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
        std::nth_element(values.begin(), middle, values.end());
        return *middle;
    }
};

/// The floor: a plain list of as many rows as the grid has, at the grid's row height, one frame after
/// each jump of 50 rows. In Play mode each row is as many plain rectangles as the grid's row has
/// tiles; in Manage mode each row is one plain rectangle, tinted on odd rows as the table's are.
void BM_ScrollFramePlainListFloor(benchmark::State& state, GridShape shape) {
    ScrollScene scene(shape.play);
    const auto rows = static_cast<int>((GRID_GAMES + shape.columns - 1) / shape.columns);
    const double row_height = scene.props.grid_row_height();
    const QByteArray delegate =
        shape.play ? "Item { width: 1920; height: " + QByteArray::number(row_height) +
                         "\n  Repeater { model: 7; delegate: Rectangle { x: 8 + index * 244; y: 8; width: 216; height: 324;"
                         " color: index % 2 ? '#232733' : '#3c404a' } } }"
                   : "Rectangle { width: 1920; height: " + QByteArray::number(row_height) +
                         "; color: index % 2 ? '#232733' : '#3c404a' }";
    const QByteArray qml = "ListView { width: 1920; height: 1080; cacheBuffer: 0; model: " + QByteArray::number(rows) +
                           "; delegate: " + delegate + " }";
    QQuickItem* list = scene.make(qml);
    if (list == nullptr) return state.SkipWithError("the list did not build");
    const int rows_in_view = static_cast<int>(std::ceil(ScrollScene::WINDOW_HEIGHT / row_height));
    int row = 0;
    FrameClock clock;
    for (auto _ : state) {
        clock.time([&] {
            row = (row + JUMP_ROWS) % (rows - rows_in_view);
            list->setProperty("contentY", row * row_height);
            QImage frame = scene.frame();
            benchmark::DoNotOptimize(frame.constBits());
        });
    }
    const FrameMedians medians = clock.medians();
    floor_ms()[shape.play] = medians;
    state.counters["median_ms"] = medians.wall_ms;
    state.counters["cpu_ms"] = medians.cpu_ms;
}
BENCHMARK_CAPTURE(BM_ScrollFramePlainListFloor, play, PLAY_SHAPE)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScrollFramePlainListFloor, manage, MANAGE_SHAPE)->Unit(benchmark::kMillisecond);

/// The game grid over the grid model at 100,000 games with covers on every tile in view, in Play
/// mode (seven covers a row) and in the Manage table (one game a row): the rows in view after each
/// jump have their games and covers (given outside the timing, as the database thread and the image
/// workers would have), and the timing covers the new scroll position to the drawn frame. `x_floor`
/// is the median time per frame over that of the plain list of the same mode, measured before it in the run.
void BM_ScrollFrameGameGrid(benchmark::State& state, GridShape shape) {
    ui::grid_model::GridModel model;
    ScrollScene scene(shape.play);
    scene.props.set_grid_model(&model);
    const std::uint64_t columns = shape.columns;
    auto ids = std::make_shared<std::vector<std::int64_t>>(GRID_GAMES);
    std::iota(ids->begin(), ids->end(), 1);
    ui::grid_model::grid_model_set_ids(model, ids, GRID_GAMES, 1, columns);
    // Over the window's own colour, which the grid is told of as the main window tells it.
    QQuickItem* grid = scene.make("GameGrid { width: 1920; height: 1080; backdrop: Window.window ? Window.window.color : 'transparent' }");
    if (grid == nullptr) return state.SkipWithError("the grid did not build");
    const double row_height = scene.props.grid_row_height();
    const std::uint64_t rows = ui::grid_model::grid_model_row_count(model);
    const auto rows_in_view = static_cast<std::uint64_t>(std::ceil(ScrollScene::WINDOW_HEIGHT / row_height)) + 1;
    QImage cover(216, 324, QImage::Format_RGB888);
    cover.fill(QColor(70, 110, 160));

    // Gives the rows in view from `first` on their games and covers.
    const auto fill_rows = [&](std::uint64_t first) {
        const std::uint64_t begin = first * columns;
        const std::uint64_t end = std::min<std::uint64_t>(GRID_GAMES, (first + rows_in_view) * columns);
        const ui::grid_model::PageSpan keep{begin / storage::PAGE, end / storage::PAGE + 1};
        for (std::uint64_t page = keep.first; page < keep.end; ++page) {
            if (model.pages.contains(page)) continue;
            std::vector<storage::GameRow> games;
            for (std::uint64_t i = page * storage::PAGE; i < std::min<std::uint64_t>(GRID_GAMES, (page + 1) * storage::PAGE); ++i) {
                storage::GameRow game;
                game.id = (*ids)[i];
                game.title = "Game " + std::to_string(i);
                game.platform = "PC";
                game.release_year = 2004;
                game.developer = "Studio " + std::to_string(i % 97);
                game.publisher = "Publisher " + std::to_string(i % 31);
                game.store = "steam";
                game.play_minutes = static_cast<std::int64_t>(i % 600);
                game.favorite = i % 5 == 0;
                game.installed = i % 3 == 0;
                games.push_back(std::move(game));
            }
            // The database thread lays a page's titles out as it answers it.
            ui::TableCellTexts::keep_prepared_titles(ui::TableCellTexts::prepare_titles(games));
            ui::grid_model::grid_model_apply_page(model, page, std::move(games), keep);
        }
        for (std::uint64_t i = begin; i < end; ++i) ui::grid_model::grid_model_apply_cover(model, (*ids)[i], cover, 216 * 324 * 3);
        ui::grid_model::grid_model_prune_row_models(model, first > 2 * rows_in_view ? first - 2 * rows_in_view : 0,
                                                    first + 3 * rows_in_view);
    };
    std::uint64_t row = 0;
    fill_rows(row);
    scene.frame();
    FrameClock clock;
    for (auto _ : state) {
        state.PauseTiming();
        row = (row + JUMP_ROWS) % (rows - rows_in_view);
        fill_rows(row);
        state.ResumeTiming();
        clock.time([&] {
            scene.props.set_grid_viewport_y(-static_cast<double>(row) * row_height);
            QImage frame = scene.frame();
            benchmark::DoNotOptimize(frame.constBits());
        });
    }
    const FrameMedians medians = clock.medians();
    state.counters["median_ms"] = medians.wall_ms;
    state.counters["cpu_ms"] = medians.cpu_ms;
    if (const auto floor = floor_ms().find(shape.play); floor != floor_ms().end() && floor->second.wall_ms > 0) {
        state.counters["x_floor"] = medians.wall_ms / floor->second.wall_ms;
        if (floor->second.cpu_ms > 0) state.counters["x_floor_cpu"] = medians.cpu_ms / floor->second.cpu_ms;
    }
}
BENCHMARK_CAPTURE(BM_ScrollFrameGameGrid, play, PLAY_SHAPE)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScrollFrameGameGrid, manage, MANAGE_SHAPE)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velto::bench

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The offscreen platform has no graphics card; both scroll cases draw with the software renderer.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen") QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return velto::bench::run_benchmarks(argc, argv);
}
