// Play or Install from the window, the launch overlay, and the end of a start.
#include "screens/launch/launch.hpp"

#include "logging/logging.hpp"
#include "screens/launch/launch_jobs.hpp"
#include "screens/screen_entries.hpp"
#include "ui/text_formats.hpp"
#include "ui/ui_state.hpp"
#include "ui/window_helpers.hpp"

#include <chrono>

namespace velto::screens {

namespace {

using ui::OverlayKind;

// A start that only opens a link, with neither a program nor a watched folder, has no session
// whose end would reach finish_launch, so this limit is what bounds its overlay.
constexpr auto LAUNCH_OVERLAY_TIME = std::chrono::seconds(30);

// Compares the game as well as the kind, so a details screen open on another game does not count.
bool details_show(const UiState& state, std::int64_t game) {
    return state.overlay == OverlayKind{OverlayKind::Details, game};
}

}  // namespace

// The details screen wins whether or not Play mode is on. Past that, any open overlay means no
// game, which play_start_prepared relies on to drop a start that has gone stale.
std::optional<std::int64_t> game_to_start(const UiState& state) {
    if (state.overlay.tag == OverlayKind::Details) return state.overlay.payload;
    if (!state.play_mode || state.overlay.tag != OverlayKind::None) return std::nullopt;
    if (state.home_focus) {
        // Also covers an empty home row, where index 0 is already out of range.
        if (state.home_focus_index >= state.recent_games.size()) return std::nullopt;
        return state.recent_games[state.home_focus_index].id;
    }
    const auto& ids = state.query_result.ids;
    // The selection is held against both counts, as they can differ: with a game_count of 10 and 8
    // ids, selection 8 gives no game instead of reading past the ids.
    if (!ids || state.selection >= state.game_count || state.selection >= ids->size()) return std::nullopt;
    return (*ids)[state.selection];
}

// From the details screen the action is already in the state, so the start happens within this
// call; with no action the press does nothing. From Play mode this only queues a read, and
// start_game is reached later through play_start_prepared.
void start_or_install_game(UiState& state) {
    if (state.overlay.tag != OverlayKind::Details) {
        // In Play mode the focused game's copies are read first; the start follows from there.
        if (auto game = game_to_start(state)) prepare_play_start(state, *game);
        return;
    }
    if (!state.launch_action) return;
    std::string title;
    if (ui::MainWindow* window = state.window.upgrade()) title = window->state().details_title().toStdString();
    start_game(state, {state.launch_action, state.overlay.payload, std::move(title), state.watch_folder},
               StartedFrom::Details);
}

void start_game(UiState& state, const launch::StartRequest& request, StartedFrom from) {
    if (!state.open_link || !state.run_program) {
        logging::target("velto::ui").error("games cannot be started: the launch functions were never set");
        return;
    }
    // The session flags are filled in on a copy just before the decision, so they tell how things
    // stand now and not when the request was built.
    launch::StartRequest checked = request;
    if (request.details_game && state.play_sessions) {
        checked.session_running = state.play_sessions->running(*request.details_game);
        checked.session_waiting = state.play_sessions->waiting(*request.details_game);
    }
    const auto outcome = launch::start_or_install_game(checked, state.open_link);
    if (!outcome) return;
    const std::int64_t game = outcome->game;
    // Zero minutes notes that the game was played without adding to its play time.
    if (outcome->record_start) record_play_session(state.data_dir, game, 0);
    // The overlay must go up before the program is run: if the session cannot be started,
    // start_program_session calls finish_launch at once, and that has to find the overlay there to
    // hide it. The other way round it would stay up after a failed start.
    if (outcome->overlay_title) show_launch_overlay(state, *outcome->overlay_title);
    if (outcome->program) start_program_session(state, game, *outcome->program, from);
    if (outcome->watch_folder) start_session_watch(state, game, *outcome->watch_folder, from);
    if (outcome->status) show_start_text(state, game, from, *outcome->status);
}

// The timer's callback holds no reference to this state but asks with_ui_state for it when it
// fires. Without a window neither the overlay nor the timer starts.
void show_launch_overlay(UiState& state, std::string_view title) {
    ui::MainWindow* window = state.window.upgrade();
    if (!window) return;
    window->state().set_launch_text(QString::fromStdString(launch::launch_overlay_text(title)));
    window->state().set_launch_overlay_on(true);
    if (state.launch_overlay_timer)
        state.launch_overlay_timer->start(false, LAUNCH_OVERLAY_TIME, [] { ui::with_ui_state(ui::launch_overlay_timeout); });
}

// Stopping the timer first keeps an old timeout from acting on the overlay of a later start. A
// missing window skips only what needs it; the refresh after a recording still runs.
void finish_launch(UiState& state, std::int64_t game, const launch::SessionEnd& end, StartedFrom from) {
    if (state.launch_overlay_timer) state.launch_overlay_timer->stop();
    ui::MainWindow* window = state.window.upgrade();
    if (window) window->state().set_launch_overlay_on(false);

    const launch::FinishOutcome outcome = launch::finish_launch(end, details_show(state, game) || from == StartedFrom::Play);
    if (outcome.status) show_start_text(state, game, from, *outcome.status);
    if (outcome.recorded) play_session_recorded(state, game);
    if (outcome.raise_window && window) ui::bring_window_to_front(*window);
    // Shown last, so the greeting follows any status text and comes after the refresh has been
    // requested.
    if (outcome.welcome_minutes) {
        const auto played = ui::format_play_time(static_cast<std::int64_t>(*outcome.welcome_minutes));
        show_start_text(state, game, from, launch::welcome_back_text(played));
    }
}

// The details check comes first, so a start from Play mode whose game has since been opened there
// gets its text on that screen. A start from the details screen that has since closed or changed
// game loses its text.
void show_start_text(UiState& state, std::int64_t game, StartedFrom from, std::string text) {
    if (details_show(state, game)) return ui::show_details_status(state, std::move(text));
    if (from == StartedFrom::Play) show_status_message(state, std::move(text));
}

}  // namespace velto::screens
