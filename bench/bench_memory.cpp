// Peak resident memory of the real window in Play mode, started on a library of 100,000 games with a
// cover for every game and scrolled from the top of the grid to the bottom, one view at a time:
// beside the same window on an empty library and a bare Qt Quick window (the floors), in one run.
// Each case runs in a process of its own (this program, started again), so each peak is that of a
// whole process from its start. The scrolled case also reports the most the cover cache and the
// page cache held at any turn of the event loop, and fails when the cover cache went over its budget.
#include "bench_support.hpp"
#include "bench_window.hpp"
#include "support/run_process.hpp"

#include "app/startup.hpp"
#include "storage/library.hpp"
#include "ui/grid_model.hpp"

#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

Q_IMPORT_QML_PLUGIN(VeltoPlugin)

namespace velto::bench {

namespace {

namespace fs = std::filesystem;
using storage::DbError;
using storage::Result;

constexpr const char* CASE_ARGUMENT = "--memory-case";
constexpr int WINDOW_WIDTH = 1920;
constexpr int WINDOW_HEIGHT = 1080;
/// Distinct cover pictures; every game's cover file is a hard link to one of them.
constexpr int COVER_PICTURES = 16;
constexpr double MIB = 1024.0 * 1024.0;

// --- The measured process ---

/// A field of /proc/self/status in bytes ("VmHWM", "VmRSS", "RssAnon", "RssFile"); 0 when absent.
double status_bytes(std::string_view field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (!line.starts_with(field) || line.size() <= field.size() || line[field.size()] != ':') continue;
        const std::size_t digits = line.find_first_of("0123456789");
        double kib = 0;
        if (digits != std::string::npos) std::from_chars(line.data() + digits, line.data() + line.size(), kib);
        return kib * 1024.0;
    }
    return 0;
}

/// What a measured process reports, one "name value" line each, once it is done.
void report(const std::map<std::string, double>& figures) {
    std::string text;
    for (const auto& [name, value] : figures) text += fmt::format("{} {}\n", name, value);
    text += fmt::format("peak_rss {}\nrss_anon {}\nrss_file {}\n", status_bytes("VmHWM"), status_bytes("RssAnon"),
                        status_bytes("RssFile"));
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

/// A bare Qt Quick window of the same size showing one text, through a few frames.
int run_bare_window() {
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(QByteArray("import QtQuick\nWindow { width: ") + QByteArray::number(WINDOW_WIDTH) +
                          "; height: " + QByteArray::number(WINDOW_HEIGHT) + "; Text { text: \"Velto\" } }",
                      QUrl());
    std::unique_ptr<QObject> made(component.create());
    auto* window = qobject_cast<QQuickWindow*>(made.get());
    if (window == nullptr) return std::fputs("the bare window was not made\n", stderr), 1;
    window->show();
    for (int i = 0; i < 10; ++i)
        if (!next_frame(*window)) return std::fputs("the bare window never drew a frame\n", stderr), 1;
    report({});
    return 0;
}

/// The most the grid's caches held, sampled at every turn of the event loop.
struct CacheHighs {
    std::uint64_t cover_bytes = 0;
    std::size_t covers = 0;
    std::size_t pages = 0;

    void sample(const ui::UiState& state) {
        const ui::grid_model::GridModel& model = *state.grid_model;
        cover_bytes = std::max(cover_bytes, model.cover_bytes);
        covers = std::max(covers, model.covers.size());
        pages = std::max(pages, model.pages.size());
    }
};

/// Every game in view that has a cover has it decoded in the cache.
bool covers_in_view_loaded(const ui::UiState& state) {
    const ui::grid_model::GridModel& model = *state.grid_model;
    const std::uint64_t end = std::min(state.game_count, state.range_end * state.columns);
    for (std::uint64_t i = state.range_first * state.columns; i < end; ++i) {
        const auto game = ui::grid_model::grid_model_cached_row(model, i);
        if (game && game->thumb && !model.covers.contains(game->id)) return false;
    }
    return true;
}

/// Velto's window in Play mode on the library in `folder`; with games, scrolled to the bottom of the
/// grid one view at a time, each view drawn once its rows have their games and covers.
int run_velto_window(const fs::path& folder) {
    app::StartOptions options;
    options.data_dir = folder;
    options.play = true;
    auto started = app::start_app(options);
    if (!started) return std::fputs((started.error() + "\n").c_str(), stderr), 1;
    QQuickWindow& window = started->window->quick_window();
    window.resize(WINDOW_WIDTH, WINDOW_HEIGHT);
    started->window->show();
    const ui::UiState& state = started->state->state;
    CacheHighs highs;
    const auto settled = [&] {
        highs.sample(state);
        return rows_in_view_loaded(state) && covers_in_view_loaded(state);
    };
    if (!run_until(settled) || !next_frame(window)) return std::fputs("the library never showed\n", stderr), 1;

    std::map<std::string, double> figures;
    QQuickItem* list = started->window->find_item("gameGridList");
    if (state.game_count > 0) {
        if (list == nullptr) return std::fputs("the grid's list was not found\n", stderr), 1;
        const double bottom = list->property("contentHeight").toDouble() - list->height();
        int views = 0;
        double rss_after_first_tenth = 0;
        for (double y = 0; y < bottom;) {
            y = std::min(bottom, y + list->height());
            list->setProperty("contentY", y);
            if (!run_until(settled) || !next_frame(window)) return std::fputs("the grid stopped loading\n", stderr), 1;
            highs.sample(state);
            ++views;
            if (rss_after_first_tenth == 0 && y >= bottom / 10) rss_after_first_tenth = status_bytes("VmRSS");
        }
        figures["views"] = views;
        figures["rss_after_first_tenth"] = rss_after_first_tenth;
        figures["rss_at_bottom"] = status_bytes("VmRSS");
    }
    figures["games"] = static_cast<double>(state.game_count);
    figures["cover_bytes_high"] = static_cast<double>(highs.cover_bytes);
    figures["cover_budget"] = static_cast<double>(state.grid_model->cover_budget);
    figures["covers_high"] = static_cast<double>(highs.covers);
    figures["pages_high"] = static_cast<double>(highs.pages);
    report(figures);
    app::stop_app(*started);
    return 0;
}

int run_measured_case(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const std::string_view which = argv[2];
    if (which == "bare") return run_bare_window();
    if (which == "velto" && argc > 3) return run_velto_window(argv[3]);
    std::fputs("unknown memory case\n", stderr);
    return 2;
}

// --- The benchmarks, which start the measured processes ---

/// Gives every game of the library in `folder` a cover file of its own (a hard link to one of a
/// few 400×600 pictures, the size of the covers Velto saves).
storage::Status give_every_game_a_cover(const fs::path& folder) {
    const fs::path pictures = folder / "cover-pictures";
    const fs::path thumbs = folder / "thumbs" / "cover";
    std::error_code ec;
    fs::create_directories(pictures, ec);
    fs::create_directories(thumbs, ec);
    for (int i = 0; i < COVER_PICTURES; ++i) {
        QImage cover(400, 600, QImage::Format_RGB32);
        for (int y = 0; y < cover.height(); ++y)
            for (int x = 0; x < cover.width(); ++x) cover.setPixel(x, y, qRgb((x + i * 16) % 256, (y / 3) % 256, (x ^ y) % 256));
        if (!cover.save(QString::fromStdString((pictures / fmt::format("{}.jpg", i)).string()), "JPEG", 85))
            return std::unexpected(DbError{SQLITE_CANTOPEN, "a cover picture could not be written"});
    }
    auto conn = storage::open_library_db(folder / storage::LIBRARY_FILE_NAME);
    if (!conn) return std::unexpected(conn.error());
    if (auto done = conn->execute_batch(
            "INSERT INTO media_assets (game_id, kind, path, thumb_path)"
            " SELECT id, 'cover', 'media/bench/' || id || '.jpg', 'thumbs/cover/' || id || '.jpg' FROM games WHERE true"
            " ON CONFLICT (game_id, kind) DO UPDATE SET path = excluded.path, thumb_path = excluded.thumb_path");
        !done) {
        return done;
    }
    auto ids = conn->prepare("SELECT id FROM games");
    if (!ids) return std::unexpected(ids.error());
    while (ids->step().value_or(false)) {
        const auto id = ids->get<std::int64_t>(0).value_or(0);
        const fs::path link = thumbs / fmt::format("{}.jpg", id);
        fs::remove(link, ec);
        fs::create_hard_link(pictures / fmt::format("{}.jpg", id % COVER_PICTURES), link, ec);
        if (ec) return std::unexpected(DbError{SQLITE_CANTOPEN, "a cover file could not be linked: " + ec.message()});
    }
    return {};
}

/// The data folder for `games` games with covers, made once per run.
Result<fs::path> covered_folder(int games) {
    static std::map<int, fs::path> made;
    if (auto found = made.find(games); found != made.end()) return found->second;
    auto folder = library_folder(fmt::format("memory-{}", games), games);
    if (!folder) return folder;
    if (games > 0) {
        if (auto covered = give_every_game_a_cover(*folder); !covered) return std::unexpected(covered.error());
    }
    return made.emplace(games, *folder).first->second;
}

/// The peaks of the floors, for the ratios of the scrolled cases that follow them in the run.
std::map<std::string, double>& floor_peaks() {
    static std::map<std::string, double> peaks;
    return peaks;
}

/// Runs one measured process and turns its report into counters; false after skipping.
bool measure(benchmark::State& state, const std::vector<std::string>& args, std::map<std::string, double>& figures) {
    static const fs::path self = fs::read_symlink("/proc/self/exe");
    const testing::ProcessResult run = testing::run_process(self.string(), args);
    if (run.exit_code != 0) {
        skip(state, DbError{SQLITE_ERROR, fmt::format("the measured process failed ({}): {}", run.exit_code, run.err)});
        return false;
    }
    std::size_t start = 0;
    while (start < run.out.size()) {
        const std::size_t end = std::min(run.out.find('\n', start), run.out.size());
        const std::string_view line(run.out.data() + start, end - start);
        if (const std::size_t space = line.find(' '); space != std::string_view::npos) {
            double value = 0;
            std::from_chars(line.data() + space + 1, line.data() + line.size(), value);
            figures.emplace(std::string(line.substr(0, space)), value);
        }
        start = end + 1;
    }
    if (!figures.contains("peak_rss")) {
        skip(state, DbError{SQLITE_ERROR, "the measured process reported nothing"});
        return false;
    }
    state.counters["peak_MiB"] = figures["peak_rss"] / MIB;
    state.counters["anon_MiB"] = figures["rss_anon"] / MIB;
    state.counters["file_MiB"] = figures["rss_file"] / MIB;
    return true;
}

void BM_PeakRssBareWindowFloor(benchmark::State& state) {
    for (auto _ : state) {
        std::map<std::string, double> figures;
        if (!measure(state, {CASE_ARGUMENT, "bare"}, figures)) return;
        floor_peaks()["bare"] = figures["peak_rss"];
    }
}

void BM_PeakRssVeltoWindow(benchmark::State& state, int games) {
    auto folder = covered_folder(games);
    if (!folder) return skip(state, folder.error());
    for (auto _ : state) {
        std::map<std::string, double> figures;
        if (!measure(state, {CASE_ARGUMENT, "velto", folder->string()}, figures)) return;
        if (games == 0) {
            floor_peaks()["empty"] = figures["peak_rss"];
            continue;
        }
        if (figures["games"] < games / 2.0) return skip(state, DbError{SQLITE_ERROR, "the grid showed too few games"});
        if (figures["cover_bytes_high"] > figures["cover_budget"])
            return skip(state, DbError{SQLITE_ERROR, "the cover cache went over its budget"});
        state.counters["views"] = figures["views"];
        state.counters["tenth_MiB"] = figures["rss_after_first_tenth"] / MIB;
        state.counters["bottom_MiB"] = figures["rss_at_bottom"] / MIB;
        state.counters["covers_MiB"] = figures["cover_bytes_high"] / MIB;
        state.counters["covers"] = figures["covers_high"];
        state.counters["pages"] = figures["pages_high"];
        for (const auto& [name, peak] : floor_peaks()) state.counters["x_" + name] = figures["peak_rss"] / peak;
    }
}

BENCHMARK(BM_PeakRssBareWindowFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_PeakRssVeltoWindow, empty_floor, 0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_PeakRssVeltoWindow, scrolled_2k, 2000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_PeakRssVeltoWindow, scrolled_100k, 100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

}  // namespace velto::bench

int main(int argc, char** argv) {
    velto::bench::choose_window_platform();
    if (argc > 2 && std::string_view(argv[1]) == velto::bench::CASE_ARGUMENT) return velto::bench::run_measured_case(argc, argv);
    // The cover pictures are drawn with Qt's image classes, which want an application object.
    QGuiApplication app(argc, argv);
    return velto::bench::run_benchmarks(argc, argv);
}
