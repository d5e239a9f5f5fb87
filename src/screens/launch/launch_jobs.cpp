// The jobs and threads a start leaves running, and their continuations.
#include "screens/launch/launch_jobs.hpp"

#include "logging/logging.hpp"
#include "media/image_decode.hpp"
#include "screens/details/details.hpp"
#include "screens/home/recent_games.hpp"
#include "screens/library/library_view.hpp"
#include "screens/screen_entries.hpp"
#include "storage/library.hpp"
#include "ui/jobs.hpp"
#include "ui/ui_state.hpp"
#include "ui/visible_range.hpp"

#include <fmt/format.h>

namespace velto::screens {

namespace {

using ui::OverlayKind;

// A picture that is missing or cannot be decoded leaves its part of the overlay out.
template <class Decode>
std::optional<QImage> overlay_picture(Decode decode, const std::filesystem::path& data_dir,
                                      const std::optional<std::string>& relative) {
    // Stored picture paths are relative to the data folder. The decoder is a template parameter so
    // that the RGB and RGBA functions share this code.
    if (!relative) return std::nullopt;
    if (auto decoded = decode(data_dir / *relative)) return decoded->to_image();
    return std::nullopt;
}

// Fills the details screen's own picture properties, which the launch overlay uses for a game
// started without that screen.
void show_overlay_pictures(UiState& state, const PlayStart& start) {
    ui::MainWindow* window = state.window.upgrade();
    if (!window) return;
    ui::MainWindowState& props = window->state();
    // Both flags go down before the images change and come up only for pictures that exist, so no
    // flag is ever on over an empty image. The empty QImage replaces whatever an earlier game
    // left.
    props.set_details_has_backdrop(false);
    props.set_details_has_logo(false);
    props.set_details_backdrop_image(start.background.value_or(QImage()));
    props.set_details_logo_image(start.logo.value_or(QImage()));
    props.set_details_has_backdrop(start.background.has_value());
    props.set_details_has_logo(start.logo.has_value());
}

}  // namespace

// Works from plain values and its own read-only connection, never from the UiState, because it
// runs as a job away from the UI thread.
PreparedStart prepare_play_start_job(const std::filesystem::path& data_dir, std::int64_t game,
                                     const std::map<std::uint32_t, std::filesystem::path>& steam_folders) {
    auto conn = storage::open_library_read_only(data_dir / storage::LIBRARY_FILE_NAME);
    // A failed open is turned into a failed details result, so the one check below handles both
    // errors with the same log line and message.
    auto details = conn ? storage::load_game_details(*conn, game) : storage::Result<storage::GameDetails>(std::unexpected(conn.error()));
    if (!details) {
        logging::target("velto::ui").warn("couldn't read game {} to start it: {}", game, details.error().message);
        return std::unexpected(fmt::format("Velto couldn't read this game from the library: {}", details.error().message));
    }
    PlayStart start;
    start.title = details->title;
    // Having no action is not an error at this point; the empty value travels on to
    // play_start_prepared, which tells the player.
    start.action = launch::launch_action_for_target(details->launch_targets);
    start.watch_folder = launch::watch_folder_for_targets(details->launch_targets, steam_folders);
    // The logo is decoded with its alpha channel so that it can lie over the background, which
    // needs none.
    start.background = overlay_picture(media::decode_image_file_rgb, data_dir, details->background);
    start.logo = overlay_picture(media::decode_image_file_rgba, data_dir, details->logo);
    return start;
}

// The job captures copies of the data folder and the install folders, as it may still run after
// this call has returned and the state has changed. The continuation borrows the state afresh.
void prepare_play_start(UiState& state, std::int64_t game) {
    ui::start_job([data_dir = state.data_dir, game, steam_folders = state.installed_folders] {
        return prepare_play_start_job(data_dir, game, steam_folders);
    }, [game](PreparedStart prepared) {
        ui::with_ui_state([&](UiState& borrowed) { play_start_prepared(borrowed, game, std::move(prepared)); });
    });
}

// The focus check comes before the error check, so a read that failed for a game no longer focused
// shows no message either. Leaving Play mode drops the start too, since game_to_start then returns
// no game, which compares unequal to any id.
void play_start_prepared(UiState& state, std::int64_t game, PreparedStart prepared) {
    // A press is for the game it was made on: once the focus has moved on, or an overlay took the
    // input, the start is dropped.
    if (state.overlay.tag != OverlayKind::None || game_to_start(state) != game) return;
    if (!prepared) return show_status_message(state, std::move(prepared.error()));
    if (!prepared->action) return show_status_message(state, "Velto doesn't know how to start this game yet.");
    // The pictures are set before start_game, which may put the overlay up within the call; later
    // they would appear over an earlier game's art.
    show_overlay_pictures(state, *prepared);
    start_game(state, {prepared->action, game, prepared->title, prepared->watch_folder}, StartedFrom::Play);
}

namespace {

// The callback carries only the game and the origin, no reference to the UiState, because a
// session can last for hours. It posts to the UI thread, where launch_finished looks the state up
// again.
launch::PlaySessions::Done session_done(std::int64_t game, StartedFrom from) {
    return [game, from](launch::SessionEnd end) {
        ui::post_to_ui([game, from, end = std::move(end)] { launch_finished(game, end, from); });
    };
}

}  // namespace

void start_program_session(UiState& state, std::int64_t game, std::filesystem::path program, StartedFrom from) {
    if (!state.play_sessions) return;
    auto started = state.play_sessions->run(game, std::move(program), state.run_program, state.library_path(),
                                            session_done(game, from));
    // A failed run is passed on as a session end holding an error, so the overlay start_game has
    // just shown is hidden and the message takes the usual route.
    if (!started) finish_launch(state, game, std::unexpected(fmt::format("Couldn't start it: {}", started.error())), from);
}

// Unlike a failed program run, a failed watch does not call finish_launch: the start itself was
// handled before this, and only the measuring is lost.
void start_session_watch(UiState& state, std::int64_t game, std::filesystem::path folder, StartedFrom from) {
    // A failure is logged there; an overlay already shown goes by its own timer.
    if (state.play_sessions)
        (void)state.play_sessions->watch(game, std::move(folder), state.library_path(), session_done(game, from));
}

void launch_finished(std::int64_t game, const launch::SessionEnd& end, StartedFrom from) {
    ui::with_ui_state([&](UiState& state) { finish_launch(state, game, end, from); });
}

// Called by start_game with 0 minutes to note a start. The write happens on a job, and only a
// successful one goes on to the refresh, since otherwise the library has nothing new to show.
void record_play_session(const std::filesystem::path& data_dir, std::int64_t game, std::uint32_t minutes) {
    // The time is taken now, when the start or the end happened, not when the job gets to run.
    const std::int64_t when = launch::unix_seconds_now();
    ui::start_job([library = data_dir / storage::LIBRARY_FILE_NAME, when, minutes, game] {
        return launch::record_play_session_job(library, when, minutes, game);
    }, [game](bool recorded) {
        if (recorded) ui::with_ui_state([game](UiState& state) { play_session_recorded(state, game); });
    });
}

// Reached both from a recorded start and from finish_launch after a measured session, so one start
// can refresh the views twice.
void play_session_recorded(UiState& state, std::int64_t game) {
    load_recent_games(state);
    // Without a grid model the other views are still refreshed. The visible range is updated after
    // the reset, so that it works on the emptied model and not on pages read before the recording.
    if (state.grid_model) {
        ui::grid_model::grid_model_reset(*state.grid_model, false);
        ui::update_visible_range(state, true);
    }
    request_library_query(state);
    request_details_refill(state, game);
}

}  // namespace velto::screens
