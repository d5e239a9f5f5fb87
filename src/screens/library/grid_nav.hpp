// Moving the focus over the library: the grid selection by rows, pages, ends and letters, the Play
// home row above the grid, and the scroll that keeps the selected row in view (a jump, or a glide in
// 8 ms steps).
#pragma once

#include "input/actions.hpp"
#include "storage/query.hpp"

#include <cstdint>
#include <span>

namespace velto::ui {
struct UiState;
}

namespace velto::screens {

using input::Action;
using ui::UiState;

/// The grid cursor that a movement works on.
struct GridCursor {
    std::uint64_t count = 0;
    std::uint64_t columns = 1;       ///< at least 1
    std::uint64_t visible_rows = 1;  ///< one page
    std::uint64_t selection = 0;
};

/// Moves `cursor.selection` for one of the movement actions (Up to JumpNext); any other action, or an
/// empty list, moves nothing. Left and Right never wrap to another row; a move into the partly filled
/// last row without a tile in the column lands on the last game. True when the selection changed.
bool grid_nav_step(GridCursor& cursor, Action action, std::span<const storage::Initial> letters);

/// Whether the home row takes part: Play mode, recently played games, and no filter at all.
bool home_row_shown(const UiState& state);

/// Moves the focus onto, along or off the Play home row. True when the action was taken here; the
/// caller then leaves the grid alone.
bool home_row_step(UiState& state, Action action);

/// Scrolls the grid so that the selected row is in view: at once with reduced motion or for a
/// distance beyond three viewport heights, otherwise as a glide.
void scroll_selection_into_view(UiState& state);

/// Where one glide step of `dt_seconds` moves the grid from `from` towards `target`: it closes the
/// distance exponentially at a rate of 18 per second, at most 0.9 viewport heights per sixtieth of a
/// second, counts a stalled step as 50 ms at most, and snaps to the target within half a pixel.
double glide_step(double from, double target, double viewport_height, double dt_seconds);

/// One 8 ms tick of the glide; stops its timer on arrival.
void grid_scroll_animation_tick(UiState& state);

}  // namespace velto::screens
