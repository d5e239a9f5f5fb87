// Moving the focus over the library: the grid selection by rows, pages, ends and letters, and the Play
// home row above the grid. The scroll that then keeps the selected row in view is ui/grid_scroll.hpp.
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

}  // namespace velto::screens
