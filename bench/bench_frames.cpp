// The real window's frames as a desktop draws them: Velto's window under X (xcb), drawn with OpenGL
// (Mesa's software GL, llvmpipe, where the machine has no graphics card), with Down held and then Page
// Down held at 100,000 covered games, in the Manage table and in the Play grid, beside a plain ListView
// of rectangles of the grid's shape in the same kind of window (the floor), held the same way.
//
// Each side runs in a process of its own (this program started again), so that the threads of one
// are not counted in the other. A held key is pressed, then repeats every 33 ms after 500 ms, as a
// keyboard does; after a second the processor time of each of the process's threads is taken, and
// again 2.5 s later. The threads are told apart by name: the interface thread (the process's first),
// Qt Quick's render thread ("QSGRenderThread"), the rasterizer's ("llvmpipe-N", the work a graphics
// card does) and the others (the database thread, the image workers). Per drawn frame:
// - `<key>_x`: the interface and render threads' time over the floor's, the median of the runs, with
//   `<key>_x_min` and `<key>_x_max` their range; `<key>_x_press` the same per key press.
// - `<key>_ui_ms`, `<key>_render_ms`, `<key>_raster_ms`, `<key>_other_ms`: Velto's threads, and
//   `<key>_floor_ms` the floor's interface and render threads.
// The Manage table's cells are drawn by their layout item, in text nodes with OpenGL and painted with
// the software renderer (the `software` cases, in the same window); `manage_texts` and
// `manage_software_texts` draw them as ten text elements a row instead, and report `<key>_x_painted`,
// their time per frame over that of the cells drawn by the layout item in the case before them.
//
// Without a display (DISPLAY unset) the program says so and runs nothing.
#include "bench_support.hpp"
#include "bench_window.hpp"
#include "support/run_process.hpp"

#include "app/startup.hpp"
#include "screens/dispatcher.hpp"
#include "ui/main_window.hpp"
#include "ui/main_window_state.hpp"

#include <QGuiApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

Q_IMPORT_QML_PLUGIN(VeltoPlugin)

namespace velto::bench {

namespace {

namespace fs = std::filesystem;
using storage::DbError;

constexpr const char* CASE_ARGUMENT = "--frames-case";
constexpr int GAMES = 100000;
constexpr int WINDOW_WIDTH = 1920;
constexpr int WINDOW_HEIGHT = 1080;
constexpr int KEY_DELAY_MS = 500;
constexpr int KEY_REPEAT_MS = 33;
/// The part of a hold before the timing: the key's delay and the first repeats, in which the
/// rasterizer compiles its shaders and the caches of glyphs and textures fill.
constexpr int WARM_MS = 1000;
constexpr int TIMED_MS = 2500;
/// Each case starts both sides this many times and reports the median ratio and the range.
constexpr int RUNS = 3;

struct HeldKey {
    const char* name;
    Qt::Key key;
};
constexpr HeldKey HELD_KEYS[] = {{"down", Qt::Key_Down}, {"pgdn", Qt::Key_PageDown}};

// --- The measured process ---

/// The processor time of each of this process's threads so far, in milliseconds, by kind.
struct ThreadTimes {
    double ui = 0;
    double render = 0;
    double raster = 0;
    double other = 0;

