// The pure decisions of the library screen: grid movement, the glide step, the view's texts, the
// sort and Show steps, typing and the remap swap.
#include "screens/controller_events.hpp"
#include "screens/handlers.hpp"
#include "screens/library/grid_nav.hpp"
#include "screens/library/library_view.hpp"
#include "ui/grid_scroll.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace velto::screens {
namespace {

using input::Action;
using storage::Initial;
using ui::glide_step;

// Checks functions that take plain values and return or update plain values, so no window, library
// or controller is needed. Grid movement works on a cursor holding the number of games, the
// columns, the rows in a page and the selected game; the step changes the selection and tells
// whether it moved. The other tests cover scrolling over time, the texts around the grid, stepping
// through sort orders and filters, sorting typed keys into kinds, and swapping two controller
// buttons. Most use tables of cases, with a trace that names the failing one.
TEST(GridNavStep, MovesInTenGamesInRowsOfFour) {
    struct Case {
        const char* name;
        std::uint64_t from;
        Action action;
        bool changed;
        std::uint64_t to;
    };
    // The rows hold 0 to 3, 4 to 7, and 8 and 9. Down from 7 would be 11, past the end, so it
    // lands on 9. Page down from 4 aims at row 3, is held to row 2 and keeps column 0, giving 8.
    // Page up from 9 is held to row 0 and keeps column 1, giving 1.
    const Case cases[] = {
        {"down into the short last row keeps the column where it can", 5, Action::Down, true, 9},
        {"down from a column the last row lacks lands on the last game", 7, Action::Down, true, 9},
        {"down on the last game", 9, Action::Down, false, 9},
        {"up in the top row", 2, Action::Up, false, 2},
        {"up keeps the column", 9, Action::Up, true, 5},
        {"left at the first column does not wrap", 4, Action::Left, false, 4},
        {"left", 5, Action::Left, true, 4},
        {"right at the last column does not wrap", 3, Action::Right, false, 3},
        {"right on the last game", 9, Action::Right, false, 9},
        {"right", 8, Action::Right, true, 9},
        {"first", 6, Action::First, true, 0},
        {"first on the first", 0, Action::First, false, 0},
        {"last", 1, Action::Last, true, 9},
        {"page down with two rows a page", 1, Action::PageDown, true, 9},
        {"page down from the middle row clamps to the last row", 4, Action::PageDown, true, 8},
        {"page up clamps to the top row", 9, Action::PageUp, true, 1},
        {"not a movement", 3, Action::Confirm, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridCursor cursor{10, 4, 2, c.from};
        // The return value and the selection are checked together: a step that reports no change
        // must also leave the selection alone.
        EXPECT_EQ(grid_nav_step(cursor, c.action, {}), c.changed);
        EXPECT_EQ(cursor.selection, c.to);
    }
}

TEST(GridNavStep, PagesKeepTheColumnOrEndOnTheLastGame) {
    GridCursor cursor{30, 4, 3, 2};  // rows 0 to 7, the last holding 28 and 29
    EXPECT_TRUE(grid_nav_step(cursor, Action::PageDown, {}));
    EXPECT_EQ(cursor.selection, 14u);  // row 3, column 2
    EXPECT_TRUE(grid_nav_step(cursor, Action::PageDown, {}));
    EXPECT_EQ(cursor.selection, 26u);  // row 6
    EXPECT_TRUE(grid_nav_step(cursor, Action::PageDown, {}));
    // Three rows on from row 6 is past the end, so the step is held to row 7. Column 2 there would
    // be game 30, which doesn't exist, so the last game is taken.
    EXPECT_EQ(cursor.selection, 29u);  // row 7 has no column 2
}

TEST(GridNavStep, AnEmptyListMovesNothing) {
    // The letter list is deliberately not empty: its entry points at game 0, which an empty grid
    // doesn't have, so the jumps must check the number of games too.
    const std::vector<Initial> letters{{U'A', 0}};
    for (std::uint8_t code = 0; code <= static_cast<std::uint8_t>(Action::JumpNext); ++code) {
        GridCursor cursor{0, 4, 2, 0};
        EXPECT_FALSE(grid_nav_step(cursor, static_cast<Action>(code), letters)) << int(code);
        EXPECT_EQ(cursor.selection, 0u);
    }
}

TEST(GridNavStep, LetterJumps) {
    // With a sort other than by title a letter can start several runs: the jumps follow the runs.
    const std::vector<Initial> letters{{U'A', 0}, {U'B', 5}, {U'C', 9}, {U'B', 12}};
    struct Case {
        std::uint64_t from;
        Action action;
        bool changed;
        std::uint64_t to;
    };
    // Previous goes to the start of the current run first: 7 lies in the run from 5 and goes to 5,
    // and only from 5 itself does it reach 0. From 13 it stops at 12, the second B run, and not at
    // the first.
    const Case cases[] = {
        {7, Action::JumpPrevious, true, 5},  {5, Action::JumpPrevious, true, 0}, {0, Action::JumpPrevious, false, 0},
        {7, Action::JumpNext, true, 9},      {9, Action::JumpNext, true, 12},    {12, Action::JumpNext, false, 12},
        {13, Action::JumpPrevious, true, 12}, {12, Action::JumpPrevious, true, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.action) << " from " << c.from);
        GridCursor cursor{14, 4, 2, c.from};
        EXPECT_EQ(grid_nav_step(cursor, c.action, letters), c.changed);
        EXPECT_EQ(cursor.selection, c.to);
    }
    GridCursor cursor{14, 4, 2, 7};
    // Without letters there is nowhere to jump, even though the grid has games.
    EXPECT_FALSE(grid_nav_step(cursor, Action::JumpNext, {}));
    EXPECT_FALSE(grid_nav_step(cursor, Action::JumpPrevious, {}));
}

TEST(GlideStep, ClosesTheDistanceAndCapsStalls) {
    // 8 ms at a rate of 18 per second: 1 - e^-0.144, about 13 % of what is left.
    const double fraction = 1 - std::exp(-18 * 0.008);
    // The arguments are the position, the target, the viewport height and the seconds passed.
    EXPECT_NEAR(glide_step(0, 300, 600, 0.008), 300 * fraction, 1e-9);
    EXPECT_NEAR(fraction, 0.134, 0.001);
    EXPECT_NEAR(glide_step(300, 0, 600, 0.008), 300 - 300 * fraction, 1e-9);
    // A 200 ms stall counts as 50 ms.
    EXPECT_DOUBLE_EQ(glide_step(0, 300, 600, 0.2), glide_step(0, 300, 600, 0.05));
    // Never more than 0.9 viewports per sixtieth of a second.
    EXPECT_NEAR(glide_step(0, 100000, 100, 0.05), 100 * 0.9 * 0.05 * 60, 1e-9);
    // Within half a pixel it snaps.
    EXPECT_EQ(glide_step(299.6, 300, 600, 0.008), 300);

    double y = 0;
    int steps = 0;
    // Each step covers only a share of what is left, so it is the snap that ends the glide. From
    // 300 pixels that takes about 45 steps; the limit of 1000 keeps a broken snap from looping for
    // ever.
    while (y != 300 && steps < 1000) {
        y = glide_step(y, 300, 600, 0.008);
        ++steps;
    }
    EXPECT_EQ(y, 300);
    EXPECT_LT(steps, 60);
}

TEST(LibraryViewTexts, CountsFooterAndNotices) {
    // The selection counts from 0 and the text from 1, so 4 reads as "5". With no games the text
    // gives the count alone, not "1 of 0".
    EXPECT_EQ(count_text(4, 1234), "5 of 1,234");
    EXPECT_EQ(count_text(0, 0), "0 games");
    EXPECT_EQ(footer_text(true, "5 of 1,234"), "5 of 1,234");
    const std::string manage = footer_text(false, "0 games");
    EXPECT_EQ(manage.rfind("0 games  ·  Arrows: move · Enter: edit", 0), 0u) << manage;
    EXPECT_NE(manage.find("· Ctrl+S: save ·"), std::string::npos);

    EXPECT_EQ(empty_notice(false, 0, true).title, "");
    EXPECT_EQ(empty_notice(true, 3, false).title, "");
    // The count is 0 both here and below; the last argument, whether the filter is the default
    // one, decides between an empty library and a search that found nothing.
    const EmptyNotice empty = empty_notice(true, 0, true);
    EXPECT_EQ(empty.title, "Your library is empty");
    EXPECT_EQ(empty.hint, "Press Enter to import your Steam games, or add them any time in Settings > Steam.");
    const EmptyNotice none = empty_notice(true, 0, false);
    EXPECT_EQ(none.title, "No games match");
    EXPECT_EQ(none.hint, "Try a different search, or clear the filter.");
}

TEST(LibraryViewTexts, DefaultFilterMeansNoNarrowingAtAll) {
    EXPECT_TRUE(is_default_filter({}));
    storage::LibraryQuery rule;
    rule.rules.never_played = true;
    storage::LibraryQuery store;
    store.source_id = 2;
    storage::LibraryQuery search;
    // Even a single blank counts as a search here, so it is not the default filter.
    search.search = " ";
    for (const auto& query : {rule, store, search}) EXPECT_FALSE(is_default_filter(query));
}

TEST(SortOrders, ColumnClicksAndMarks) {
    // Title twice, Year twice, Play time, then an unknown column.
    std::uint64_t sort = 4;
    std::vector<std::uint64_t> seen;
    for (int column : {0, 0, 1, 1, 2, 2, 3, 7}) {
        sort = sort_after_column_click(column, sort);
        seen.push_back(sort);
    }
    // A second click on Title or Year turns the order round (0 to 1, 2 to 3). Column 2 has one
    // order, so it stays at 5. Column 3 gives 4, and the unknown column 7 leaves that 4 as it was.
    EXPECT_EQ(seen, (std::vector<std::uint64_t>{0, 1, 2, 3, 5, 5, 4, 4}));
    // Some orders belong to no column and report -1, so a caller must check before using it as an
    // index.
    EXPECT_EQ(sort_info(6).column, -1);
    EXPECT_EQ(sort_info(6).arrow, "▼");
    EXPECT_EQ(sort_info(7).name, "Recently added");
    EXPECT_EQ(sort_info(3).arrow, "▲");
}

TEST(ShowFilter, StepsRoundTheStores) {
    // Four fixed entries, 0 to 3, come before the stores, so two stores take 4 and 5. Stepping
    // wraps at both ends, and with no stores 3 is the last entry.
    EXPECT_EQ(step_show_index(0, 2, false), 5u);  // back from "All games" to the second store
    EXPECT_EQ(step_show_index(5, 2, true), 0u);
    EXPECT_EQ(step_show_index(3, 0, true), 0u);
    // Having rules at all makes the difference, not what they say: an empty rule set still gets
    // the star, and no rule set gets the dot.
    EXPECT_EQ(chooser_labels(std::vector<storage::NamedId>{{1, "PC"}},
                             std::vector<storage::Collection>{{4, "Co-op", std::nullopt}, {5, "Short", storage::Rules{}}}),
              (std::vector<std::string>{"All platforms", "PC", "• Co-op", "✦ Short"}));
}

TEST(Typing, KeysAndCharacters) {
    struct Case {
        std::string key;
        TypedKey kind;
    };
    // A key counts as typed when it is one printable character, however many bytes that takes: "é"
    // is two bytes and accepted, "ab" is two characters and refused.
    const Case cases[] = {
        {"a", TypedKey::Character},      {" ", TypedKey::Character},     {"é", TypedKey::Character},
        {"\b", TypedKey::Backspace},     {"\n", TypedKey::Commit},       {"\x1b", TypedKey::Cancel},
        {"", TypedKey::NotTyped},        {"ab", TypedKey::NotTyped},     {"\t", TypedKey::NotTyped},
        {"\x7f", TypedKey::NotTyped},    {"\xc2\x85", TypedKey::NotTyped}, {"\xef\x9c\x80", TypedKey::NotTyped},
    };
    for (const Case& c : cases) EXPECT_EQ(typed_key(c.key), c.kind) << c.key;
    // The whole UTF-8 sequence goes, two bytes here and four in the next check. Removing one byte
    // would leave broken text behind.
    EXPECT_EQ(drop_last_character("caf\xc3\xa9"), "caf");
    EXPECT_EQ(drop_last_character("\xf0\x9f\x8e\xae"), "");
    EXPECT_EQ(drop_last_character(""), "");
}

TEST(Typing, InterfaceIndicesAreChecked) {
    EXPECT_EQ(index_within(0, 3), 0u);
    EXPECT_EQ(index_within(2, 3), 2u);
    EXPECT_EQ(index_within(3, 3), std::nullopt);
    // A negative index must be refused before it becomes unsigned, where it would turn into a huge
    // number.
    EXPECT_EQ(index_within(-1, 3), std::nullopt);
    EXPECT_EQ(index_within(0, 0), std::nullopt);
}

TEST(ButtonRemap, SwapsTheTwoButtons) {
    struct Case {
        const char* name;
        Action action;
        std::uint8_t button;
        bool changed;
        Action south;
        Action east;
    };
    // In the first case button 1 takes Confirm and button 0 gets the Back that button 1 had, so
    // neither action is lost. The other three have nothing to swap and must leave the map as it
    // was.
    const Case cases[] = {
        {"Confirm onto east: east and south swap", Action::Confirm, 1, true, Action::Back, Action::Confirm},
        {"the button that already has it", Action::Confirm, 0, false, Action::Confirm, Action::Back},
        {"a button not in the map", Action::Confirm, 42, false, Action::Confirm, Action::Back},
        {"an action no button has", Action::Up, 1, false, Action::Confirm, Action::Back},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        input::ButtonMap map = input::DEFAULT_BUTTON_MAP;
        EXPECT_EQ(swap_button_actions(map, c.action, c.button), c.changed);
        EXPECT_EQ(map[0].action, c.south);
        EXPECT_EQ(map[1].action, c.east);
        // A swap may touch only the two buttons involved, so the rest of the map is compared with
        // the default in every case.
        for (std::size_t i = 2; i < map.size(); ++i) EXPECT_EQ(map[i], input::DEFAULT_BUTTON_MAP[i]);
    }
}

}  // namespace
}  // namespace velto::screens
