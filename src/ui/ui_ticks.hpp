// The clock's 5-second tick over the UI state (the screensaver's idle check is in screens/screensaver).
#pragma once

namespace velto::ui {

struct UiState;

/// Sets `MainWindow.clock_text` to the local time, for example "9:05 PM".
void format_clock_text(UiState& state);

/// The clock timer's tick.
void clock_tick();

/// Fills the clock at once, then starts its repeating 5-second timer.
void start_clock(UiState& state);

}  // namespace velto::ui
