// The two 5-second UI ticks (the clock and the screensaver check) over the UI state.
#pragma once

namespace velto::ui {

struct UiState;

/// Sets `MainWindow.clock_text` to the local time, for example "9:05 PM".
void format_clock_text(UiState& state);

/// The clock timer's tick.
void clock_tick();

/// The screensaver timer's tick: decides whether the screensaver is due now. The slideshow of game
/// pictures that it starts is not part of the program yet, so a due screensaver starts nothing.
void screensaver_check();

/// Starts the repeating 5-second screensaver check.
void start_screensaver_timer(UiState& state);
/// Fills the clock at once, then starts its repeating 5-second timer.
void start_clock(UiState& state);

}  // namespace velto::ui
