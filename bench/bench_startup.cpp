// Start-up to the first drawn frame of the main window, for an empty library and for a
// 100,000-game one, beside a bare Qt Quick window that shows one text (the floor). The process's
// own start (loading libraries, the application object) is the same for all three and not counted.
//
// Then the same as whole processes (this program, started again), in Manage and in Play mode: from
// starting the process to the first frame in which the rows in view have their games and covers,
// for 100,000 covered games opened before and opened for the first time, beside an empty library
// and a bare Qt Quick window in the same run. The cases run in rounds, one process of each per round,
// so that a busy moment of a shared machine does not fall on one case alone: each case reports its
// median and range, and the median and range of its ratios to the empty library of the same mode
// in the same round.
//
// By default there are a few rounds, so that the whole program stays within two minutes;
// --startup-long runs more, for steadier medians on a busy machine, and --startup-smoke one of each,
// which only proves that every case still runs.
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
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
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

/// A whole-process case: the bare window (no games), or Velto in one mode on the empty library or
/// on the covered one, opened before or for the first time.
struct ProcessCase {
    const char* name;
    int games;  ///< -1: the bare window
    bool play;
    bool first_open;
};
constexpr std::array PROCESS_CASES{
    ProcessCase{"bare_floor", -1, false, false},          ProcessCase{"empty_manage", 0, false, false},
    ProcessCase{"100k_manage", PROCESS_GAMES, false, false}, ProcessCase{"100k_manage_first_open", PROCESS_GAMES, false, true},
    ProcessCase{"empty_play", 0, true, false},            ProcessCase{"100k_play", PROCESS_GAMES, true, false},
    ProcessCase{"100k_play_first_open", PROCESS_GAMES, true, true},
};

/// How often each case runs: a few times by default, more with --startup-long.
struct Repetitions {
    int iterations = 5;  ///< starts of each in-process case
    int rounds = 7;      ///< rounds of the whole-process cases, each starting one process of every case
};
constexpr Repetitions SHORT_RUN{5, 7};
constexpr Repetitions LONG_RUN{10, 15};
constexpr Repetitions SMOKE_RUN{1, 1};
constexpr std::string_view LONG_ARGUMENT = "--startup-long";
constexpr std::string_view SMOKE_ARGUMENT = "--startup-smoke";

Repetitions& repetitions() {
    static Repetitions chosen = SHORT_RUN;
    return chosen;
}

/// What the rounds measured of one case: its start in each round, and for Velto's cases the ratio of
/// that start to the empty library's start of the same mode in the same round.
struct ProcessFigures {
    std::vector<double> starts_ms;
    std::vector<double> x_empty;
};

struct ProcessRounds {
    std::map<std::string, ProcessFigures> figures;
    std::optional<storage::DbError> error;
};

/// Where each case runs: the folders, and which library file the covered folder holds now.
struct ProcessFolders {
    fs::path empty;
    const CoveredFolder* covered = nullptr;
    const fs::path* covered_holds = nullptr;
};

/// Starts the process of one case once; its start in milliseconds, from launching it to its first
/// frame with games and covers.
storage::Result<double> start_once(const ProcessCase& c, ProcessFolders& folders) {
    static const fs::path self = fs::read_symlink("/proc/self/exe");
    std::vector<std::string> args{CASE_ARGUMENT, "bare"};
    if (c.games >= 0) {
        fs::path folder = folders.empty;
        if (c.games > 0) {
            // A first open leaves its file opened; a file opened before stays so across starts.
            const fs::path& file = c.first_open ? folders.covered->pristine_file : folders.covered->opened_file;
            if (c.first_open || folders.covered_holds != &file) {
                if (auto copied = fresh_copy(file, folders.covered->library_name); !copied) return std::unexpected(copied.error());
            }
            folders.covered_holds = c.first_open ? nullptr : &file;
            folder = folders.covered->folder;
        }
        args = {CASE_ARGUMENT, "velto", folder.string(), c.play ? "play" : "manage"};
    }
    const std::int64_t launched = monotonic_ns();
    const testing::ProcessResult result = testing::run_process(self.string(), args);
    const std::size_t at = result.out.find("drawn_ns ");
    if (result.exit_code != 0 || at == std::string::npos)
        return std::unexpected(storage::DbError{SQLITE_ERROR, std::string("the measured process failed: ") + c.name + ": " + result.err});
    long long drawn = 0;
    std::from_chars(result.out.data() + at + 9, result.out.data() + result.out.size(), drawn);
    return static_cast<double>(drawn - launched) / 1e6;
}

/// The whole-process cases the run reports: those the run's --benchmark_filter selects (a regular
/// expression searched in the case's full name; a leading '-' selects the others), all without one.
std::vector<bool>& reported_cases() {
    static std::vector<bool> reported(PROCESS_CASES.size(), true);
    return reported;
}

