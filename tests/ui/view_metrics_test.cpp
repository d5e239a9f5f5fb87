// The main view's numbers and spoken texts, and the details description's scroll clamp: plain
// functions, no window.
#include "ui/main_view.hpp"
#include "ui/view_metrics.hpp"
#include "ui/view_texts.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>

namespace velto::ui {
namespace {

// In Play a row is its tile plus 16, as in 324 + 16 = 340 for covers. In Manage the row stays at
// 32 whatever the tile's height. There the tile takes the visible width less the padding of 8 on
// both sides, 1000 - 16 = 984, and is 1.5 times as high, 1476. A visible width of 60 would leave
// 44, so the least width of 100 applies.
TEST(ViewMetrics, GridByModeAndStyle) {
    const struct {
        const char* name;
        bool play;
        int style;
        double visible_width;
        double tile_width, tile_height, spacing, row_height;
    } cases[] = {
        {"Play covers", true, 0, 1000, 216, 324, 28, 340},
        {"Play banners", true, 1, 1000, 340, 340 * 215.0 / 460.0, 28, 340 * 215.0 / 460.0 + 16},
        {"Play jewel case", true, 2, 1000, 270, 270 * 125.0 / 142.0, 28, 270 * 125.0 / 142.0 + 16},
        {"Play DVD case", true, 3, 1000, 216, 304, 28, 320},
        {"Play handheld case", true, 4, 1000, 216, 216 * 170.0 / 105.0, 28, 216 * 170.0 / 105.0 + 16},
        {"Play cartridge", true, 5, 1000, 230, 257.6, 28, 273.6},
        {"Play big box", true, 6, 1000, 240, 304.8, 28, 320.8},
        {"Play shelf", true, 7, 1000, 56, 300, 4, 316},
        {"Play style out of range counts as covers", true, 9, 1000, 216, 324, 28, 340},
        {"Play negative style counts as covers", true, -1, 1000, 216, 324, 28, 340},
        {"Manage narrow grid", false, 0, 60, 100, 150, 18, 32},
        {"Manage wide grid", false, 0, 1000, 984, 1476, 18, 32},
        {"Manage shelf", false, 7, 60, 100, 210, 4, 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Inputs that are not named keep their defaults, so the column widths play no part in
        // these cases.
        const ViewMetrics m = view_metrics({.play = c.play, .art_style = c.style, .window_width = 1280,
                                            .window_height = 720, .grid_visible_width = c.visible_width});
        EXPECT_DOUBLE_EQ(m.tile_width, c.tile_width);
        EXPECT_NEAR(m.tile_height, c.tile_height, 1e-9);
        EXPECT_DOUBLE_EQ(m.tile_spacing, c.spacing);
        EXPECT_NEAR(m.grid_row_height, c.row_height, 1e-9);
        EXPECT_DOUBLE_EQ(m.grid_padding, 8);
        // Captions only where their 44 px would never apply: the two stay together.
        EXPECT_EQ(m.show_tile_captions, !c.play && c.style != 7);
    }
}

// The table is 40 narrower than the visible width but at least 400: 441 gives 401, while 440 and
// everything below it give 400.
TEST(ViewMetrics, TableWidthAndColumns) {
    const std::pair<double, double> cases[] = {{60, 400}, {300, 400}, {440, 400}, {441, 401}, {1000, 960}};
    for (const auto& [visible, table] : cases) {
        SCOPED_TRACE(visible);
        const ViewMetrics m = view_metrics({.grid_visible_width = visible});
        EXPECT_DOUBLE_EQ(m.table_width, table);
        // The columns must fill the table with no gap or overhang. The sum gets a tolerance
        // because adding ten fractions of a width can round.
        EXPECT_NEAR(std::accumulate(m.column_widths.begin(), m.column_widths.end(), 0.0), table, 1e-9);
        EXPECT_DOUBLE_EQ(m.column_widths[size_t(TableColumn::Title)], table * 0.25);
        EXPECT_DOUBLE_EQ(m.column_widths[size_t(TableColumn::Favorite)], table * 0.03);
    }
}

// Columns narrower than their least widths get them; the others share what is left by their
// fractions and never go below theirs; where all the least widths are more than the table, the
// table is their sum. Where every share fits, the shares are the widths, exactly.
TEST(ViewMetrics, TableColumnsKeepTheirLeastWidths) {
    using Widths = std::array<double, 10>;
    const auto sum = [](const Widths& w) { return std::accumulate(w.begin(), w.end(), 0.0); };
    // One least width per column, in column order. A 0 sets no limit, so that column can shrink
    // with its share.
    const Widths short_texts = {0, 0, 53, 0, 0, 51, 68, 86, 101, 14};
    const struct {
        const char* name;
        double table;
        Widths least;
        double table_width;
    } cases[] = {
        {"nothing known", 400, {}, 400},
        {"every share fits", 1350, short_texts, 1350},
        {"some shares too narrow", 710, short_texts, 710},
        {"the least widths push another below its own", 600, {150, 0, 53, 0, 0, 51, 68, 86, 101, 14}, 600},
        {"more than the table", 400, {100, 40, 53, 52, 52, 51, 68, 86, 101, 14}, 617},
    };
    // In the 600 px case the title's plain share, 0.25 × 600 = 150, just meets its least width.
    // Once five short columns have taken 359, the 241 left would give it only 241 × 0.25 / 0.64,
    // about 94, so it must be held at 150 too. In the last case the least widths add up to 617,
    // which replaces the 400 asked for.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TableColumns fitted = fit_table_columns(c.table, c.least);
        EXPECT_DOUBLE_EQ(fitted.table_width, c.table_width);
        EXPECT_NEAR(sum(fitted.widths), c.table_width, 1e-9);
        bool all_shares = true;
        // Worked out from the inputs alone, so the result being tested cannot decide which rule it
        // is held to.
        for (std::size_t i = 0; i < 10; ++i) all_shares = all_shares && c.table * TABLE_COLUMN_FRACTIONS[i] >= c.least[i];
        // The columns that are not at their least keep the proportions of their fractions.
        std::optional<double> scale;
        for (std::size_t i = 0; i < 10; ++i) {
            SCOPED_TRACE(i);
            EXPECT_GE(fitted.widths[i], c.least[i] - 1e-9);
            if (all_shares) {
                // Compared exactly: where nothing is too narrow, the width must be the plain
                // product, with no rescaling that could change its last digits.
                EXPECT_EQ(fitted.widths[i], c.table * TABLE_COLUMN_FRACTIONS[i]);
            } else if (fitted.widths[i] > c.least[i] + 1e-9) {
                // The first column above its least width sets the scale, and the later ones must
                // match it. Where every column sits at its least, as in the 617 case, no scale is
                // ever taken.
                if (!scale) scale = fitted.widths[i] / TABLE_COLUMN_FRACTIONS[i];
                EXPECT_NEAR(fitted.widths[i], *scale * TABLE_COLUMN_FRACTIONS[i], 1e-9);
            }
        }
    }
    // At 710 px the short texts but the star take their least widths, and the others share the rest:
    // the title 0.25 of the 0.64 that they have.
    const TableColumns at_710 = fit_table_columns(710, short_texts);
    // 710 - 359 leaves 351, of which the title gets about 137.1 instead of its plain share of
    // 177.5.
    EXPECT_NEAR(at_710.widths[size_t(TableColumn::Title)], (710 - 359) * 0.25 / 0.64, 1e-9);
    EXPECT_EQ(at_710.widths[size_t(TableColumn::LastPlayed)], 101);
    // The view's metrics take the least widths they are given.
    const ViewMetrics narrow = view_metrics({.grid_visible_width = 300, .column_least = {100, 40, 53, 52, 52, 51, 68, 86, 101, 14}});
    // A visible width of 300 would give the least table of 400, but the least column widths need
    // 617, and they win.
    EXPECT_DOUBLE_EQ(narrow.table_width, 617);
    EXPECT_EQ(narrow.column_widths[size_t(TableColumn::Year)], 53);
}

// Play insets the body by 5% on each side, 96 and 54 at 1920x1080; Manage uses the whole window.
// The cards are centred in the window, not in the body, so both modes give the same positions. The
// menu card is at most 640 wide, (1920 - 640) / 2 = 640, and keeps 24 clear on each side: at 660
// it shrinks to 612 and starts at 24. At 40 its width would be -8, and (40 + 8) / 2 is again 24.
TEST(ViewMetrics, BodyAndCards) {
    const struct {
        const char* name;
        bool play;
        double w, h;
        double inset_x, inset_y, body_w, body_h;
        double menu_x, menu_y, cover_x, found_x, found_y;
    } cases[] = {
        {"Play 1920x1080", true, 1920, 1080, 96, 54, 1728, 972, 640, 190, 360, 510, 180},
        {"Manage 1920x1080", false, 1920, 1080, 0, 0, 1920, 1080, 640, 190, 360, 510, 180},
        {"Manage 1280x800", false, 1280, 800, 0, 0, 1280, 800, 320, 50, 40, 190, 40},
        {"Manage 660x480", false, 660, 480, 0, 0, 660, 480, 24, 24, 24, 24, 24},
        // Narrower than the margins: the card width turns negative and the card moves right of centre.
        {"Manage 40x40", false, 40, 40, 0, 0, 40, 40, 24, 24, 24, 24, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ViewMetrics m = view_metrics({.play = c.play, .window_width = c.w, .window_height = c.h});
        EXPECT_DOUBLE_EQ(m.body_inset_x, c.inset_x);
        EXPECT_DOUBLE_EQ(m.body_inset_y, c.inset_y);
        EXPECT_DOUBLE_EQ(m.body_width, c.body_w);
        EXPECT_DOUBLE_EQ(m.body_height, c.body_h);
        // Taken from the window's width, not the body's, so the inset in Play does not narrow it.
        EXPECT_DOUBLE_EQ(m.details_row_width, c.w * 0.8);
        EXPECT_DOUBLE_EQ(m.menu_card_x, c.menu_x);
        EXPECT_DOUBLE_EQ(m.menu_card_y, c.menu_y);
        EXPECT_DOUBLE_EQ(m.cover_picker_card_x, c.cover_x);
        EXPECT_DOUBLE_EQ(m.found_card_x, c.found_x);
        EXPECT_DOUBLE_EQ(m.found_card_y, c.found_y);
    }
}

// Offsets run from 0 at the top down to area - content, and a positive amount scrolls down by
// being subtracted: -580 - 60 = -640 stops at 400 - 1000 = -600. Content shorter than its area
// would make that limit positive, 400 - 300 = 100, so the result has to stay at 0.
TEST(DetailsScroll, ClampedToTheContent) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        double offset, amount, area, content, expected;
    } cases[] = {
        {"content shorter than its area", 0, 400, 400, 300, 0},
        {"up at the top", 0, -60, 400, 1000, 0},
        {"down onto the end", -580, 60, 400, 1000, -600},
        {"page down at the end", -600, 400, 400, 1000, -600},
        {"page up", -600, -400, 400, 1000, -200},
        {"page up onto the top", -200, -400, 400, 1000, 0},
        {"not a number in the sizes pins the top", -100, 60, nan, 1000, 0},
        {"not a number in the amount", -100, nan, 400, 1000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Not a number is equal to nothing, itself included, so this comparison also fails if one
        // gets through to the result.
        EXPECT_EQ(scrolled_offset(c.offset, c.amount, c.area, c.content), c.expected);
    }
}

TEST(ViewTexts, MenuAndFound) {
    const QList<MenuRow> menu = {{QStringLiteral("Sort"), QStringLiteral("Title"), false},
                                 {QStringLiteral("Hide"), {}, false}};
    // The index counts from a start shared with other items, and first is where the menu rows
    // begin: 6 with first 5 is row 1, "Hide". One before the first row and one past the last both
    // give an empty text. A row without a value is read without the colon.
    const struct {
        int index, first;
        const char* expected;
    } menu_cases[] = {{5, 5, "Sort: Title"}, {6, 5, "Hide"}, {4, 5, ""}, {7, 5, ""}, {0, 0, "Sort: Title"}};
    for (const auto& c : menu_cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(menu_description(menu, c.index, c.first), QString::fromUtf8(c.expected));
    }

    const QList<FoundProgram> found = {{QStringLiteral("/g/a"), QStringLiteral("Alpha"), true},
                                       {QStringLiteral("/g/b"), QStringLiteral("Beta"), false}};
    const struct {
        // Here count is the index just past the last program, 10 + 2 = 12, not the number of
        // programs. From there on the button's text is read, so a count of 0 gives it even at
        // index 0. An index before first finds no program and leaves the name empty.
        int index, first, count;
        const char* expected;
    } found_cases[] = {
        {10, 10, 12, "Alpha, ticked"}, {11, 10, 12, "Beta, not ticked"},
        {12, 10, 12, "Add 2 games"},   {13, 10, 12, "Add 2 games"},
        {9, 10, 12, ", not ticked"},   {0, 0, 0, "Add 2 games"},
    };
    for (const auto& c : found_cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(found_description(found, c.index, c.first, c.count, QStringLiteral("Add 2 games")), QString::fromUtf8(c.expected));
    }
}

TEST(ViewTexts, KeyboardCoverDetailsAndHomeRow) {
    const QList<KeyboardKey> keys = {{QStringLiteral("Q"), 0, 0, 1}, {QStringLiteral("Done"), 1, 0, 2}};
    // An empty title falls back to "Search" and an empty entry is read as "empty", so neither
    // leaves a hole in the sentence.
    EXPECT_EQ(keyboard_description({}, {}, keys, 0),
              QStringLiteral("Search: empty. Key Q. A types, B deletes, X adds a space, Y finishes."));
    EXPECT_EQ(keyboard_description(QStringLiteral("Name the collection"), QStringLiteral("RPGs"), keys, 1),
              QStringLiteral("Name the collection: RPGs. Key Done. A types, B deletes, X adds a space, Y finishes."));
    // Index 2 is one past the two keys: the label stays empty and the rest is still read.
    EXPECT_EQ(keyboard_description({}, QStringLiteral("po"), keys, 2),
              QStringLiteral("Search: po. Key . A types, B deletes, X adds a space, Y finishes."));

    // The index counts from 0 and the spoken number from 1. With no covers at all, only the
    // message is read, without a "Cover 1 of 0".
    EXPECT_EQ(cover_picker_description(5, 1, QStringLiteral("Pick one")), QStringLiteral("Cover 2 of 5. Pick one"));
    EXPECT_EQ(cover_picker_description(5, 1, {}), QStringLiteral("Cover 2 of 5. "));
    EXPECT_EQ(cover_picker_description(0, 0, QStringLiteral("Looking for covers…")), QStringLiteral("Looking for covers…"));

    const QList<TextRow> actions = {{QStringLiteral("Play")}, {QStringLiteral("Screenshots")}};
    EXPECT_EQ(details_description(actions, 1, QStringLiteral("Saved.")),
              QStringLiteral("Screenshots button. Left and right choose, Enter or A presses. Saved."));
    // With no actions, index 0 is already out of range, and the button's name is left empty.
    EXPECT_EQ(details_description({}, 0, {}), QStringLiteral(" button. Left and right choose, Enter or A presses. "));

    GameTile card;
    card.accessible_label = QStringLiteral("Hades, PC · 2020, installed");
    const QList<GameTile> recent(5, card);
    EXPECT_EQ(home_row_announcement(recent, 0), QStringLiteral("Continue playing, Hades, PC · 2020, installed, 1 of 5"));
    // No selection, an index equal to the count and an empty row must all announce nothing.
    // QString() equals any empty string, so a null and an empty result both pass.
    EXPECT_EQ(home_row_announcement(recent, -1), QString());
    EXPECT_EQ(home_row_announcement(recent, 5), QString());
    EXPECT_EQ(home_row_announcement({}, 0), QString());
}

}  // namespace
}  // namespace velto::ui