    ThreadTimes operator-(const ThreadTimes& before) const {
        return {ui - before.ui, render - before.render, raster - before.raster, other - before.other};
    }
};

/// A thread's processor time through its CPU clock, which the kernel keeps for every thread of the
/// process, to the nanosecond; through the tick counts of its stat file if that fails.
double thread_cpu_ms(pid_t tid) {
    // The kernel's clock id of a thread's scheduler clock: the complemented id shifted by three bits,
    // with the per-thread and the scheduler bits.
    const auto clock = static_cast<clockid_t>(static_cast<int>(~static_cast<unsigned>(tid) << 3) | 6);
    timespec spent{};
    if (clock_gettime(clock, &spent) == 0) return static_cast<double>(spent.tv_sec) * 1e3 + static_cast<double>(spent.tv_nsec) / 1e6;
    std::ifstream stat(fmt::format("/proc/self/task/{}/stat", tid));
    std::string line;
    std::getline(stat, line);
    // The fields after the name, which is in parentheses and may hold spaces: utime and stime are
    // the 14th and 15th fields of the line.
    const std::size_t after_name = line.rfind(')');
    if (after_name == std::string::npos) return 0;
    std::vector<std::string_view> fields;
    std::string_view rest(line.data() + after_name + 2, line.size() - after_name - 2);
    while (!rest.empty()) {
        const std::size_t space = std::min(rest.find(' '), rest.size());
        fields.push_back(rest.substr(0, space));
        rest.remove_prefix(std::min(space + 1, rest.size()));
    }
    if (fields.size() < 13) return 0;
    double ticks = 0;
    for (const std::size_t field : {11, 12}) {
        double value = 0;
        std::from_chars(fields[field].data(), fields[field].data() + fields[field].size(), value);
        ticks += value;
    }
    return ticks * 1e3 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

ThreadTimes thread_times() {
    ThreadTimes times;
    const pid_t self = getpid();
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/task", ec)) {
        pid_t tid = 0;
        const std::string name = entry.path().filename().string();
        std::from_chars(name.data(), name.data() + name.size(), tid);
        if (tid <= 0) continue;
        std::ifstream comm(entry.path() / "comm");
        std::string thread_name;
        std::getline(comm, thread_name);
        const double ms = thread_cpu_ms(tid);
        if (tid == self) times.ui += ms;
        else if (thread_name.starts_with("QSGRenderThread")) times.render += ms;
        else if (thread_name.starts_with("llvmpipe")) times.raster += ms;
        else times.other += ms;
    }
    return times;
}

/// Holds `key` down over `window` as a keyboard does: a press, and after the delay a repeat every
/// 33 ms, each delivered to the window from its event loop. `row` says where the selection is. Reports
/// the timed part's threads and frames under the key's name.
void hold_key(QQuickWindow& window, const HeldKey& held, const std::function<double()>& row, std::map<std::string, double>& figures) {
    std::atomic<std::int64_t> frames = 0;
    const auto counting = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&frames] { ++frames; },
                                           Qt::DirectConnection);
    int presses = 0;
    const auto press = [&](bool repeat) {
        QKeyEvent event(QEvent::KeyPress, held.key, Qt::NoModifier, QString(), repeat);
        QCoreApplication::sendEvent(&window, &event);
        ++presses;
    };
    QTimer repeat;
    repeat.setInterval(KEY_REPEAT_MS);
    repeat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&repeat, &QTimer::timeout, [&] { press(true); });
    QEventLoop loop;
    ThreadTimes begin;
    std::int64_t frames_begin = 0;
    int presses_begin = 0;
    double row_begin = 0;
    QTimer::singleShot(KEY_DELAY_MS, &repeat, qOverload<>(&QTimer::start));
    QTimer::singleShot(WARM_MS, &loop, [&] {
        begin = thread_times();
        frames_begin = frames;
        presses_begin = presses;
        row_begin = row();
    });
    QTimer::singleShot(WARM_MS + TIMED_MS, &loop, &QEventLoop::quit);
    press(false);
    loop.exec();
    const ThreadTimes spent = thread_times() - begin;
    const auto timed_frames = static_cast<double>(frames - frames_begin);
    const auto timed_presses = static_cast<double>(presses - presses_begin);
    repeat.stop();
    QObject::disconnect(counting);
    QKeyEvent release(QEvent::KeyRelease, held.key, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &release);
    const std::string key = held.name;
    figures[key + "_frames"] = timed_frames;
    figures[key + "_presses"] = timed_presses;
    figures[key + "_rows_per_press"] = timed_presses > 0 ? (row() - row_begin) / timed_presses : 0;
    figures[key + "_ui"] = spent.ui;
    figures[key + "_render"] = spent.render;
    figures[key + "_raster"] = spent.raster;
    figures[key + "_other"] = spent.other;
}

