// The main view's numbers: the grid's tile and row sizes by mode and art style, the Manage table's
// width and column widths, the Play-mode body insets and the positions of the centred overlay cards.
// Pure arithmetic over the window's size, the mode, the art style and the grid's visible width.
#pragma once

#include <array>

namespace velto::ui {

/// What the metrics depend on. `art_style` outside 0 to 7 counts as covers.
struct ViewMetricsInput {
    bool play = false;
    int art_style = 0;
    double window_width = 0;
    double window_height = 0;
    double grid_visible_width = 0;
};

/// The Manage table's ten column widths, as fractions of the table width, in column order: the
/// table's cells and the header's titles take them in this order.
enum class TableColumn { Title, Platform, Year, Developer, Publisher, Store, Installed, PlayTime, LastPlayed, Favorite };
inline constexpr std::array<double, 10> TABLE_COLUMN_FRACTIONS = {0.25, 0.10, 0.06, 0.13, 0.13,
                                                                  0.07, 0.07, 0.08, 0.08, 0.03};

struct ViewMetrics {
    // The game grid.
    double tile_width = 0;
    double tile_height = 0;
    double tile_spacing = 0;
    double grid_row_height = 0;
    double grid_padding = 0;
    bool show_tile_captions = false;
    double table_width = 0;
    std::array<double, 10> column_widths{};
    // The body: Play mode keeps 5 % of the window free on every side.
    double body_inset_x = 0;
    double body_inset_y = 0;
    double body_width = 0;
    double body_height = 0;
    // The overlay cards, centred in the window and never clamped.
    double details_row_width = 0;
    double menu_card_x = 0;
    double menu_card_y = 0;
    double cover_picker_card_x = 0;
    double found_card_x = 0;
    double found_card_y = 0;
};

ViewMetrics view_metrics(const ViewMetricsInput& in);

}  // namespace velto::ui
