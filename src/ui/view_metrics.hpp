// The main view's numbers: the grid's tile and row sizes by mode and art style, the Manage table's
// width and column widths, the Play-mode body insets and the positions of the centred overlay cards.
// Pure arithmetic over the window's size, the mode, the art style and the grid's visible size. Where the
// window is too low for the Play bands and a full row of tiles, the tiles and the bands give way.
#pragma once

#include <array>
#include <vector>

namespace velto::ui {

/// What the metrics depend on. `art_style` outside 0 to 7 counts as covers.
struct ViewMetricsInput {
    bool play = false;
    int art_style = 0;
    double window_width = 0;
    double window_height = 0;
    double grid_visible_width = 0;
    /// 0 while the grid has not been laid out: the tiles then keep their full size.
    double grid_visible_height = 0;
    /// The narrowest each Manage table column shows its heading and its kind of text in, in column
    /// order; 0 where nothing is known.
    std::array<double, 10> column_least{};
};

/// The Manage table's ten column widths, as fractions of the table width, in column order: the
/// table's cells and the header's titles take them in this order.
enum class TableColumn { Title, Platform, Year, Developer, Publisher, Store, Installed, PlayTime, LastPlayed, Favorite };
/// The table is never narrower than this.
inline constexpr double MIN_TABLE_WIDTH = 400;
inline constexpr std::array<double, 10> TABLE_COLUMN_FRACTIONS = {0.25, 0.10, 0.06, 0.13, 0.13,
                                                                  0.07, 0.07, 0.08, 0.08, 0.03};

struct TableColumns {
    std::array<double, 10> widths{};
    /// What they add up to: the width asked for, or more.
    double table_width = 0;
};

/// The column widths of a table `table_width` wide: each column its fraction of it while every one
/// of them has its least width that way. Otherwise the columns that would be narrower than their
/// least get it, and the others share what is left by their fractions, each keeping its own least;
/// where the least widths together are more than the table, the columns are the least widths and the
/// table is wider.
TableColumns fit_table_columns(double table_width, const std::array<double, 10>& least);

struct ViewMetrics {
    // The game grid.
    double tile_width = 0;
    double tile_height = 0;
    double tile_spacing = 0;
    double grid_row_height = 0;
    /// The x of a row's first tile: 8, and more while shrunk tiles leave the row short of the width,
    /// which centres the rows.
    double grid_padding = 0;
    /// The share of their full size that Play tiles have: 1 unless a tile under its row's top margin
    /// would not fit the grid's height.
    double tile_scale = 1;
    bool show_tile_captions = false;
    /// At least the grid's width less its margins and 400 px, and wider where the columns' least
    /// widths need more.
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

/// How Play mode shares the body's height between the hero band, the home row and the grid.
struct PlayBandsInput {
    double body_height = 0;
    /// The home row's full height; 0 while it is not shown.
    double home_height = 0;
    /// The home row's heading and gaps, which keep their size when the cards shrink.
    double home_fixed_height = 0;
    int art_style = 0;
    double window_height = 0;
};

struct PlayBands {
    /// 0 when the band is left out.
    double hero_height = 0;
    /// The share of their full size that the home cards have.
    double home_scale = 1;
};

/// The hero keeps its 30 % of the window and the home row its height while the grid below them still
/// has room for a row of tiles at 60 % of their size; the grid's own tiles shrink first (see
/// `view_metrics`). Lower windows take the difference from the hero, which is left out once it has no
/// room for the game's title and facts, then from the home cards and the tiles alike.
PlayBands play_bands(const PlayBandsInput& in);

/// What the top bar holds, measured: the natural widths of its texts, 0 for a cell that is absent.
struct TopBarInput {
    double room = 0;  ///< the bar's width less its padding
    bool play = false;
    double title = 0;
    double chooser = 0;
    double clock = 0;
    std::vector<double> labels;  ///< the toolbar buttons' captions
};

/// How the top bar fits a narrow window. Where its cells fit as they are, `fits` holds and the bar
/// keeps its own layout. Otherwise, in this order until they fit: the empty place of the search field
/// in Play mode narrows and leaves the row, the clock leaves the row, the buttons' padding narrows to
/// 4 px; then in Play mode the texts shrink, down to Manage mode's sizes, and the product's name leaves
/// the row; in Manage mode the search field narrows to 100 px; and last the platform chooser and the
/// longest captions share what is left, ending in an ellipsis. The widths in and out are those at the
/// texts' own sizes, times `text_scale` where the fit shrinks them.
struct TopBarFit {
    bool fits = true;
    double search = 160;
    bool show_search = true;
    bool show_clock = true;
    bool show_title = true;
    double padding = 20;
    /// The share of their own sizes that the title, the chooser and the captions are drawn at.
    double text_scale = 1;
    /// The widest a caption is shown; a wider one is cut to this and ends in an ellipsis.
    double label_cap = 0;
    double chooser = 0;
};

TopBarFit fit_top_bar(const TopBarInput& in);

/// The largest cap under which `widths`, each cut to the cap, sum to at most `room`; at least `floor`.
double shared_cap(const std::vector<double>& widths, double room, double floor);

}  // namespace velto::ui
