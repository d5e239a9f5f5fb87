// Covers while the Play grid scrolls fast: Page Down held on 100,000 games whose covers are files of
// their own, in the real window at 1920 × 1080 with the real image workers. Every drawn frame is
// looked at: each tile in view, whether it shows its cover, and whether the selected tile carries
// the focus frame.
// - `covered_100ms`: of the tiles that came into view during the hold and stayed 100 ms, the share
//   showing their cover in the first frame 100 ms after they appeared (the goal: 1).
// - `focus_frames`: the share of frames in which the selected tile is in view with its focus frame,
//   and no other tile has one (the goal: 1).
// - `covered_in_view`: the share of tiles in view showing their cover, over all frames.
// Held as a controller's trigger (the controller thread's own repeat: 320 ms, then every 110 ms,
// every 50 ms after 1.5 s) and as a keyboard's key (every 33 ms after 500 ms), one after the other
// in one running Velto, each from where the one before stopped.
#include "bench_support.hpp"
#include "bench_window.hpp"
#include "shared_run.hpp"

#include "app/startup.hpp"
#include "input/gamepad_state.hpp"
#include "screens/controller_events.hpp"
#include "screens/dispatcher.hpp"
#include "ui/ui_state.hpp"
#include "ui/image_view.hpp"
#include "ui/main_window.hpp"
#include "ui/main_window_state.hpp"
#include "ui/rows.hpp"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

Q_IMPORT_QML_PLUGIN(VeltoPlugin)

namespace velto::bench {

namespace {

namespace fs = std::filesystem;

constexpr int GAMES = 100000;
/// Games in title order whose cover files are distinct: more than either hold reaches.
constexpr std::size_t DISTINCT_COVERS = 8000;
constexpr int HOLD_MS = 6000;
constexpr double STAY_MS = 100;
constexpr int KEY_DELAY_MS = 500;
constexpr int KEY_REPEAT_MS = 33;

/// One tile as a frame showed it.
struct TileInFrame {
    int index = 0;
    bool cover = false;
    bool ring = false;
};

/// The Play tile items under `item` (a grid row), found by their type.
void find_tiles(QQuickItem* item, std::vector<QQuickItem*>& tiles) {
    for (QQuickItem* child : item->childItems()) {
        if (std::string_view(child->metaObject()->className()).starts_with("GameGridTile")) {
            tiles.push_back(child);
            continue;
        }
        find_tiles(child, tiles);
    }
}

QQuickItem* find_named(QQuickItem* item, QStringView name) {
    for (QQuickItem* child : item->childItems()) {
        if (child->objectName() == name) return child;
        if (QQuickItem* found = find_named(child, name)) return found;
    }
    return nullptr;
}

/// The tiles the grid's list shows in this frame: those of visible row items that overlap the view.
std::vector<TileInFrame> tiles_in_view(QQuickItem* list) {
    std::vector<TileInFrame> shown;
    auto* content = list->property("contentItem").value<QQuickItem*>();
    if (content == nullptr) return shown;
    const QRectF view(0, 0, list->width(), list->height());
    for (QQuickItem* row : content->childItems()) {
        if (!row->isVisible() || !row->property("row_index").isValid()) continue;
        if (!row->mapRectToItem(list, QRectF(0, 0, row->width(), row->height())).intersects(view)) continue;
        std::vector<QQuickItem*> tiles;
        find_tiles(row, tiles);
        for (QQuickItem* tile : tiles) {
            if (!tile->isVisible() || !tile->mapRectToItem(list, QRectF(0, 0, tile->width(), tile->height())).intersects(view))
                continue;
            const auto game = tile->property("tile").value<ui::GameTile>();
            if (!game.loaded && game.index == 0 && game.title.isEmpty()) continue;  // an empty slot of the last row
            auto* image = qobject_cast<ui::ImageView*>(find_named(tile, u"coverImage"));
            auto* ring = tile->property("ring").value<QQuickItem*>();
            shown.push_back({game.index, image != nullptr && image->isVisible() && !image->image().isNull(),
                             ring != nullptr && ring->isVisible()});
        }
    }
    return shown;
}

/// What the frames of one hold showed.
struct HoldFigures {
    std::int64_t frames = 0;
    std::int64_t focus_frames = 0;
    std::int64_t selected_out_of_view = 0;  ///< frames whose selected tile was not in view
    std::int64_t stray_focus = 0;           ///< frames with a focus frame on another tile
    std::int64_t tiles_seen = 0;
    std::int64_t tiles_covered = 0;
    std::int64_t stayed = 0;          ///< tiles that came into view and stayed 100 ms
    std::int64_t stayed_covered = 0;  ///< of those, the ones with their cover 100 ms after they came
    std::vector<double> intervals_ms;
};

/// Looks at every frame the window draws while it lives.
class FrameWatch {
public:
    FrameWatch(QQuickWindow& window, QQuickItem* list, const ui::UiState& state) : list_(list), state_(state) {
        clock_.start();
        connection_ = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [this] { look(); },
                                       Qt::DirectConnection);
    }
    FrameWatch(const FrameWatch&) = delete;
    FrameWatch& operator=(const FrameWatch&) = delete;
    ~FrameWatch() { QObject::disconnect(connection_); }