void choose_reported_cases(int argc, char** argv) {
    constexpr std::string_view FILTER = "--benchmark_filter=";
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (!arg.starts_with(FILTER)) continue;
        std::string pattern(arg.substr(FILTER.size()));
        const bool negated = pattern.starts_with('-');
        if (negated) pattern.erase(0, 1);
        if (pattern.empty() || pattern == "all") continue;
        const std::regex filter(pattern);
        for (std::size_t n = 0; n < PROCESS_CASES.size(); ++n) {
            const std::string name = std::string("BM_ProcessStartToCovers/") + PROCESS_CASES[n].name + "/iterations:1/manual_time";
            reported_cases()[n] = std::regex_search(name, filter) != negated;
        }
    }
}

/// Runs the rounds once, for the reported whole-process cases and the empty library of each mode
/// whose ratios they report. Each round starts one process of every
/// case, beginning one case later than the round before, so that a busy moment of the machine falls
/// on all cases alike and each ratio compares starts made seconds apart.
const ProcessRounds& process_rounds() {
    static std::optional<ProcessRounds> made;
    if (made) return *made;
    made.emplace();
    std::vector<const ProcessCase*> cases;
    for (std::size_t n = 0; n < PROCESS_CASES.size(); ++n) {
        const ProcessCase& c = PROCESS_CASES[n];
        const bool ratio_floor = c.games == 0 && std::ranges::any_of(PROCESS_CASES, [&](const ProcessCase& other) {
            return other.games > 0 && other.play == c.play && reported_cases()[static_cast<std::size_t>(&other - PROCESS_CASES.data())];
        });
        if (reported_cases()[n] || ratio_floor) cases.push_back(&c);
    }
    // The folders: the covered one is made only for a case that runs on it.
    ProcessFolders folders;
    if (std::ranges::any_of(cases, [](const ProcessCase* c) { return c->games > 0; })) {
        auto covered = covered_folder();
        if (!covered) return made->error = covered.error(), *made;
        folders.covered = *covered;
    }
    auto empty = library_folder("process-empty", 0);
    if (!empty) return made->error = empty.error(), *made;
    folders.empty = *empty;
    for (int round = 0; round < repetitions().rounds; ++round) {
        std::map<std::string, double> starts;
        for (std::size_t n = 0; n < cases.size(); ++n) {
            const ProcessCase& c = *cases[(n + static_cast<std::size_t>(round)) % cases.size()];
            auto start = start_once(c, folders);
            if (!start) return made->error = start.error(), *made;
            starts[c.name] = *start;
        }
        for (const ProcessCase* reported : cases) {
            const ProcessCase& c = *reported;
            ProcessFigures& figures = made->figures[c.name];
            figures.starts_ms.push_back(starts[c.name]);
            if (c.games > 0) figures.x_empty.push_back(starts[c.name] / starts[c.play ? "empty_play" : "empty_manage"]);
        }
    }
    return *made;
}

double median(std::vector<double> values) {
    std::ranges::sort(values);
    return values[values.size() / 2];
}

/// One case of the rounds: its median start, with the fastest and slowest, and for Velto's cases
/// the median of its ratios to the empty library of the same round, with their range.
void BM_ProcessStartToCovers(benchmark::State& state, std::size_t which) {
    const ProcessRounds& rounds = process_rounds();
    if (rounds.error) return skip(state, *rounds.error);
    const ProcessCase& c = PROCESS_CASES[which];
    const ProcessFigures& figures = rounds.figures.at(c.name);
    for (auto _ : state) {
        state.SetIterationTime(median(figures.starts_ms) / 1e3);
        state.counters["min_ms"] = std::ranges::min(figures.starts_ms);
        state.counters["max_ms"] = std::ranges::max(figures.starts_ms);
        if (figures.x_empty.empty()) continue;
        state.counters["x_empty"] = median(figures.x_empty);
        state.counters["x_empty_min"] = std::ranges::min(figures.x_empty);
        state.counters["x_empty_max"] = std::ranges::max(figures.x_empty);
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
    for (std::size_t which = 0; which < PROCESS_CASES.size(); ++which) {
        if (!reported_cases()[which]) continue;
        benchmark::RegisterBenchmark((std::string("BM_ProcessStartToCovers/") + PROCESS_CASES[which].name).c_str(),
                                     BM_ProcessStartToCovers, which)
            ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
    }
}

}  // namespace

}  // namespace velto::bench

int main(int argc, char** argv) {
    velto::bench::choose_window_platform();
    if (argc > 2 && std::string_view(argv[1]) == velto::bench::CASE_ARGUMENT) return velto::bench::run_started_case(argc, argv);
    QGuiApplication app(argc, argv);
    for (const auto& [argument, chosen] : {std::pair{velto::bench::LONG_ARGUMENT, velto::bench::LONG_RUN},
                                           std::pair{velto::bench::SMOKE_ARGUMENT, velto::bench::SMOKE_RUN}}) {
        const auto end = std::remove_if(argv + 1, argv + argc, [&](const char* arg) { return arg == argument; });
        if (end == argv + argc) continue;
        argc = static_cast<int>(end - argv);
        velto::bench::repetitions() = chosen;
    }
    velto::bench::choose_reported_cases(argc, argv);
    velto::bench::register_cases();
    return velto::bench::run_benchmarks(argc, argv);
}
