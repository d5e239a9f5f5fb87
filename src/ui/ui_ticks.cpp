// The clock and screensaver ticks: the state they read, the decisions of ticks.hpp, the timers.
#include "ui/ui_ticks.hpp"

#include "logging/logging.hpp"
#include "ui/text_formats.hpp"
#include "ui/ticks.hpp"
#include "ui/ui_state.hpp"

namespace velto::ui {

namespace {

constexpr auto TICK_PERIOD = std::chrono::seconds(5);

}  // namespace

void format_clock_text(UiState& state) {
    if (MainWindow* window = state.window.upgrade())
        window->state().set_clock_text(QString::fromStdString(local_clock_text(std::chrono::system_clock::now())));
}

void clock_tick() { with_ui_state(format_clock_text); }

void screensaver_check() {
    with_ui_state([](UiState& state) {
        MainWindow* window = state.window.upgrade();
        const ScreensaverInputs inputs{
            .saver_minutes = state.app_settings.saver_minutes,
            .screensaver_active = state.screensaver_active,
            .play_mode = state.play_mode,
            .menu_overlay_open = state.menu_overlay != 0,
            .launch_overlay_shown = window != nullptr && window->state().launch_overlay_on(),
            .input_active = state.input_active && state.input_active->load(),
            .last_input = state.last_input,
            .now = std::chrono::steady_clock::now(),
        };
        if (screensaver_due(inputs)) logging::target("velto::ui").debug("the screensaver is due");
    });
}

void start_screensaver_timer(UiState& state) { state.screensaver_timer->start(true, TICK_PERIOD, &screensaver_check); }

void start_clock(UiState& state) {
    format_clock_text(state);
    state.clock_timer->start(true, TICK_PERIOD, &clock_tick);
}

}  // namespace velto::ui
