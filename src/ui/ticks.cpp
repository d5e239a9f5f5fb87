// The screensaver check's decision.
#include "ui/ticks.hpp"

namespace velto::ui {

std::int64_t idle_seconds(std::chrono::steady_clock::time_point last_input, std::chrono::steady_clock::time_point now) {
    if (now <= last_input) return 0;
    return std::chrono::duration_cast<std::chrono::seconds>(now - last_input).count();
}

bool screensaver_due(const ScreensaverInputs& inputs) {
    // Zero minutes must be refused here: the threshold below would be 0, which even an idle time
    // of 0 reaches.
    if (inputs.saver_minutes == 0 || inputs.screensaver_active || !inputs.play_mode || inputs.menu_overlay_open ||
        inputs.launch_overlay_shown || !inputs.input_active)
        return false;
    // Part seconds are cut off: with 5 minutes set, 299.9 s idle counts as 299, short of 300.
    return idle_seconds(inputs.last_input, inputs.now) >= std::int64_t{inputs.saver_minutes} * 60;
}

}  // namespace velto::ui
