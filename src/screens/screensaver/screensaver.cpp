// The screensaver's idle check, its slideshow steps and its end.
#include "screens/screensaver/screensaver.hpp"

#include "screens/screensaver/screensaver_jobs.hpp"
#include "ui/ticks.hpp"
#include "ui/ui_state.hpp"

namespace velto::screens {

namespace {

// A repeating check asks whether the screensaver is due, sets screensaver_active and starts the
// job that lists pictures. That job's answer enters through screensaver_start, which stores the
// list, shows the overlay and starts a second timer that steps through it. The flag is set before
// anything is visible, so it also covers the wait for the job, and a result that finds it cleared
// is dropped.
constexpr auto CHECK_PERIOD = std::chrono::seconds(5);

}  // namespace

void start_screensaver_timer(UiState& state) { state.screensaver_timer->start(true, CHECK_PERIOD, &screensaver_check); }

void screensaver_check() {
    ui::with_ui_state([](UiState& state) {
        ui::MainWindow* window = state.window.upgrade();
        const ui::ScreensaverInputs inputs{
            .saver_minutes = state.app_settings.saver_minutes,
            .screensaver_active = state.screensaver_active,
            .play_mode = state.play_mode,
            .menu_overlay_open = state.overlay.tag != ui::OverlayKind::None,
            .launch_overlay_shown = window != nullptr && window->state().launch_overlay_on(),
            .input_active = state.input_active && state.input_active->load(),
            .last_input = state.last_input,
            .now = std::chrono::steady_clock::now(),
        };
        if (!ui::screensaver_due(inputs)) return;
        state.screensaver_active = true;
        start_screensaver_pictures_job(state);
    });
}

// False means there was nothing to end, so the caller can go on with its own action. Clearing the
// flag also stops a list or picture job still under way from showing its result.
bool end_screensaver(UiState& state) {
    if (!state.screensaver_active) return false;
    state.screensaver_pictures.clear();
    state.screensaver_step = 0;
    state.screensaver_active = false;
    if (state.screensaver_picture_timer) state.screensaver_picture_timer->stop();
    if (ui::MainWindow* window = state.window.upgrade()) window->state().set_screensaver_on(false);
    return true;
}

void screensaver_start(UiState& state, std::vector<std::filesystem::path> pictures) {
    if (!state.screensaver_active) return;  // an input came while the job ran
    if (pictures.empty()) {
        // Nothing to show: the next attempt waits for another full idle period.
        state.screensaver_active = false;
        state.last_input = std::chrono::steady_clock::now();
        return;
    }
    state.screensaver_pictures = std::move(pictures);
    state.screensaver_step = 0;
    if (ui::MainWindow* window = state.window.upgrade()) window->state().set_screensaver_on(true);
    // The first picture is requested here so that it need not wait for the timer's first tick.
    screensaver_next_picture(state);
    state.screensaver_picture_timer->start(true, SCREENSAVER_PICTURE_TIME, &screensaver_picture_tick);
}

void screensaver_next_picture(UiState& state) {
    if (!state.screensaver_active || state.screensaver_pictures.empty()) return;
    // The step only grows and the remainder wraps it: with 3 pictures, steps 0 to 4 give 0, 1, 2,
    // 0, 1. The empty check above keeps the divisor from being zero.
    const std::size_t index = state.screensaver_step % state.screensaver_pictures.size();
    // Advanced before the decode is known to work, so an unreadable picture is passed over at the
    // next tick.
    ++state.screensaver_step;
    start_screensaver_picture_job(state.screensaver_pictures[index]);
}

void screensaver_picture_tick() { ui::with_ui_state(screensaver_next_picture); }

}  // namespace velto::screens