    const HoldFigures& figures() const { return figures_; }

private:
    struct Seen {
        double since = 0;
        bool judged = false;
    };

    void look() {
        const double now = static_cast<double>(clock_.nsecsElapsed()) / 1e6;
        if (figures_.frames > 0) figures_.intervals_ms.push_back(now - last_frame_);
        last_frame_ = now;
        const bool first = figures_.frames++ == 0;
        const std::vector<TileInFrame> shown = tiles_in_view(list_);
        const auto selected = static_cast<int>(state_.selection);
        bool focus_on_selected = false;
        bool selected_in_view = false;
        bool stray_focus = false;
        std::map<int, Seen> still;
        for (const TileInFrame& tile : shown) {
            ++figures_.tiles_seen;
            figures_.tiles_covered += tile.cover ? 1 : 0;
            if (tile.index == selected) {
                selected_in_view = true;
                focus_on_selected = tile.ring;
            }
            else stray_focus = stray_focus || tile.ring;
            Seen seen = seen_.contains(tile.index) ? seen_[tile.index] : Seen{first ? -1e9 : now, first};
            if (!seen.judged && now - seen.since >= STAY_MS) {
                seen.judged = true;
                ++figures_.stayed;
                figures_.stayed_covered += tile.cover ? 1 : 0;
            }
            still[tile.index] = seen;
        }
        // A tile that left the view starts again when it comes back.
        seen_ = std::move(still);
        figures_.focus_frames += focus_on_selected && !stray_focus ? 1 : 0;
        figures_.selected_out_of_view += selected_in_view ? 0 : 1;
        figures_.stray_focus += stray_focus ? 1 : 0;
    }

    QQuickItem* list_;
    const ui::UiState& state_;
    QElapsedTimer clock_;
    QMetaObject::Connection connection_;
    double last_frame_ = 0;
    std::map<int, Seen> seen_;
    HoldFigures figures_;
};

/// A controller whose right trigger is held: a thread that passes the controller state every 8 ms,
/// as the controller thread does, and posts its repeats to the UI thread the same way.
class HeldTrigger {
public:
    HeldTrigger()
        : thread_([this] {
              input::GamepadState pad(screens::post_controller_event, std::make_shared<input::SharedButtonMap>(),
                                      std::make_shared<std::atomic<bool>>(false));
              pad.pass(input::AxisMotion{input::PadAxis::RightTrigger, 32767}, true, input::GamepadClock::now());
              while (!stop_) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(8));
                  pad.pass(std::nullopt, true, input::GamepadClock::now());
              }
          }) {}
    HeldTrigger(const HeldTrigger&) = delete;
    HeldTrigger& operator=(const HeldTrigger&) = delete;
    ~HeldTrigger() {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

/// One started Velto in Play mode on the covered library, shared by the cases of this run.
class Running {
public:
    static Running* get(benchmark::State& state) { return SharedRun<Running>::get(state, start); }
    static void stop() { SharedRun<Running>::stop(); }

    ui::UiState& ui() { return app.state->state; }
    QQuickWindow& window() { return app.window->quick_window(); }
    bool settled() { return rows_in_view_loaded(ui()) && covers_in_view_loaded(ui()); }

    app::StartedApp app;

private:
    static std::unique_ptr<Running> start(benchmark::State& state) {
        auto folder = library_folder("covers", GAMES);
        if (!folder) return skip(state, folder.error()), nullptr;
        if (auto covered = give_every_game_a_cover(*folder, DISTINCT_COVERS); !covered) return skip(state, covered.error()), nullptr;
        app::StartOptions options;
        options.data_dir = *folder;
        options.play = true;
        auto started = app::start_app(options);
        if (!started) return skip(state, storage::DbError{SQLITE_ERROR, started.error()}), nullptr;
        auto running = std::make_unique<Running>(Running{std::move(*started)});
        running->window().resize(1920, 1080);
        running->app.window->show();
        ui::UiState& ui = running->ui();
        // With two or more people, Play mode asks who is playing once the household is read: passed
        // over, as a person would pick, so that the trigger moves through the grid.
        if (!run_until([&] { return running->settled() && !ui.profiles.empty(); }))
            return skip(state, storage::DbError{SQLITE_ERROR, "the library never showed"}), nullptr;
        ui::with_ui_state([](ui::UiState& s) {
            if (s.overlay.tag == ui::OverlayKind::Menu) screens::dispatch_input_action(s, input::Action::Back);
        });
        if (!run_until([&] { return running->settled(); }) || !next_frame(running->window()))
            return skip(state, storage::DbError{SQLITE_ERROR, "the library never showed"}), nullptr;
        return running;
    }
};

/// Runs the event loop for the hold's length, lets go, then runs it until the grid has settled.
bool hold_for(Running& running, int ms, const std::function<void()>& let_go) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    let_go();
    return run_until([&] { return running.settled(); });
}

