// Resident memory of the real window, each case in a process of its own (this program, started
// again), so each peak is that of a whole process from its start:
// - Play mode against Manage mode on 1,000 covered games, at the first screen and after 10 s of held
//   Down: Manage mode is the floor of Play mode, and Play's excess over it is reported; Play runs
//   once with covers linked to a few pictures and once with every cover a file of its own.
// - Play mode scrolled from the top of the grid to the bottom, one view at a time, beside the same
//   window on an empty library and a bare Qt Quick window (the floors). It reports the most the cover
//   cache and the page cache held at any turn of the event loop, and fails when the cover cache went
//   over its budget. 2,000 games by default; 100,000 with --memory-long, which takes several minutes.
// - Play mode full screen on 1,000 games sharing a few cover pictures, 10 s of held Down and then 10 s
//   of held Page Down, with each of Qt Quick's render loops: the growth of resident memory over the
//   scroll (the median of three starts), against a goal of 24 MiB.
// - A switch to Play mode thirty pages down a search's first game on 100,000 covered games, the search
//   cleared first, beside the same switch thirty pages down from the top without a search: the time
//   from `m` to the first frame that shows the selected game's tile with its ring under the hero, and
//   the growth of resident memory from before `m` to that frame and a second later. The search's case
//   reports both as multiples of the plain one's.
#include "bench_support.hpp"
#include "bench_window.hpp"
#include "support/run_process.hpp"

#include "app/startup.hpp"
#include "screens/dispatcher.hpp"
#include "storage/library.hpp"
#include "ui/grid_model.hpp"
#include "ui/main_window.hpp"
#include "ui/main_window_state.hpp"
#include "ui/rows.hpp"

#include <QGuiApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <functional>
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
constexpr std::string_view LONG_ARGUMENT = "--memory-long";
constexpr int WINDOW_WIDTH = 1920;
constexpr int WINDOW_HEIGHT = 1080;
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

/// Velto's window on the library in `folder`, in Play or Manage mode, at the benchmark's size.
std::expected<app::StartedApp, std::string> start_shown(const fs::path& folder, bool play) {
    app::StartOptions options;
    options.data_dir = folder;
    options.play = play;
    auto started = app::start_app(options);
    if (!started) return started;
    started->window->quick_window().resize(WINDOW_WIDTH, WINDOW_HEIGHT);
    started->window->show();
    return started;
}

