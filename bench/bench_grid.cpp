// The game grid's road to the screen: a 600×900 cover decoded through the image workers against a
// bare QImageReader decode of the same file (the floor), and a new query's ids to the first visible
// row's tiles at 100,000 games against a bare read of the first page (the floor).
#include "bench_support.hpp"
#include "storage/games.hpp"
#include "storage/library.hpp"
#include "ui/library_results.hpp"
#include "ui/ui_state.hpp"

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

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

}  // namespace
}  // namespace velto::bench

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return velto::bench::run_benchmarks(argc, argv);
}
