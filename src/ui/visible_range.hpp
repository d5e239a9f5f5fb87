// Which grid rows are on screen, and what they still need: pages from the database thread, covers
// from the image workers, in order of need; plus the grid's columns and scroll limits from the
// window's geometry.
#pragma once

#include <cstdint>

namespace velto::ui {

struct UiState;

/// Rows asked for behind and ahead of the visible ones, by scroll direction.
struct RowMargin {
    std::int64_t behind = 1;
    std::int64_t ahead = 3;
};
RowMargin row_margin(bool scroll_forward);

/// From the scroll position to page and cover requests, row-model pruning and the ready line.
/// Without `force`, an update whose visible rows did not move stops after the comparison.
void update_visible_range(UiState& state, bool force);

/// From the window's geometry to columns, visible rows and scroll limits; then the selection into
/// view and a forced update.
void relayout_grid(UiState& state);

/// The window's grid-geometry callback: relays the grid out with the state borrowed.
void grid_geometry_changed();

}  // namespace velto::ui