/// Velto's window in Play mode on the library in `folder`; with games, scrolled to the bottom of the
/// grid one view at a time, each view drawn once its rows have their games and covers.
int run_velto_window(const fs::path& folder) {
    auto started = start_shown(folder, true);
    if (!started) return std::fputs((started.error() + "\n").c_str(), stderr), 1;
    QQuickWindow& window = started->window->quick_window();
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

/// How long Down is held, and how often it repeats meanwhile (a keyboard's auto-repeat).
constexpr auto HELD_DOWN_MS = 10000;
constexpr auto DOWN_REPEAT_MS = 33;

/// Waits for the first screen with its rows and covers. With two or more people, Play mode asks
/// who is playing once the household is read: passed over, as a person would pick, so that the
/// keys move through the grid.
template <typename Settled>
std::expected<void, const char*> first_screen_shown(QQuickWindow& window, const ui::UiState& state, const Settled& settled) {
    if (!run_until(settled) || !next_frame(window)) return std::unexpected("the library never showed\n");
    if (!run_until([&] { return !state.profiles.empty(); })) return std::unexpected("the household was never read\n");
    ui::with_ui_state([](ui::UiState& s) {
        if (s.overlay.tag == ui::OverlayKind::Menu) screens::dispatch_input_action(s, input::Action::Back);
    });
    if (!run_until(settled) || !next_frame(window)) return std::unexpected("the library never showed\n");
    return {};
}

/// Velto's window in Play or Manage mode on the library in `folder`: the resident memory at its
/// first screen (the rows in view with their games and covers), then after Down held for 10 s.
int run_held_down(const fs::path& folder, bool play) {
    auto started = start_shown(folder, play);
    if (!started) return std::fputs((started.error() + "\n").c_str(), stderr), 1;
    QQuickWindow& window = started->window->quick_window();
    const ui::UiState& state = started->state->state;
    const auto settled = [&] { return rows_in_view_loaded(state) && covers_in_view_loaded(state); };
    if (auto shown = first_screen_shown(window, state, settled); !shown) return std::fputs(shown.error(), stderr), 1;
    std::map<std::string, double> figures;
    figures["rss_first"] = status_bytes("VmRSS");
    figures["peak_first"] = status_bytes("VmHWM");

    ui::MainWindowState& props = started->window->state();
    QElapsedTimer held;
    held.start();
    int downs = 0;
    while (held.elapsed() < HELD_DOWN_MS) {
        // Delivered from the event loop, as the window's key events are, so that what a press lets go
        // with deleteLater goes on a later turn of the loop, as it does in the program. Pressed from
        // outside any event handler, the grid's pruned row models (each holding its tiles' covers)
        // would wait for a loop that never comes.
        QMetaObject::invokeMethod(&props, [&props] { props.key_pressed(QStringLiteral("\uF701")); }, Qt::QueuedConnection);
        ++downs;
        const qint64 next = static_cast<qint64>(downs) * DOWN_REPEAT_MS;
        run_until([&] { return held.elapsed() >= next; });
    }
    if (!run_until(settled) || !next_frame(window)) return std::fputs("the grid stopped loading\n", stderr), 1;
    figures["rss_held"] = status_bytes("VmRSS");
    figures["downs"] = downs;
    figures["selection"] = static_cast<double>(state.selection);
    figures["games"] = static_cast<double>(state.game_count);
    figures["cover_bytes"] = static_cast<double>(state.grid_model->cover_bytes);
    report(figures);
    app::stop_app(*started);
    return 0;
}

/// Velto's window full screen in Play mode on the library in `folder`: the resident memory at its
/// first screen, then after Down held for 10 s and Page Down held for 10 s more, and a second later.
/// The render loop is the one the environment names (QSG_RENDER_LOOP), as a desktop's driver picks it.
int run_play_scroll(const fs::path& folder) {
    app::StartOptions options;
    options.data_dir = folder;
    options.play = true;
    auto started = app::start_app(options);
    if (!started) return std::fputs((started.error() + "\n").c_str(), stderr), 1;
    started->window->show();
    started->window->set_full_screen(true);
    QQuickWindow& window = started->window->quick_window();
    const ui::UiState& state = started->state->state;
    const auto settled = [&] { return rows_in_view_loaded(state) && covers_in_view_loaded(state); };
    if (auto shown = first_screen_shown(window, state, settled); !shown) return std::fputs(shown.error(), stderr), 1;
    std::map<std::string, double> figures;
    figures["rss_first"] = status_bytes("VmRSS");
    ui::MainWindowState& props = started->window->state();
    int presses = 0;
    for (const QString& key : {QStringLiteral("\uF701"), QStringLiteral("\uF72D")}) {
        QElapsedTimer held;
        held.start();
        for (int repeats = 1; held.elapsed() < HELD_DOWN_MS; ++repeats, ++presses) {
            QMetaObject::invokeMethod(&props, [&props, key] { props.key_pressed(key); }, Qt::QueuedConnection);
            run_until([&] { return held.elapsed() >= static_cast<qint64>(repeats) * DOWN_REPEAT_MS; });
        }
    }
    if (!run_until(settled) || !next_frame(window)) return std::fputs("the grid stopped loading\n", stderr), 1;
    figures["rss_scrolled"] = status_bytes("VmRSS");
    run_until([] { return false; }, 1000);
    figures["rss_later"] = status_bytes("VmRSS");
    figures["presses"] = presses;
    figures["selection"] = static_cast<double>(state.selection);
    figures["games"] = static_cast<double>(state.game_count);
    figures["width"] = window.width();
    report(figures);
    app::stop_app(*started);
    return 0;
}

/// The selected game's tile in the grid, shown under the hero with its ring, in view of the list.
bool selected_tile_shows(QQuickItem* list, const ui::UiState& state, const ui::MainWindowState& props) {
    const QRectF view = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
    std::function<bool(QQuickItem*)> shows = [&](QQuickItem* item) {
        if (!item->isVisible()) return false;
        if (auto* ring = item->property("ring").value<QQuickItem*>()) {
            const auto tile = item->property("tile").value<ui::GameTile>();
            return item->property("selected").toBool() && ring->isVisible() &&
                   static_cast<std::uint64_t>(tile.index) == state.selection && tile.title == props.hero_title() &&
                   view.contains(item->mapToScene(QPointF(item->width() / 2, item->height() / 2)));
        }
        const QList<QQuickItem*> children = item->childItems();
        return std::ranges::any_of(children, shows);
    };
    return shows(list);
}

/// The Play search that the switch case clears: 139 of the generated games, the first of them nine
/// tenths of the way down.
constexpr const char* SWITCH_SEARCH = "tiny s";

/// Velto's window in Manage mode on the library in `folder`; with `search`, a search typed and cleared
/// again (the selection stays on its first game), then thirty pages down and `m`. Reports the time to
/// the first frame that shows the selected game in Play mode, and resident memory before and after.
int run_switch(const fs::path& folder, bool search) {
    auto started = start_shown(folder, false);
    if (!started) return std::fputs((started.error() + "\n").c_str(), stderr), 1;
    QQuickWindow& window = started->window->quick_window();
    const ui::UiState& state = started->state->state;
    ui::MainWindowState& props = started->window->state();
    QQuickItem* list = started->window->find_item("gameGridList");
    if (list == nullptr) return std::fputs("the grid's list was not found\n", stderr), 1;
    const auto settled = [&] { return rows_in_view_loaded(state) && !state.incoming_result; };
    if (!run_until(settled) || !next_frame(window)) return std::fputs("the library never showed\n", stderr), 1;
    const std::uint64_t games = state.game_count;
    // The event loop runs for a while, with nothing to wait for.
    const auto run_for = [](int ms) { run_until([] { return false; }, ms); };
    // Each key delivered from the event loop, as the window's key events are, a little apart.
    const auto press = [&](const QString& key) {
        QMetaObject::invokeMethod(&props, [&props, key] { props.key_pressed(key); }, Qt::QueuedConnection);
        run_for(30);
    };
    if (search) {
        props.search_edited(QString::fromLatin1(SWITCH_SEARCH));
        if (!run_until([&] { return settled() && state.game_count < games; }))
            return std::fputs("the search never showed\n", stderr), 1;
        props.search_edited(QString());
        if (!run_until([&] { return settled() && state.game_count == games; }))
            return std::fputs("the cleared search never showed\n", stderr), 1;
    }
    for (int page = 0; page < 30; ++page) press(QStringLiteral("\uF72D"));
    if (!run_until(settled) || !next_frame(window)) return std::fputs("the table stopped loading\n", stderr), 1;
    std::map<std::string, double> figures;
    figures["selection"] = static_cast<double>(state.selection);
    figures["rss_before"] = status_bytes("VmRSS");

    QElapsedTimer clock;
    double to_frame_ms = -1;
    const auto watch = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
        if (to_frame_ms < 0 && state.play_mode && selected_tile_shows(list, state, props))
            to_frame_ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    });
    clock.start();
    QMetaObject::invokeMethod(&props, [&props] { props.key_pressed(QStringLiteral("m")); }, Qt::QueuedConnection);
    const bool shown = run_until([&] { return to_frame_ms >= 0; });
    QObject::disconnect(watch);
    if (!shown) return std::fputs("the selected game never showed in Play mode\n", stderr), 1;
    figures["to_frame_ms"] = to_frame_ms;
    figures["rss_at_frame"] = status_bytes("VmRSS");
    run_for(1000);
    figures["rss_later"] = status_bytes("VmRSS");
    int rows = 0;
    for (QQuickItem* child : list->property("contentItem").value<QQuickItem*>()->childItems())
        if (child->property("row_tiles").isValid()) ++rows;
    figures["row_items"] = rows;
    report(figures);
    app::stop_app(*started);
    return 0;
}