/// What a measured process reports, one "name value" line each.
void report(const std::map<std::string, double>& figures) {
    std::string text;
    for (const auto& [name, value] : figures) text += fmt::format("{} {}\n", name, value);
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

/// Runs the event loop for `ms` without spinning it, so that a wait costs the measured threads nothing.
void idle_for(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

/// Every table row item under `item` draws its cells as text elements rather than painting them.
void stop_painting_cells(QQuickItem* item) {
    for (QQuickItem* child : item->childItems()) {
        if (child->property("painted_texts").toBool()) child->setProperty("painted_texts", false);
        stop_painting_cells(child);
    }
}

/// Velto's window on the library in `folder`, in Play or Manage mode, with Down held and then Page
/// Down. Reports the grid's shape for the floor, and each hold's threads and frames.
int run_velto(const fs::path& folder, bool play, bool texts) {
    app::StartOptions options;
    options.data_dir = folder;
    options.play = play;
    auto started = app::start_app(options);
    if (!started) return std::fputs((started.error() + "\n").c_str(), stderr), 1;
    QQuickWindow& window = started->window->quick_window();
    window.resize(WINDOW_WIDTH, WINDOW_HEIGHT);
    started->window->show();
    const ui::UiState& state = started->state->state;
    const auto settled = [&] { return rows_in_view_loaded(state) && covers_in_view_loaded(state); };
    if (!run_until([&] { return settled() && !state.profiles.empty(); }) || !next_frame(window))
        return std::fputs("the library never showed\n", stderr), 1;
    // With two or more people, Play mode asks who is playing once the household is read: passed over,
    // as a person would pick, so that the keys move through the grid.
    ui::with_ui_state([](ui::UiState& s) {
        if (s.overlay.tag == ui::OverlayKind::Menu) screens::dispatch_input_action(s, input::Action::Back);
    });
    if (!run_until(settled) || !next_frame(window)) return std::fputs("the library never showed\n", stderr), 1;
    QQuickItem* list = started->window->find_item("gameGridList");
    if (list == nullptr) return std::fputs("the grid's list was not found\n", stderr), 1;
    if (texts) {
        auto* content = list->property("contentItem").value<QQuickItem*>();
        stop_painting_cells(content);
        QObject::connect(content, &QQuickItem::childrenChanged, content, [content] { stop_painting_cells(content); });
        if (!next_frame(window)) return std::fputs("no frame was drawn\n", stderr), 1;
    }
    const ui::MainWindowState& props = started->window->state();
    std::map<std::string, double> figures;
    const QPointF list_at = list->mapToScene(QPointF(0, 0));
    figures["list_x"] = list_at.x();
    figures["list_y"] = list_at.y();
    figures["list_width"] = list->width();
    figures["list_height"] = list->height();
    figures["row_height"] = props.grid_row_height();
    figures["columns"] = static_cast<double>(state.columns);
    figures["tile_width"] = props.grid_tile_width();
    figures["tile_height"] = props.grid_tile_height();
    figures["tile_gap"] = props.grid_tile_gap();
    figures["margin"] = props.grid_margin();
    figures["games"] = static_cast<double>(state.game_count);
    figures["software"] = window.rendererInterface()->graphicsApi() == QSGRendererInterface::Software ? 1 : 0;
    const auto row = [&] { return static_cast<double>(state.selection / std::max<std::uint64_t>(state.columns, 1)); };
    for (const HeldKey& held : HELD_KEYS) {
        hold_key(window, held, row, figures);
        if (!run_until(settled)) return std::fputs("the grid stopped loading\n", stderr), 1;
        idle_for(300);
    }
    report(figures);
    app::stop_app(*started);
    return 0;
}

/// A figure of the command line's "name=value" arguments; 0 when absent.
double argument(const std::map<std::string, double>& arguments, const std::string& name) {
    const auto found = arguments.find(name);
    return found != arguments.end() ? found->second : 0;
}

/// The floor: a window of the same size holding a plain ListView of rectangles where Velto's grid is,
/// as many rows as the grid has at its row height, each row as many rectangles as its tiles in Play
/// mode (one a row, tinted on odd rows as the table's are, in Manage mode). A held key moves a
/// selected row by as many rows a press as Velto's did and keeps it in view.
int run_floor(const std::map<std::string, double>& shape, bool play) {
    const auto number = [&](const char* name) { return QByteArray::number(argument(shape, name)); };
    const double columns = std::max(1.0, argument(shape, "columns"));
    const QByteArray rows = QByteArray::number(static_cast<int>(std::ceil(argument(shape, "games") / columns)));
    const QByteArray delegate =
        play ? "Item { width: ListView.view.width; height: " + number("row_height") +
                   "\n Repeater { model: " + QByteArray::number(columns) + "; delegate: Rectangle { x: " + number("margin") +
                   " + index * (" + number("tile_width") + " + " + number("tile_gap") + "); y: 8; width: " + number("tile_width") +
                   "; height: " + number("tile_height") + "; color: index % 2 ? '#232733' : '#3c404a' } } }"
             : "Rectangle { width: ListView.view.width; height: " + number("row_height") +
                   "; color: index % 2 ? '#232733' : '#1b1e26' }";
    const QByteArray qml = "import QtQuick\nWindow { width: " + QByteArray::number(WINDOW_WIDTH) + "; height: " +
                           QByteArray::number(WINDOW_HEIGHT) + "; color: '#15171d'\n"
                           " ListView { id: list; objectName: 'floorList'; focus: true; x: " + number("list_x") +
                           "; y: " + number("list_y") + "; width: " + number("list_width") + "; height: " + number("list_height") +
                           "; cacheBuffer: 0; reuseItems: true; model: " + rows + "; delegate: " + delegate + "\n"
                           "  property int selected: 0\n"
                           "  Keys.onPressed: (event) => {\n"
                           "   const step = event.key === Qt.Key_PageDown ? " + QByteArray::number(argument(shape, "pgdn_step")) +
                           " : " + QByteArray::number(argument(shape, "down_step")) + "\n"
                           "   selected = Math.min(selected + step, count - 1)\n"
                           "   positionViewAtIndex(selected, ListView.Contain)\n"
                           "   event.accepted = true\n"
                           "  } } }";
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(qml, QUrl());
    std::unique_ptr<QObject> made(component.create());
    auto* window = qobject_cast<QQuickWindow*>(made.get());
    if (window == nullptr) return std::fputs(("the floor's window was not made: " + component.errorString().toStdString() + "\n").c_str(), stderr), 1;
    window->show();
    auto* list = window->findChild<QQuickItem*>(QStringLiteral("floorList"));
    if (list == nullptr || !next_frame(*window)) return std::fputs("the floor's window never drew a frame\n", stderr), 1;
    list->forceActiveFocus();
    std::map<std::string, double> figures;
    figures["software"] = window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software ? 1 : 0;
    const auto row = [&] { return list->property("selected").toDouble(); };
    for (const HeldKey& held : HELD_KEYS) {
        hold_key(*window, held, row, figures);
        idle_for(300);
    }
    report(figures);
    return 0;
}

int run_measured_case(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const std::string_view which = argv[2];
    if (which == "velto" && argc > 4)
        return run_velto(argv[3], std::string_view(argv[4]) == "play", argc > 5 && std::string_view(argv[5]) == "texts");
    if (which == "floor" && argc > 3) {
        std::map<std::string, double> shape;
        for (int i = 4; i < argc; ++i) {
            const std::string_view pair = argv[i];
            const std::size_t equals = pair.find('=');
            if (equals == std::string_view::npos) continue;
            double value = 0;
            std::from_chars(pair.data() + equals + 1, pair.data() + pair.size(), value);
            shape.emplace(std::string(pair.substr(0, equals)), value);
        }
        return run_floor(shape, std::string_view(argv[3]) == "play");
    }
    std::fputs("unknown frames case\n", stderr);
    return 2;
}

// --- The benchmarks, which start the measured processes ---

/// How a case draws: Play or Manage mode, with OpenGL or the software renderer, and in the software
/// renderer's table the cells painted or as text elements.
struct Drawing {
    bool play = false;
    bool software = false;
    bool texts = false;
};

/// The covered library, made once per run and copied afresh for each start, so that every start
/// begins at the top of the grid.
storage::Result<fs::path> frames_folder() {
    static std::optional<fs::path> made;
    if (made) return *made;
    auto folder = library_folder("frames", GAMES);
    if (!folder) return folder;
    if (auto covered = give_every_game_a_cover(*folder); !covered) return std::unexpected(covered.error());
    const fs::path library = *folder / storage::LIBRARY_FILE_NAME;
    std::error_code ec;
    fs::copy_file(library, Workspace::get().file("frames-library.db"), fs::copy_options::overwrite_existing, ec);
    if (ec) return std::unexpected(DbError{SQLITE_CANTOPEN, ec.message()});
    made = *folder;
    return *made;
}

storage::Status restore_library(const fs::path& folder) {
    const fs::path library = folder / storage::LIBRARY_FILE_NAME;
    std::error_code ec;
    for (const char* suffix : {"-wal", "-shm"}) fs::remove(library.string() + suffix, ec);
    fs::copy_file(Workspace::get().file("frames-library.db"), library, fs::copy_options::overwrite_existing, ec);
    if (ec) return std::unexpected(DbError{SQLITE_CANTOPEN, ec.message()});
    return {};
}

/// Runs one measured process and reads its report; false after skipping.
bool measure(benchmark::State& state, const std::vector<std::string>& args, bool software, std::map<std::string, double>& figures) {
    static const fs::path self = fs::read_symlink("/proc/self/exe");
    // An empty value unsets the variable: OpenGL unless the case asks for the software renderer.
    const std::map<std::string, std::string> env{{"QT_QPA_PLATFORM", "xcb"}, {"QT_QUICK_BACKEND", software ? "software" : ""}};
    const testing::ProcessResult run = testing::run_process(self.string(), args, env);
    if (run.exit_code != 0) {
        skip(state, DbError{SQLITE_ERROR, fmt::format("the measured process failed ({}): {}", run.exit_code, run.err)});
        return false;
    }
    figures = parse_figures(run.out);
    if (!figures.contains("software") || figures["software"] != (software ? 1 : 0)) {
        skip(state, DbError{SQLITE_ERROR, software ? "the window did not draw with the software renderer"
                                                   : "the window did not draw with OpenGL"});
        return false;
    }
    return true;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::ranges::sort(values);
    return values[values.size() / 2];
}

/// The table's time per frame with painted cells by renderer and held key, for the case with text
/// elements that follows it in the run.
std::map<std::pair<bool, std::string>, double>& painted_ms() {
    static std::map<std::pair<bool, std::string>, double> by_key;
    return by_key;
}

void BM_HeldKeyFrames(benchmark::State& state, Drawing drawing) {
    auto folder = frames_folder();
    if (!folder) return skip(state, folder.error());
    const std::string mode = drawing.play ? "play" : "manage";
    for (auto _ : state) {
        std::map<std::string, std::vector<double>> runs;
        for (int run = 0; run < RUNS; ++run) {
            if (auto restored = restore_library(*folder); !restored) return skip(state, restored.error());
            std::map<std::string, double> velto;
            std::vector<std::string> args{CASE_ARGUMENT, "velto", folder->string(), mode};
            if (drawing.texts) args.emplace_back("texts");
            if (!measure(state, args, drawing.software, velto)) return;
            if (velto["games"] < GAMES / 2.0) return skip(state, DbError{SQLITE_ERROR, "the grid showed too few games"});
            std::vector<std::string> floor_args{CASE_ARGUMENT, "floor", mode};
            for (const char* name : {"list_x", "list_y", "list_width", "list_height", "row_height", "columns", "tile_width",
                                     "tile_height", "tile_gap", "margin", "games"})
                floor_args.push_back(fmt::format("{}={}", name, velto[name]));
            for (const HeldKey& held : HELD_KEYS) {
                const double step = std::max(1.0, std::round(velto[std::string(held.name) + "_rows_per_press"]));
                floor_args.push_back(fmt::format("{}_step={}", held.name, step));
            }
            std::map<std::string, double> floor;
            if (!measure(state, floor_args, drawing.software, floor)) return;
            for (const HeldKey& held : HELD_KEYS) {
                const std::string key = held.name;
                const double frames = velto[key + "_frames"];
                const double floor_frames = floor[key + "_frames"];
                if (frames < 1 || floor_frames < 1 || velto[key + "_rows_per_press"] <= 0)
                    return skip(state, DbError{SQLITE_ERROR, "a held key drew no frames or never moved the selection"});
                const double ms = (velto[key + "_ui"] + velto[key + "_render"]) / frames;
                const double floor_ms = (floor[key + "_ui"] + floor[key + "_render"]) / floor_frames;
                runs[key + "_x"].push_back(ms / floor_ms);
                runs[key + "_x_press"].push_back((velto[key + "_ui"] + velto[key + "_render"]) / velto[key + "_presses"] /
                                                 ((floor[key + "_ui"] + floor[key + "_render"]) / floor[key + "_presses"]));
                runs[key + "_ms"].push_back(ms);
                runs[key + "_ui_ms"].push_back(velto[key + "_ui"] / frames);
                runs[key + "_render_ms"].push_back(velto[key + "_render"] / frames);
                runs[key + "_raster_ms"].push_back(velto[key + "_raster"] / frames);
                runs[key + "_other_ms"].push_back(velto[key + "_other"] / frames);
                runs[key + "_floor_ms"].push_back(floor_ms);
                runs[key + "_frames"].push_back(frames);
                runs[key + "_floor_frames"].push_back(floor_frames);
                runs[key + "_rows_per_press"].push_back(velto[key + "_rows_per_press"]);
            }
        }
        for (const auto& [name, values] : runs) state.counters[name] = median(values);
        for (const HeldKey& held : HELD_KEYS) {
            const std::string key = held.name;
            const auto [low, high] = std::ranges::minmax(runs[key + "_x"]);
            state.counters[key + "_x_min"] = low;
            state.counters[key + "_x_max"] = high;
            const std::pair<bool, std::string> painted{drawing.software, key};
            if (!drawing.play && !drawing.texts) painted_ms()[painted] = median(runs[key + "_ms"]);
            if (drawing.texts && painted_ms().contains(painted))
                state.counters[key + "_x_painted"] = median(runs[key + "_ms"]) / painted_ms()[painted];
        }
    }
    state.SetLabel(drawing.software ? "software renderer" : "OpenGL");
}

BENCHMARK_CAPTURE(BM_HeldKeyFrames, manage, Drawing{false, false, false})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_HeldKeyFrames, manage_texts, Drawing{false, false, true})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_HeldKeyFrames, play, Drawing{true, false, false})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_HeldKeyFrames, manage_software, Drawing{false, true, false})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_HeldKeyFrames, manage_software_texts, Drawing{false, true, true})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

}  // namespace velto::bench

int main(int argc, char** argv) {
    if (argc > 2 && std::string_view(argv[1]) == velto::bench::CASE_ARGUMENT) return velto::bench::run_measured_case(argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fputs("velto_bench_frames measures Velto's window on an X display, and none is set (DISPLAY): nothing was run\n", stderr);
        return 0;
    }
    // The cover pictures are drawn with Qt's image classes, which want an application object; it
    // draws nothing here, so it needs no display of its own.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return velto::bench::run_benchmarks(argc, argv);
}
