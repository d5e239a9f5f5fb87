// Start-up to the first drawn frame of the main window, for an empty library and for a
// 100,000-game one, beside a bare Qt Quick window that shows one text (the floor). The process's
// own start (loading libraries, the application object) is the same for all three and not counted.
//
// Then the same as whole processes (this program, started again), in Manage and in Play mode: from
// starting the process to the first frame in which the rows in view have their games and covers,
// for 100,000 covered games opened before and opened for the first time, beside an empty library
// and a bare Qt Quick window in the same run. Each case reports its median and its ratio to the
// empty library's of the same mode.
//
// By default each case runs a few times, so that the whole program stays within two minutes;
// --startup-long runs each more often, for steadier medians on a busy machine.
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
#include <optional>
#include <string>
#include <vector>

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

/// The covered data folder of the whole-process cases, made once per run and shared by both modes,
/// with two library files beside it: as Velto leaves one after its first start, and as one never
/// opened by Velto. A case copies the file it needs into place before each run.
struct CoveredFolder {
    fs::path folder;
    fs::path opened_file;
    fs::path pristine_file;
    /// The folder's library file, as a name in the workspace.
    std::string library_name;
};

storage::Result<const CoveredFolder*> covered_folder() {
    static std::optional<CoveredFolder> made;
    if (made) return &*made;
    auto source = Workspace::get().library(PROCESS_GAMES, storage::LIBRARY_VERSION);
    if (!source) return std::unexpected(source.error());
    CoveredFolder covered;
    const std::string name = "process-covered";
    covered.folder = Workspace::get().file(name);
    std::error_code ec;
    fs::create_directories(covered.folder, ec);
    covered.library_name = (fs::path(name) / storage::LIBRARY_FILE_NAME).string();
    auto library = fresh_copy(*source, covered.library_name);
    if (!library) return std::unexpected(library.error());
    // Covers first, through a bare connection: the file stays one that Velto never opened.
    if (auto given = give_every_game_a_cover(covered.folder); !given) return std::unexpected(given.error());
    auto pristine = fresh_copy(*library, "process-pristine.db");
    if (!pristine) return std::unexpected(pristine.error());
    covered.pristine_file = *pristine;
    {
        auto opened = storage::open_library_db(*library);
        if (!opened) return std::unexpected(opened.error());
        if (auto indexed = storage::create_query_indexes(*opened); !indexed) return std::unexpected(indexed.error());
    }
    auto opened = fresh_copy(*library, "process-opened.db");
    if (!opened) return std::unexpected(opened.error());
    covered.opened_file = *opened;
    made = std::move(covered);
    return &*made;
}

/// The empty library's median start of each mode, for the ratios of the cases after it.
std::map<std::string, double>& empty_starts() {
    static std::map<std::string, double> starts;
    return starts;
}

/// How often each case runs: a few times by default, more with --startup-long.
struct Repetitions {
    int iterations = 5;    ///< starts of each in-process case
    int process_runs = 3;  ///< processes of each whole-process case, for its median
};
constexpr Repetitions SHORT_RUN{5, 3};
constexpr Repetitions LONG_RUN{10, 7};
constexpr std::string_view LONG_ARGUMENT = "--startup-long";

Repetitions& repetitions() {
    static Repetitions chosen = SHORT_RUN;
    return chosen;
}

/// One case: `process_runs` processes, each on a library file never opened when `first_open`;
/// reports the median.
void BM_ProcessStartToCovers(benchmark::State& state, int games, bool play, bool first_open) {
    static const fs::path self = fs::read_symlink("/proc/self/exe");
    const std::string mode = play ? "play" : "manage";
    // The bare window needs no folder; the empty library is made once, as Velto leaves a new one.
    const CoveredFolder* covered = nullptr;
    fs::path folder;
    if (games > 0) {
        auto made = covered_folder();
        if (!made) return skip(state, made.error());
        covered = *made;
        folder = covered->folder;
    } else if (games == 0) {
        auto empty = library_folder("process-empty", 0);
        if (!empty) return skip(state, empty.error());
        folder = *empty;
    }
    for (auto _ : state) {
        std::vector<double> runs;
        for (int run = 0; run < repetitions().process_runs; ++run) {
            if (covered != nullptr && (first_open || run == 0)) {
                const fs::path& file = first_open ? covered->pristine_file : covered->opened_file;
                if (auto copied = fresh_copy(file, covered->library_name); !copied) return skip(state, copied.error());
            }
            const std::vector<std::string> args = games < 0 ? std::vector<std::string>{CASE_ARGUMENT, "bare"}
                                                            : std::vector<std::string>{CASE_ARGUMENT, "velto", folder.string(), mode};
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

void register_cases() {
    const int iterations = repetitions().iterations;
    benchmark::RegisterBenchmark("BM_FloorBareWindow", BM_FloorBareWindow)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(iterations);
    benchmark::RegisterBenchmark("BM_StartToFirstFrame/empty", BM_StartToFirstFrame, 0)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(iterations);
    benchmark::RegisterBenchmark("BM_StartToFirstFrame/100k", BM_StartToFirstFrame, 100000)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(iterations);
    struct ProcessCase {
        const char* name;
        int games;
        bool play;
        bool first_open;
    };
    for (const ProcessCase& c : {ProcessCase{"bare_floor", -1, false, false}, ProcessCase{"empty_manage", 0, false, false},
                                 ProcessCase{"100k_manage", PROCESS_GAMES, false, false},
                                 ProcessCase{"100k_manage_first_open", PROCESS_GAMES, false, true},
                                 ProcessCase{"empty_play", 0, true, false}, ProcessCase{"100k_play", PROCESS_GAMES, true, false},
                                 ProcessCase{"100k_play_first_open", PROCESS_GAMES, true, true}}) {
        benchmark::RegisterBenchmark((std::string("BM_ProcessStartToCovers/") + c.name).c_str(), BM_ProcessStartToCovers,
                                     c.games, c.play, c.first_open)
            ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
    }
}

}  // namespace

}  // namespace velto::bench

int main(int argc, char** argv) {
    velto::bench::choose_window_platform();
    if (argc > 2 && std::string_view(argv[1]) == velto::bench::CASE_ARGUMENT) return velto::bench::run_started_case(argc, argv);
    QGuiApplication app(argc, argv);
    const auto end = std::remove_if(argv + 1, argv + argc, [](const char* arg) { return arg == velto::bench::LONG_ARGUMENT; });
    if (end != argv + argc) {
        argc = static_cast<int>(end - argv);
        velto::bench::repetitions() = velto::bench::LONG_RUN;
    }
    velto::bench::register_cases();
    return velto::bench::run_benchmarks(argc, argv);
}
