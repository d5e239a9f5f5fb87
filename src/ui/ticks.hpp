// The decisions of the two 5-second UI ticks: whether the screensaver starts now, and the clock text.
// The timers and their callbacks live with the UI state; these functions take plain values so that
// each condition can be tried on its own.
//
// What each tick needs from the UI state:
// - screensaver check: `app_settings.saver_minutes`, `screensaver_active`, `play_mode`, whether a
//   menu overlay is open, `MainWindow.launch_overlay_on` (read through the weak window handle; when
//   it yields no window the overlay counts as not shown), the shared `input_active` flag (an atomic
//   load), `last_input` and the current steady-clock time. When `screensaver_due` says yes, the tick
//   sets `screensaver_active`, and starts the picture job with `data_dir / "library.db"` and a copy of
//   `data_dir`.
// - clock tick: only the current system time; it sets `MainWindow.clock_text` to
//   `local_clock_text(now)` (ui/text_formats.hpp) when the weak handle yields the window.
#pragma once

#include <chrono>
#include <cstdint>

namespace velto::ui {

/// The state of the UI that the screensaver check looks at, as plain values.
struct ScreensaverInputs {
    std::uint8_t saver_minutes = 0;  ///< idle minutes before it starts; 0 never starts it
    bool screensaver_active = false;
    bool play_mode = false;
    bool menu_overlay_open = false;
    bool launch_overlay_shown = false;
    bool input_active = false;  ///< the main window is the active window
    std::chrono::steady_clock::time_point last_input;
    std::chrono::steady_clock::time_point now;
};

/// Whole seconds from `last_input` to `now`; 0 when `last_input` lies in the future.
std::int64_t idle_seconds(std::chrono::steady_clock::time_point last_input, std::chrono::steady_clock::time_point now);

/// Whether the screensaver check starts the screensaver: it is switched on, not running already, the
/// window is in Play mode with no menu overlay and no launch overlay, the window is active, and the
/// idle time has reached `saver_minutes` × 60 seconds.
bool screensaver_due(const ScreensaverInputs& inputs);

}  // namespace velto::ui
