// The scroll that keeps the grid's selected row in view: a jump, or a glide in 8 ms steps.
#pragma once

namespace velto::ui {

struct UiState;

/// Scrolls the grid so that the selected row is in view: at once with reduced motion or for a
/// distance beyond three viewport heights, otherwise as a glide. A move that repeats (a held key) or
/// comes while the glide of an earlier one is still under way shows the row at once and glides only
/// what is left, so a held key never leaves the selection behind the view.
void scroll_selection_into_view(UiState& state);

/// Where one glide step of `dt_seconds` moves the grid from `from` towards `target`: it closes the
/// distance exponentially at a rate of 18 per second, at most 0.9 viewport heights per sixtieth of a
/// second, counts a stalled step as 50 ms at most, and snaps to the target within half a pixel.
double glide_step(double from, double target, double viewport_height, double dt_seconds);

/// One 8 ms tick of the glide; stops its timer on arrival.
void grid_scroll_animation_tick(UiState& state);

}  // namespace velto::ui
