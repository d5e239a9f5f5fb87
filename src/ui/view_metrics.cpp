// The main view's numbers, from the window's size, the mode, the art style and the grid's width.
#include "ui/view_metrics.hpp"

#include <algorithm>

namespace velto::ui {

namespace {

enum ArtStyle { Covers, Banners, JewelCase, DvdCase, HandheldCase, Cartridge, BigBox, Shelf };

// Play-mode tile width by art style.
double play_tile_width(int style) {
    switch (style) {
    case Banners: return 340;
    case JewelCase: return 270;
    case Cartridge: return 230;
    case BigBox: return 240;
    case Shelf: return 56;
    default: return 216;
    }
}

// Tile height over tile width by art style (every style but the shelf, whose height is fixed).
double tile_aspect(int style) {
    switch (style) {
    case Banners: return 215.0 / 460.0;
    case JewelCase: return 125.0 / 142.0;
    case DvdCase: return 190.0 / 135.0;
    case HandheldCase: return 170.0 / 105.0;
    case Cartridge: return 1.12;
    case BigBox: return 1.27;
    default: return 1.5;
    }
}

// The left edge of a card `card` wide centred in `outer`.
double centred(double outer, double card) { return (outer - card) * 0.5; }

}  // namespace

ViewMetrics view_metrics(const ViewMetricsInput& in) {
    const bool play = in.play;
    const int style = in.art_style;
    const double w = in.window_width;
    const double h = in.window_height;
    ViewMetrics m;

    m.tile_width = play ? play_tile_width(style) : std::max(in.grid_visible_width - 16, 100.0);
    m.tile_height = style == Shelf ? (play ? 300 : 210) : m.tile_width * tile_aspect(style);
    m.tile_spacing = style == Shelf ? 4 : (play ? 28 : 18);
    // Captions and their 44 px go together; with tiles only in Play mode neither ever applies.
    m.show_tile_captions = !play && style != Shelf;
    m.grid_row_height = play ? m.tile_height + 16 + (m.show_tile_captions ? 44 : 0) : 32;
    m.grid_padding = 8;
    m.table_width = std::max(in.grid_visible_width - 24 - 16, 400.0);
    for (std::size_t i = 0; i < m.column_widths.size(); ++i)
        m.column_widths[i] = m.table_width * TABLE_COLUMN_FRACTIONS[i];

    m.body_inset_x = play ? w * 0.05 : 0;
    m.body_inset_y = play ? h * 0.05 : 0;
    m.body_width = w - 2 * m.body_inset_x;
    m.body_height = h - 2 * m.body_inset_y;

    m.details_row_width = w * 0.8;
    m.menu_card_x = centred(w, std::min(w - 48, 640.0));
    m.menu_card_y = centred(h, std::min(h - 48, 700.0));
    m.cover_picker_card_x = centred(w, std::min(w - 48, 1200.0));
    m.found_card_x = centred(w, std::min(w - 48, 900.0));
    m.found_card_y = centred(h, std::min(h - 48, 720.0));
    return m;
}

}  // namespace velto::ui