void report(benchmark::State& state, const HoldFigures& figures, std::uint64_t moved_from, const ui::UiState& ui) {
    const auto share = [](std::int64_t part, std::int64_t whole) { return whole > 0 ? static_cast<double>(part) / static_cast<double>(whole) : 0.0; };
    // At a keyboard's repeat a tile may never stay 100 ms: then there is nothing to judge.
    if (figures.stayed > 0) state.counters["covered_100ms"] = share(figures.stayed_covered, figures.stayed);
    state.counters["stayed_tiles"] = static_cast<double>(figures.stayed);
    state.counters["focus_frames"] = share(figures.focus_frames, figures.frames);
    state.counters["selected_out_of_view"] = share(figures.selected_out_of_view, figures.frames);
    state.counters["stray_focus"] = share(figures.stray_focus, figures.frames);
    state.counters["covered_in_view"] = share(figures.tiles_covered, figures.tiles_seen);
    state.counters["frames"] = static_cast<double>(figures.frames);
    std::vector<double> intervals = figures.intervals_ms;
    std::ranges::sort(intervals);
    if (!intervals.empty()) {
        state.counters["p50_frame_ms"] = intervals[intervals.size() / 2];
        state.counters["p95_frame_ms"] = intervals[intervals.size() * 95 / 100];
    }
    state.counters["games_passed"] = static_cast<double>(ui.selection - std::min(ui.selection, moved_from));
}

void BM_HeldPageDownCovers(benchmark::State& state, bool controller) {
    Running* running = Running::get(state);
    if (running == nullptr) return;
    QQuickItem* list = running->app.window->find_item("gameGridList");
    if (list == nullptr) return skip(state, storage::DbError{SQLITE_ERROR, "the grid's list was not found"});
    for (auto _ : state) {
        const std::uint64_t from = running->ui().selection;
        std::optional<FrameWatch> watch;
        watch.emplace(running->window(), list, running->ui());
        bool settled = false;
        if (controller) {
            std::optional<HeldTrigger> trigger;
            trigger.emplace();
            settled = hold_for(*running, HOLD_MS, [&] { trigger.reset(); });
        } else {
            ui::MainWindowState& props = running->app.window->state();
            QTimer repeat;
            repeat.setInterval(KEY_REPEAT_MS);
            QObject::connect(&repeat, &QTimer::timeout, [&] { props.key_pressed(QStringLiteral("\uF72D")); });
            props.key_pressed(QStringLiteral("\uF72D"));
            QTimer::singleShot(KEY_DELAY_MS, &repeat, qOverload<>(&QTimer::start));
            settled = hold_for(*running, HOLD_MS, [&] { repeat.stop(); });
        }
        if (!settled) return skip(state, storage::DbError{SQLITE_ERROR, "the grid stopped loading"});
        const HoldFigures figures = watch->figures();
        watch.reset();
        if (running->ui().selection == from) return skip(state, storage::DbError{SQLITE_ERROR, "Page Down never moved the selection"});
        report(state, figures, from, running->ui());
    }
}

BENCHMARK_CAPTURE(BM_HeldPageDownCovers, controller, true)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_HeldPageDownCovers, keyboard, false)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

}  // namespace velto::bench

int main(int argc, char** argv) {
    velto::bench::choose_window_platform();
    QGuiApplication app(argc, argv);
    const int status = velto::bench::run_benchmarks(argc, argv);
    velto::bench::Running::stop();
    return status;
}
