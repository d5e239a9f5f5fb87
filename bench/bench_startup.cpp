// Start-up to the first drawn frame of the main window, for an empty library and for a
// 100,000-game one, beside a bare Qt Quick window that shows one text (the floor). The process's
// own start (loading libraries, the application object) is the same for all three and not counted.
//
// Then the same as whole processes (this program, started again), in Manage and in Play mode: from
// starting the process to the first frame in which the rows in view have their games and covers,
// for 100,000 covered games opened before and opened for the first time, beside an empty library
// and a bare Qt Quick window in the same run. Each case reports its ratio to the empty library's.
#include "bench_support.hpp"
#include "bench_window.hpp"
#include "support/run_process.hpp"

#include "app/startup.hpp"
#include "storage/library.hpp"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

Q_IMPORT_QML_PLUGIN(VeltoPlugin)

namespace velto::bench {

namespace {

namespace fs = std::filesystem;

// A data folder holding a copy of the generated library with `games` games (none: a new one). The
// library is opened once before timing: the figure is a start, not a first start.
fs::path data_folder(benchmark::State& state, int games) {
    auto folder = library_folder(fmt::format("startup-{}", games), games);
    if (!folder) {
        skip(state, folder.error());
        return {};
    }
    return *folder;
}

void BM_StartToFirstFrame(benchmark::State& state, int games) {
    const fs::path folder = data_folder(state, games);
    if (folder.empty()) return;
    app::StartOptions options;
    options.data_dir = folder;
    // One untimed start first: the first window of a process also loads the QML types, which
    // every later start reuses, and the figure should not depend on which case runs first.
    if (auto warm = app::start_app(options)) {
        warm->window->show();
        next_frame(warm->window->quick_window());
        app::stop_app(*warm);
    }
    for (auto _ : state) {
        auto started = app::start_app(options);
        if (!started) return skip(state, storage::DbError{SQLITE_ERROR, started.error()});
        started->window->show();
        const bool drawn = next_frame(started->window->quick_window());
        state.PauseTiming();
        app::stop_app(*started);
        state.ResumeTiming();
        if (!drawn) return skip(state, storage::DbError{SQLITE_ERROR, "the window never drew a frame"});
    }
}

void BM_FloorBareWindow(benchmark::State& state) {
    for (auto _ : state) {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nWindow { width: 1280; height: 800; Text { text: \"Velto\" } }", QUrl());
        std::unique_ptr<QObject> made(component.create());
        auto* window = qobject_cast<QQuickWindow*>(made.get());
        if (window == nullptr) return skip(state, storage::DbError{SQLITE_ERROR, "the bare window was not made"});
        window->show();
        const bool drawn = next_frame(*window);
        state.PauseTiming();
        made.reset();
        state.ResumeTiming();
        if (!drawn) return skip(state, storage::DbError{SQLITE_ERROR, "the bare window never drew a frame"});
    }
}

BENCHMARK(BM_FloorBareWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK_CAPTURE(BM_StartToFirstFrame, empty, 0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK_CAPTURE(BM_StartToFirstFrame, 100k, 100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// --- Whole processes ---

constexpr const char* CASE_ARGUMENT = "--startup-case";
constexpr int PROCESS_GAMES = 100000;

std::int64_t monotonic_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

/// The measured process: prints the monotonic clock's reading at its first frame with games and covers.
int run_started_case(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const std::string_view which = argv[2];
    if (which == "bare") {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nWindow { width: 1920; height: 1080; Text { text: \"Velto\" } }", QUrl());
        std::unique_ptr<QObject> made(component.create());
        auto* window = qobject_cast<QQuickWindow*>(made.get());
        if (window == nullptr || (window->show(), !next_frame(*window)))
            return std::fputs("the bare window never drew a frame\n", stderr), 1;
        std::printf("drawn_ns %lld\n", static_cast<long long>(monotonic_ns()));
        return 0;
    }
    if (which != "velto" || argc < 5) return std::fputs("unknown start-up case\n", stderr), 2;
    app::StartOptions options;
    options.data_dir = argv[3];
    options.play = std::string_view(argv[4]) == "play";
    auto started = app::start_app(options);
    if (!started) return std::fputs((started.error() + "\n").c_str(), stderr), 1;
    QQuickWindow& window = started->window->quick_window();
    window.resize(1920, 1080);
    started->window->show();
    const ui::UiState& state = started->state->state;
    if (!run_until([&] { return rows_in_view_loaded(state) && covers_in_view_loaded(state); }) || !next_frame(window))
        return std::fputs("the library never showed\n", stderr), 1;
    std::printf("drawn_ns %lld\ngames %llu\n", static_cast<long long>(monotonic_ns()),
                static_cast<unsigned long long>(state.game_count));
    std::fflush(stdout);
    app::stop_app(*started);
    return 0;
}

/// The data folder of a case: covered games (none: a new library), opened by Velto before or not.
storage::Result<fs::path> process_folder(int games, bool opened_before, std::string_view name) {
    if (opened_before || games == 0) {
        auto folder = library_folder(name, games);
        if (folder && games > 0) {
            if (auto covered = give_every_game_a_cover(*folder); !covered) return std::unexpected(covered.error());
        }
        return folder;
    }
    // As the generator left it: the file has never been opened by Velto.
    auto source = Workspace::get().library(games, storage::LIBRARY_VERSION);
    if (!source) return source;
    const fs::path folder = Workspace::get().file(name);
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
    auto copied = fresh_copy(*source, (fs::path(name) / storage::LIBRARY_FILE_NAME).string());
    if (!copied) return copied;
    if (auto covered = give_every_game_a_cover(folder); !covered) return std::unexpected(covered.error());
    return folder;
}

/// The empty library's median start of each mode, for the ratios of the cases after it.
std::map<std::string, double>& empty_starts() {
    static std::map<std::string, double> starts;
    return starts;
}

constexpr int PROCESS_RUNS = 3;

/// One case: `PROCESS_RUNS` processes, each on a library file never opened when `first_open`;
/// reports the median.
void BM_ProcessStartToCovers(benchmark::State& state, int games, bool play, bool first_open) {
    static const fs::path self = fs::read_symlink("/proc/self/exe");
    const std::string mode = play ? "play" : "manage";
    const std::string name = fmt::format("process-{}-{}{}", games, mode, first_open ? "-first" : "");
    storage::Result<fs::path> folder = process_folder(games, !first_open, name);
    if (!folder) return skip(state, folder.error());
    // The never-opened file, put back before each run.
    const fs::path library = fs::path(name) / storage::LIBRARY_FILE_NAME;
    const fs::path pristine = Workspace::get().file(name + "-pristine.db");
    if (first_open) {
        std::error_code ec;
        fs::copy_file(*folder / storage::LIBRARY_FILE_NAME, pristine, fs::copy_options::overwrite_existing, ec);
        if (ec) return skip(state, storage::DbError{SQLITE_CANTOPEN, ec.message()});
    }
    for (auto _ : state) {
        std::vector<double> runs;
        for (int run = 0; run < PROCESS_RUNS; ++run) {
            if (first_open && run > 0) {
                if (auto copied = fresh_copy(pristine, library.string()); !copied) return skip(state, copied.error());
            }
            const std::vector<std::string> args = games < 0 ? std::vector<std::string>{CASE_ARGUMENT, "bare"}
                                                            : std::vector<std::string>{CASE_ARGUMENT, "velto", folder->string(), mode};
            const std::int64_t launched = monotonic_ns();
            const testing::ProcessResult result = testing::run_process(self.string(), args);
            const std::size_t at = result.out.find("drawn_ns ");
            if (result.exit_code != 0 || at == std::string::npos)
                return skip(state, storage::DbError{SQLITE_ERROR, "the measured process failed: " + result.err});
            long long drawn = 0;
            std::from_chars(result.out.data() + at + 9, result.out.data() + result.out.size(), drawn);
            runs.push_back(static_cast<double>(drawn - launched) / 1e6);
        }
        std::ranges::sort(runs);
        const double median = runs[runs.size() / 2];
        state.SetIterationTime(median / 1e3);
        state.counters["min_ms"] = runs.front();
        state.counters["max_ms"] = runs.back();
        if (games == 0) empty_starts()[mode] = median;
        else if (games > 0 && empty_starts().contains(mode)) state.counters["x_empty"] = median / empty_starts()[mode];
    }
}

BENCHMARK_CAPTURE(BM_ProcessStartToCovers, bare_floor, -1, false, false)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_ProcessStartToCovers, empty_manage, 0, false, false)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_ProcessStartToCovers, 100k_manage, PROCESS_GAMES, false, false)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_ProcessStartToCovers, 100k_manage_first_open, PROCESS_GAMES, false, true)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_ProcessStartToCovers, empty_play, 0, true, false)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_ProcessStartToCovers, 100k_play, PROCESS_GAMES, true, false)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_ProcessStartToCovers, 100k_play_first_open, PROCESS_GAMES, true, true)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

}  // namespace velto::bench

int main(int argc, char** argv) {
    velto::bench::choose_window_platform();
    if (argc > 2 && std::string_view(argv[1]) == velto::bench::CASE_ARGUMENT) return velto::bench::run_started_case(argc, argv);
    QGuiApplication app(argc, argv);
    return velto::bench::run_benchmarks(argc, argv);
}
