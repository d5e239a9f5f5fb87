// The trailer timer, the trailer start and its frames on the window.
#include "screens/trailers/trailers.hpp"

#include "logging/logging.hpp"
#include "screens/library/play_hero.hpp"
#include "steam/web.hpp"
#include "ui/ui_proxy.hpp"
#include "ui/ui_state.hpp"

namespace velto::screens {

// Links the selected game to a trailer on the window by way of a timer, a worker thread and the UI
// event loop. The timer's tick hands the thread a generation number, and each frame carries one
// back to be compared on the UI thread. Lookup takes the first usable Steam copy, so one whose key
// does not parse is passed over and the search goes on.
std::optional<std::uint32_t> steam_app_id(std::span<const storage::LaunchTarget> targets) {
    for (const storage::LaunchTarget& target : targets) {
        if (target.source != "Steam") continue;
        if (auto id = steam::parse_decimal_u32(target.source_key)) return id;
    }
    return std::nullopt;
}

void schedule_trailer(UiState& state, std::int64_t game_id, std::span<const storage::LaunchTarget> targets) {
    stop_trailer(state);
    if (!state.play_mode || !state.app_settings.trailers || state.reduced_motion || media::trailers_disabled()) return;
    const std::optional<std::uint32_t> app_id = steam_app_id(targets);
    if (!app_id || !state.trailer_timer) return;
    // The callback holds only the two ids and borrows the state afresh, because the state
    // reference and the span belong to this call.
    state.trailer_timer->start(false, TRAILER_DELAY, [game_id, app = *app_id] {
        ui::with_ui_state([&](UiState& borrowed) { start_trailer(borrowed, game_id, app); });
    });
}

void start_trailer(UiState& state, std::int64_t game_id, std::uint32_t app_id) {
    if (!state.hero_has_game || state.hero_game_id != game_id) return;  // the selection moved on
    if (state.overlay.tag != ui::OverlayKind::None || !state.play_mode || !state.trailer_generation) return;
    // fetch_add returns the old value, so a counter at 4 becomes 5 and this run is 5; queued
    // frames marked 4 then fail the test in trailer_frame_ready.
    const std::uint64_t generation = state.trailer_generation->fetch_add(1) + 1;
    auto started = media::start_trailer_thread(
        media::TrailerJob{state.data_dir, state.trailer_generation, generation, app_id}, &post_trailer_frame);
    if (!started) logging::target("velto::ui::trailers").warn("couldn't start the trailer: {}", started.error());
}

void post_trailer_frame(media::TrailerFrame&& frame) {
    if (!ui::ui_proxy_ready()) return;
    // The lambda is mutable so that the frame can be moved out of it.
    ui::post_to_ui([frame = std::move(frame)]() mutable {
        ui::with_ui_state([&](UiState& state) { trailer_frame_ready(state, std::move(frame)); });
    });
}

void trailer_frame_ready(UiState& state, media::TrailerFrame frame) {
    if (!state.trailer_generation || frame.generation != state.trailer_generation->load()) return;
    ui::MainWindow* window = state.window.upgrade();
    if (!window) return;
    window->state().set_trailer_frame(std::move(frame.image));
    window->state().set_trailer_playing(true);
}

}  // namespace velto::screens
