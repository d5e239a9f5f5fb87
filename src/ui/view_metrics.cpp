// The main view's numbers, from the window's size, the mode, the art style and the grid's width.
#include "ui/view_metrics.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>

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

// Play tiles shrink to fit a full row in the grid's height, but never below this share of their size.
constexpr double TILE_SCALE_FLOOR = 0.25;
// The grid keeps room for a row of tiles at this share of their size before the bands above give way.
constexpr double GRID_SCALE_KEPT = 0.6;
// A tile stands 8 px down its row and leaves 8 px below it.
constexpr double ROW_MARGINS = 16;
constexpr double ROW_TOP_MARGIN = 8;
constexpr double PLAY_TOP_BAR_HEIGHT = 72;
constexpr double PLAY_HINT_BAR_HEIGHT = 48;
constexpr double HERO_SHARE = 0.3;
// The hero's 44 px title, the 19 px facts line under it and the gaps: less than this shows neither.
constexpr double HERO_MIN_HEIGHT = 100;

// The Play tile's full height by art style.
double play_tile_height(int style) { return style == Shelf ? 300 : play_tile_width(style) * tile_aspect(style); }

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
    // A row of full-size tiles that does not fit the grid's height gives up its bottom margin first (a
    // row taller than the view shows its top); a grid too low for the tile under the top margin shrinks
    // the tiles, spacing and all, and the shorter rows are centred in the grid's width.
    if (play && in.grid_visible_height > 0) {
        const double room = in.grid_visible_height - ROW_TOP_MARGIN - (m.show_tile_captions ? 44 : 0);
        m.tile_scale = std::clamp(room / m.tile_height, TILE_SCALE_FLOOR, 1.0);
        if (m.tile_scale < 1) {
            m.tile_width *= m.tile_scale;
            m.tile_height *= m.tile_scale;
            m.tile_spacing *= m.tile_scale;
            m.grid_row_height = m.tile_height + ROW_MARGINS + (m.show_tile_captions ? 44 : 0);
            const double width = in.grid_visible_width - 2 * m.grid_padding;
            const double columns = std::max(std::floor((width + m.tile_spacing) / (m.tile_width + m.tile_spacing)), 1.0);
            const double span = columns * m.tile_width + (columns - 1) * m.tile_spacing;
            // Whole pixels, and half a pixel short of the middle, so that the program's own count of
            // the columns that fit between the paddings never falls one short by rounding.
            m.grid_padding += std::max(std::floor((width - span) * 0.5 - 0.5), 0.0);
        }
    }
    const TableColumns table = fit_table_columns(std::max(in.grid_visible_width - 24 - 16, MIN_TABLE_WIDTH), in.column_least);
    m.table_width = table.table_width;
    m.column_widths = table.widths;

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

TableColumns fit_table_columns(double table_width, const std::array<double, 10>& least) {
    TableColumns fitted{.table_width = table_width};
    std::array<double, 10>& widths = fitted.widths;
    for (std::size_t i = 0; i < widths.size(); ++i) widths[i] = table_width * TABLE_COLUMN_FRACTIONS[i];
    std::array<bool, 10> held{};
    for (std::size_t i = 0; i < widths.size(); ++i) held[i] = widths[i] < least[i];
    if (std::ranges::none_of(held, std::identity{})) return fitted;
    // The columns held at their least leave the rest to the others, which may push more of them
    // below theirs: at most one round a column.
    for (bool more = true; more;) {
        double rest = table_width;
        double shares = 0;
        for (std::size_t i = 0; i < widths.size(); ++i) {
            if (held[i]) rest -= least[i];
            else shares += TABLE_COLUMN_FRACTIONS[i];
        }
        const double scale = shares > 0 ? std::max(rest, 0.0) / shares : 0;
        more = false;
        for (std::size_t i = 0; i < widths.size(); ++i) {
            if (held[i]) {
                widths[i] = least[i];
                continue;
            }
            widths[i] = TABLE_COLUMN_FRACTIONS[i] * scale;
            if (widths[i] < least[i]) held[i] = more = true;
        }
    }
    fitted.table_width = std::max(table_width, std::accumulate(widths.begin(), widths.end(), 0.0));
    return fitted;
}

