// How Play mode fits a small window: the tiles that shrink to the grid's height, the hero and home
// row that give way above them, and the top bar's cells that give way in turn. Plain functions.
#include "ui/view_metrics.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace velto::ui {
namespace {

TEST(PlayFit, TilesShrinkToFitUnderTheTopMarginAndTheShorterRowsAreCentred) {
    const struct {
        const char* name;
        int style;
        double visible_height;
        double scale;
    } cases[] = {
        {"a grid not laid out yet keeps full tiles", 0, 0, 1},
        {"a grid one full row high keeps full tiles", 0, 340, 1},
        {"1080 lines under the home row: the row's bottom margin gives way, not the tile", 0, 337, 1},
        {"the tile under the top margin fills the grid", 0, 332, 1},
        {"a pixel lower shrinks it", 0, 331, 323.0 / 324},
        {"a lower grid shrinks them to fit", 0, 170, 0.5},
        {"handheld cases fit the grid as well", 4, 8 + 216 * 170.0 / 105.0 * 0.75, 0.75},
        {"the shelf's fixed height shrinks too", 7, 158, 0.5},
        {"never below a quarter", 0, 20, 0.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ViewMetrics full = view_metrics({.play = true, .art_style = c.style, .grid_visible_width = 1000});
        const ViewMetrics m = view_metrics(
            {.play = true, .art_style = c.style, .grid_visible_width = 1000, .grid_visible_height = c.visible_height});
        EXPECT_NEAR(m.tile_scale, c.scale, 1e-9);
        EXPECT_NEAR(m.tile_width, full.tile_width * c.scale, 1e-9);
        EXPECT_NEAR(m.tile_height, full.tile_height * c.scale, 1e-9);
        EXPECT_NEAR(m.tile_spacing, full.tile_spacing * c.scale, 1e-9);
        EXPECT_NEAR(m.grid_row_height, m.tile_height + 16, 1e-9);
        // The tile fits under the row's top margin; the bottom margin may reach past the grid.
        if (c.scale > 0.25 && c.visible_height > 0) {
            EXPECT_LE(m.tile_height + 8, c.visible_height + 1e-9);
        }
        if (c.scale == 1) {
            EXPECT_EQ(m.grid_padding, 8);
            continue;
        }
        // The columns that fit, with the rest of the width split on both sides.
        const double columns = std::floor((1000 - 16 + m.tile_spacing) / (m.tile_width + m.tile_spacing));
        const double span = columns * m.tile_width + (columns - 1) * m.tile_spacing;
        EXPECT_NEAR(m.grid_padding, 8 + std::max(std::floor((1000 - 16 - span) / 2 - 0.5), 0.0), 1e-9);
        // Whole pixels, half a pixel short of the middle: less than 3 px are left over.
        EXPECT_LT(1000 - 2 * m.grid_padding - span, 3);
        // The program counts the same columns between the paddings as the rows hold.
        EXPECT_EQ(std::floor((1000 - 2 * m.grid_padding + m.tile_spacing) / (m.tile_width + m.tile_spacing)), columns);
    }
    // Seven shrunk columns fill a 1728 px grid but for a sliver, which rounding must not cost a column.
    const ViewMetrics wide = view_metrics({.play = true, .grid_visible_width = 1728, .grid_visible_height = 328});
    EXPECT_EQ(std::floor((1728 - 2 * wide.grid_padding + wide.tile_spacing) / (wide.tile_width + wide.tile_spacing)), 7);
    EXPECT_GT(wide.grid_padding, 8);
    // Manage mode's rows are table rows, whatever the height.
    const ViewMetrics table = view_metrics({.play = false, .grid_visible_width = 1000, .grid_visible_height = 20});
    EXPECT_EQ(table.tile_scale, 1);
    EXPECT_EQ(table.grid_row_height, 32);
    EXPECT_EQ(table.grid_padding, 8);
}

TEST(PlayFit, TheHeroAndTheHomeCardsGiveWayBelowTheGrid) {
    // Play mode's body is 90 % of the window's height; the home row is 42 px of heading and gaps
    // over 150 px of cards.
    const struct {
        const char* name;
        double window_height;
        bool home;
        int style;
        double hero, home_scale;
    } cases[] = {
        {"1080 lines with the home row keep every band", 1080, true, 0, 324, 1},
        {"1080 lines without it", 1080, false, 0, 324, 1},
        {"768 lines keep the hero's 30 %", 768, false, 0, 230.4, 1},
        {"720 lines with the home row: the hero gives way, to whole pixels", 720, true, 0, std::floor(528 - 192 - (0.6 * 324 + 16)), 1},
        {"the taller handheld rows take more of it", 720, true, 4, std::floor(528 - 192 - (0.6 * 216 * 170.0 / 105.0 + 16)), 1},
        {"420 lines without the home row: no room for the hero", 420, false, 0, 0, 1},
        {"420 lines with it: the cards and tiles shrink alike", 420, true, 0, 0, (258 - 42 - 16) / (150.0 + 324)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PlayBands bands = play_bands({.body_height = 0.9 * c.window_height,
                                            .home_height = c.home ? 192.0 : 0.0,
                                            .home_fixed_height = c.home ? 42.0 : 0.0,
                                            .art_style = c.style,
                                            .window_height = c.window_height});
        EXPECT_NEAR(bands.hero_height, c.hero, 1e-9);
        EXPECT_NEAR(bands.home_scale, c.home_scale, 1e-9);
        // What is left below the bands always holds a row of tiles at 40 % or more.
        const double home = c.home ? 42 + 150 * bands.home_scale : 0;
        const double grid = 0.9 * c.window_height - 120 - bands.hero_height - home;
        const ViewMetrics m = view_metrics({.play = true, .art_style = c.style, .grid_visible_width = 1000, .grid_visible_height = grid});
        EXPECT_GE(m.tile_scale, 0.4);
        EXPECT_LE(m.tile_height + 8, grid + 1e-9);
    }
}

TEST(PlayFit, SharedCapFillsFromTheNarrowest) {
    EXPECT_EQ(shared_cap({40, 60, 200}, 300, 24), 200);  // all fit
    EXPECT_EQ(shared_cap({40, 60, 200}, 200, 24), 100);  // the widest gives way
    EXPECT_EQ(shared_cap({40, 60, 200}, 90, 24), 30);    // all three at an even share
    EXPECT_EQ(shared_cap({40, 60, 200}, 30, 24), 24);    // never below the floor
    EXPECT_EQ(shared_cap({}, 30, 24), 30);
}

TEST(PlayFit, TopBarCellsGiveWayInTurn) {
    const std::vector<double> labels = {80, 90, 100, 45, 70, 70, 50};  // 505 of captions
    const double buttons = 505 + 7 * 20;
    // Play: title 95, chooser 200, search 160, clock 60, eleven cells and ten gaps.
    const double play_full = 95 + 200 + 160 + 60 + buttons + 100;
    // Play at 4 px of padding without search and clock: 800 of texts, 28 of padding, eight gaps.
    constexpr double least = 13.0 / 18.0;
    const struct {
        const char* name;
        bool play;
        double room;
        bool fits, show_search, show_clock, show_title;
        double search, padding, text_scale;
        bool capped;
    } cases[] = {
        {"room for all", true, play_full, true, true, true, true, 160, 20, 1, false},
        {"the empty search place narrows first", true, play_full - 100, false, true, true, true, 60, 20, 1, false},
        {"then leaves the row with its gap", true, play_full - 170, false, false, true, true, 0, 20, 1, false},
        {"then the clock leaves", true, play_full - 240, false, false, false, true, 0, 20, 1, false},
        {"then the buttons' padding narrows", true, play_full - 240 - 70, false, false, false, true, 0, 10, 1, false},
        {"then the texts shrink", true, 800, false, false, false, true, 0, 4, (800 - 108) / 800.0, false},
        {"down to Manage mode's sizes, and the name leaves", true, 650, false, false, false, false, 0, 4, least, false},
        {"then the captions share what is left", true, 500, false, false, false, false, 0, 4, least, true},
        {"Manage keeps its search field", false, 95 + 160 + buttons + 80 - 70, false, true, true, true, 160, 10, 1, false},
        {"then narrows it", false, 95 + 130 + 505 + 28 + 80, false, true, true, true, 130, 4, 1, false},
        {"down to 100 before the captions are cut", false, 700, false, true, true, true, 100, 4, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TopBarFit fit = fit_top_bar(
            {.room = c.room, .play = c.play, .title = 95, .chooser = c.play ? 200.0 : 0.0, .clock = c.play ? 60.0 : 0.0, .labels = labels});
        EXPECT_EQ(fit.fits, c.fits);
        EXPECT_EQ(fit.show_search, c.show_search);
        EXPECT_EQ(fit.show_clock, c.show_clock);
        EXPECT_EQ(fit.show_title, c.show_title);
        EXPECT_NEAR(fit.search, c.search, 1e-9);
        EXPECT_NEAR(fit.padding, c.padding, 1e-9);
        EXPECT_NEAR(fit.text_scale, c.text_scale, 1e-9);
        EXPECT_EQ(fit.label_cap > 0, c.capped);
        // Whatever gave way, the cells as shown fit the room.
        double used = 0;
        int cells = static_cast<int>(labels.size());
        if (fit.show_title) {
            used += 95 * fit.text_scale;
            ++cells;
        }
        if (c.play) {
            used += fit.chooser;
            ++cells;
        }
        if (fit.show_search) {
            used += fit.search;
            ++cells;
        }
        if (c.play && fit.show_clock) {
            used += 60;
            ++cells;
        }
        for (const double label : labels) {
            const double drawn = label * fit.text_scale;
            used += std::min(drawn, fit.label_cap > 0 ? fit.label_cap : drawn) + fit.padding;
        }
        EXPECT_LE(used + 10 * (cells - 1), c.room + 1e-9);
    }
}

}  // namespace
}  // namespace velto::ui