int run_measured_case(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const std::string_view which = argv[2];
    if (which == "bare") return run_bare_window();
    if (which == "velto" && argc > 3) return run_velto_window(argv[3]);
    if (which == "held" && argc > 4) return run_held_down(argv[3], std::string_view(argv[4]) == "play");
    if (which == "switch" && argc > 4) return run_switch(argv[3], std::string_view(argv[4]) == "search");
    if (which == "scroll" && argc > 3) return run_play_scroll(argv[3]);
    std::fputs("unknown memory case\n", stderr);
    return 2;
}

// --- The benchmarks, which start the measured processes ---

/// Whether every game's cover is a file of its own, or a link to one of a few pictures.
enum class Covers { Linked, Distinct };

/// The data folder for `games` games with covers, made once per run.
Result<fs::path> covered_folder(int games, Covers covers = Covers::Linked) {
    static std::map<std::pair<int, Covers>, fs::path> made;
    if (auto found = made.find({games, covers}); found != made.end()) return found->second;
    const bool distinct = covers == Covers::Distinct;
    auto folder = library_folder(fmt::format("memory-{}{}", games, distinct ? "-distinct" : ""), games);
    if (!folder) return folder;
    if (games > 0) {
        if (auto covered = give_every_game_a_cover(*folder, distinct ? static_cast<std::size_t>(games) : 0); !covered)
            return std::unexpected(covered.error());
    }
    return made.emplace(std::pair{games, covers}, *folder).first->second;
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

/// Manage mode's figures, the floor of the Play-mode case that follows it in the run.
std::map<std::string, double>& manage_figures() {
    static std::map<std::string, double> figures;
    return figures;
}

/// Play mode may use this much more than Manage mode.
constexpr double PLAY_ALLOWANCE_MIB = 32;

void BM_HeldDownRss(benchmark::State& state, int games, bool play, Covers covers) {
    auto folder = covered_folder(games, covers);
    if (!folder) return skip(state, folder.error());
    for (auto _ : state) {
        std::map<std::string, double> figures;
        if (!measure(state, {CASE_ARGUMENT, "held", folder->string(), play ? "play" : "manage"}, figures)) return;
        if (figures["games"] < games / 2.0) return skip(state, DbError{SQLITE_ERROR, "the grid showed too few games"});
        if (figures["selection"] == 0) return skip(state, DbError{SQLITE_ERROR, "Down never moved the selection"});
        state.counters["first_MiB"] = figures["rss_first"] / MIB;
        state.counters["held_MiB"] = figures["rss_held"] / MIB;
        state.counters["covers_MiB"] = figures["cover_bytes"] / MIB;
        if (!play) {
            manage_figures() = figures;
            continue;
        }
        const auto& manage = manage_figures();
        if (manage.empty()) continue;
        // Play's excess over Manage; the goal is at most PLAY_ALLOWANCE_MIB at both moments.
        state.counters["over_first_MiB"] = (figures["rss_first"] - manage.at("rss_first")) / MIB;
        state.counters["over_held_MiB"] = (figures["rss_held"] - manage.at("rss_held")) / MIB;
        state.counters["allowance_MiB"] = PLAY_ALLOWANCE_MIB;
    }
}

/// How many times each scroll case starts Velto, and the most its resident memory may grow (the median).
constexpr int SCROLL_RUNS = 3;
constexpr double SCROLL_GROWTH_GOAL_MIB = 24;

/// Play mode full screen on 1,000 games whose covers are a few shared pictures, held Down and then
/// held Page Down, with Qt Quick's render loop `loop` ("basic": everything on the interface thread,
/// as where the driver cannot render on a thread of its own; "threaded"). What a frame allocates and
/// frees again is given back or reused, so resident memory grows by the covers in view and little
/// more. Meant for a real window on a display (under the offscreen platform it measures the
/// software renderer instead).
void BM_PlayScrollGrowth(benchmark::State& state, const char* loop) {
    auto folder = covered_folder(1000);
    if (!folder) return skip(state, folder.error());
    const QByteArray before = qgetenv("QSG_RENDER_LOOP");
    qputenv("QSG_RENDER_LOOP", loop);
    for (auto _ : state) {
        std::vector<double> grown;
        std::vector<double> later;
        for (int run = 0; run < SCROLL_RUNS; ++run) {
            std::map<std::string, double> figures;
            if (!measure(state, {CASE_ARGUMENT, "scroll", folder->string()}, figures)) break;
            if (figures["selection"] < 100) {
                skip(state, DbError{SQLITE_ERROR, "the held keys never moved far through the grid"});
                break;
            }
            grown.push_back((figures["rss_scrolled"] - figures["rss_first"]) / MIB);
            later.push_back((figures["rss_later"] - figures["rss_first"]) / MIB);
            state.counters["width"] = figures["width"];
        }
        if (grown.size() < SCROLL_RUNS) break;
        std::ranges::sort(grown);
        std::ranges::sort(later);
        state.counters["grown_MiB"] = grown[grown.size() / 2];
        state.counters["grown_min_MiB"] = grown.front();
        state.counters["grown_max_MiB"] = grown.back();
        state.counters["later_MiB"] = later[later.size() / 2];
        state.counters["goal_MiB"] = SCROLL_GROWTH_GOAL_MIB;
    }
    if (before.isNull()) qunsetenv("QSG_RENDER_LOOP");
    else qputenv("QSG_RENDER_LOOP", before);
}

/// How many times each switch case starts Velto: one switch takes about a tenth of a second, and a
/// single one moves by a fifth between runs on a shared machine.
constexpr int SWITCH_RUNS = 5;

/// The switch without a search, the floor of the one after a cleared search that follows it in the run.
std::map<std::string, double>& plain_switch_figures() {
    static std::map<std::string, double> figures;
    return figures;
}

void BM_SwitchToPlay(benchmark::State& state, bool search) {
    auto folder = covered_folder(100000);
    if (!folder) return skip(state, folder.error());
    for (auto _ : state) {
        // Each figure is the median over the runs; memory is compared by its growth, with a floor of
        // 1 MiB so that a switch that costs next to nothing compares sanely.
        std::map<std::string, std::vector<double>> runs;
        for (int run = 0; run < SWITCH_RUNS; ++run) {
            std::map<std::string, double> figures;
            if (!measure(state, {CASE_ARGUMENT, "switch", folder->string(), search ? "search" : "plain"}, figures)) return;
            runs["to_frame_ms"].push_back(figures["to_frame_ms"]);
            runs["grown"].push_back(figures["rss_at_frame"] - figures["rss_before"]);
            runs["grown_later"].push_back(std::max(figures["rss_later"] - figures["rss_before"], MIB));
            runs["row_items"].push_back(figures["row_items"]);
            runs["game"].push_back(figures["selection"] + 1);
        }
        std::map<std::string, double> figures;
        for (auto& [name, values] : runs) {
            std::ranges::sort(values);
            figures[name] = values[values.size() / 2];
        }
        state.counters["to_frame_ms"] = figures["to_frame_ms"];
        state.counters["to_frame_min_ms"] = runs["to_frame_ms"].front();
        state.counters["to_frame_max_ms"] = runs["to_frame_ms"].back();
        state.counters["grown_MiB"] = figures["grown"] / MIB;
        state.counters["grown_later_MiB"] = figures["grown_later"] / MIB;
        state.counters["row_items"] = runs["row_items"].back();
        state.counters["game"] = figures["game"];
        if (!search) {
            plain_switch_figures() = figures;
            continue;
        }
        const auto& plain = plain_switch_figures();
        if (plain.empty()) continue;
        // The goal: both within 1.2 times those of the switch without a search.
        state.counters["x_time"] = figures["to_frame_ms"] / plain.at("to_frame_ms");
        state.counters["x_growth"] = figures["grown_later"] / plain.at("grown_later");
    }
}

BENCHMARK(BM_PeakRssBareWindowFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_PeakRssVeltoWindow, empty_floor, 0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_PeakRssVeltoWindow, scrolled_2k, 2000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_HeldDownRss, manage_floor_1k, 1000, false, Covers::Linked)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_HeldDownRss, play_1k, 1000, true, Covers::Linked)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
// The same with every cover a file of its own, so that no two games share a decoded picture, against
// the same Manage floor (the table shows no covers).
BENCHMARK_CAPTURE(BM_HeldDownRss, play_1k_distinct, 1000, true, Covers::Distinct)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_PlayScrollGrowth, basic_loop_1k, "basic")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_PlayScrollGrowth, threaded_loop_1k, "threaded")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_SwitchToPlay, no_search_100k, false)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_SwitchToPlay, cleared_search_100k, true)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