PlayBands play_bands(const PlayBandsInput& in) {
    const double room = in.body_height - PLAY_TOP_BAR_HEIGHT - PLAY_HINT_BAR_HEIGHT;
    const double tile = play_tile_height(in.art_style);
    const double kept_row = GRID_SCALE_KEPT * tile + ROW_MARGINS;
    // A shortened hero keeps whole pixels, as the column's layout would place it.
    const double full_hero = in.window_height * HERO_SHARE;
    const double hero = std::min(full_hero, std::floor(room - in.home_height - kept_row));
    if (hero >= HERO_MIN_HEIGHT) return {.hero_height = hero, .home_scale = 1};
    const double cards = in.home_height - in.home_fixed_height;
    if (in.home_height <= 0 || cards <= 0 || room - in.home_height >= kept_row) return {.hero_height = 0, .home_scale = 1};
    // The cards and the tiles shrink alike until both fit.
    const double scale = (room - in.home_fixed_height - ROW_MARGINS) / (cards + tile);
    return {.hero_height = 0, .home_scale = std::clamp(scale, TILE_SCALE_FLOOR, 1.0)};
}

double shared_cap(const std::vector<double>& widths, double room, double floor) {
    std::vector<double> sorted = widths;
    std::sort(sorted.begin(), sorted.end());
    // Fill from the narrowest: each width that fits below an even share of what is left keeps it.
    double left = room;
    std::size_t n = sorted.size();
    for (const double width : sorted) {
        const double share = left / static_cast<double>(n);
        if (width > share) return std::max(share, floor);
        left -= width;
        --n;
    }
    return std::max(sorted.empty() ? room : sorted.back(), floor);
}

TopBarFit fit_top_bar(const TopBarInput& in) {
    constexpr double SPACING = 10;
    constexpr double SEARCH_WIDTH = 160;
    constexpr double LEAST_SEARCH = 100;
    constexpr double BUTTON_PADDING = 20;
    constexpr double LEAST_PADDING = 4;
    // Play mode's texts shrink no further than Manage mode's: 13 px captions for its 18.
    constexpr double LEAST_TEXT_SCALE = 13.0 / 18.0;
    // An ellipsis and a letter or two: a caption is never cut shorter.
    constexpr double LEAST_CAPTION = 24;
    constexpr double LEAST_CHOOSER = 96;
    TopBarFit fit;
    const auto n = static_cast<double>(in.labels.size());
    double labels = 0;
    for (const double label : in.labels) labels += label;
    // What the row takes with the texts at `fit.text_scale`, and how much of that they are.
    const auto texts = [&] { return fit.text_scale * ((fit.show_title ? in.title : 0) + (in.play ? in.chooser : 0) + labels); };
    const auto need = [&] {
        const double cells = n + (fit.show_title ? 1 : 0) + (fit.show_search ? 1 : 0) + (in.play ? 1 : 0) +
                             (fit.show_clock && in.clock > 0 ? 1 : 0);
        return texts() + (fit.show_search ? fit.search : 0) + (fit.show_clock ? in.clock : 0) + n * fit.padding +
               SPACING * (cells - 1);
    };
    fit.chooser = in.chooser;
    if (need() <= in.room) return fit;
    fit.fits = false;
    if (in.play) {
        fit.search = std::max(std::floor(SEARCH_WIDTH - (need() - in.room)), 0.0);
        if (fit.search < 1) fit.show_search = false;
        if (need() <= in.room) return fit;
    }
    if (in.clock > 0) {
        fit.show_clock = false;
        if (need() <= in.room) return fit;
    }
    fit.padding = std::max(BUTTON_PADDING - (need() - in.room) / std::max(n, 1.0), LEAST_PADDING);
    if (need() <= in.room) return fit;
    if (in.play) {
        const double full = texts();
        fit.text_scale = std::max((in.room - (need() - full)) / full, LEAST_TEXT_SCALE);
        fit.chooser = in.chooser * fit.text_scale;
        if (need() <= in.room) return fit;
        fit.show_title = false;
        if (need() <= in.room) return fit;
    } else {
        fit.search = std::max(std::floor(SEARCH_WIDTH - (need() - in.room)), LEAST_SEARCH);
        if (need() <= in.room) return fit;
    }
    // The chooser counts as one more caption among the buttons', but keeps a wider least width.
    std::vector<double> widths;
    for (const double label : in.labels) widths.push_back(label * fit.text_scale);
    if (in.play) widths.push_back(fit.chooser);
    const double room = in.room - (need() - texts() + (fit.show_title ? in.title * fit.text_scale : 0));
    fit.label_cap = shared_cap(widths, room, LEAST_CAPTION);
    if (in.play && fit.label_cap < std::min(fit.chooser, LEAST_CHOOSER)) {
        fit.chooser = std::min(fit.chooser, LEAST_CHOOSER);
        widths.pop_back();
        fit.label_cap = shared_cap(widths, room - fit.chooser, LEAST_CAPTION);
    } else if (in.play) {
        fit.chooser = std::min(fit.chooser, fit.label_cap);
    }
    return fit;
}

}  // namespace velto::ui