/// The long cases: the whole grid of 100,000 games scrolled, and Down held on it in both modes.
void register_long_cases() {
    benchmark::RegisterBenchmark("BM_PeakRssVeltoWindow/scrolled_100k", BM_PeakRssVeltoWindow, 100000)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    benchmark::RegisterBenchmark("BM_HeldDownRss/manage_floor_100k", BM_HeldDownRss, 100000, false, Covers::Linked)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    benchmark::RegisterBenchmark("BM_HeldDownRss/play_100k", BM_HeldDownRss, 100000, true, Covers::Linked)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
}

}  // namespace

}  // namespace velto::bench

int main(int argc, char** argv) {
    velto::bench::choose_window_platform();
    if (argc > 2 && std::string_view(argv[1]) == velto::bench::CASE_ARGUMENT) return velto::bench::run_measured_case(argc, argv);
    // The cover pictures are drawn with Qt's image classes, which want an application object.
    QGuiApplication app(argc, argv);
    const auto end = std::remove_if(argv + 1, argv + argc, [](const char* arg) { return arg == velto::bench::LONG_ARGUMENT; });
    if (end != argv + argc) {
        argc = static_cast<int>(end - argv);
        velto::bench::register_long_cases();
    }
    return velto::bench::run_benchmarks(argc, argv);
}
