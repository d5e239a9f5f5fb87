// The menu rows' texts, the choice cycles of the Filters menu, the suggested smart-collection names
// and the window of rows around the focus: plain decisions over a UI state without a window.
#include "screens/menus/menu_choose.hpp"
#include "screens/menus/menu_overlay.hpp"
#include "screens/menus/menu_rows.hpp"
#include "ui/ui_state.hpp"

#include <gtest/gtest.h>

namespace velto::screens {
namespace {

using ui::menus::GameMenuData;

/// Rules with the fields that `set` gives.
storage::Rules rules_of(const std::function<void(storage::Rules&)>& set) {
    // Fields that the callback leaves alone keep their defaults, which the rows show as "Any", or
    // as "No" for the never-played rule.
    storage::Rules r;
    set(r);
    return r;
}

// One row with the texts it must give. The flag adjustable marks rows whose value is stepped
// through choices, as opposed to rows that just do something when chosen.
struct TextCase {
    const char* name;
    MenuRow row;
    std::string label;
    std::string value;
    bool adjustable;
};

// A state with a game menu's data, the household and some rules, to read every kind's texts from.
void fill(ui::UiState& s) {
    // The game is in collection 7 alone, so 7 has a ticked box and 8 an empty one. Id 99 is in no
    // list at all, which leaves its row without a label.
    s.menu.game = GameMenuData{.title = "Alpha", .collections = {7}, .status = "beaten", .game_id = 1, .favorite = true,
                               .hidden = false};
    s.collections = {{7, "Couch", std::nullopt}, {8, "Later", std::nullopt}};
    s.profiles = {{1, "Me"}, {2, "Sam"}};
    // The second person is the current one, so a row that simply took the first name in the list
    // would fail.
    s.current_profile_id = 2;
    s.show_index = 2;
    s.sort_order = storage::SortOrder::RecentlyAdded;
    storage::Rules& r = s.library_query.rules;
    // No status has this key. A rule with an unknown key reads "Not set", which differs from
    // having no status rule, shown as "Any".
    r.status = "zzz";
    r.min_stars = 3;
    r.tag = "RPG";
    // The last year stays unset: the Years row reads "1990s" from the first year alone.
    r.year_from = 1990;
    r.controller = "any";
    r.deck = "verified";
    r.never_played = true;
}

TEST(MenuRowTexts, EveryKind) {
    // No window hangs on this state, so the edit rows have no field to read: EditField keeps its
    // label with an empty value, and the status and stars rows fall back to "Not set" and "None".
    // Play mode is left off, which is why main entry 0 offers Play.
    ui::UiState s;
    fill(s);
    const TextCase cases[] = {
        {"favourite", row::ToggleFavorite{}, "Remove from favorites", "", false},
        {"hidden", row::ToggleHidden{}, "Hide this game", "", false},
        {"status", row::GameStatus{}, "Status", "Beaten", true},
        {"member", row::CollectionMember{7}, "Couch", "☑", false},
        {"not a member", row::CollectionMember{8}, "Later", "☐", false},
        {"unknown collection", row::CollectionMember{99}, "", "☐", false},
        {"new collection", row::NewCollection{}, "New collection…", "", false},
        {"details", row::DetailsAndPlay{}, "Details and play", "", false},
        {"show", row::Show{}, "Show", "Favorites", true},
        {"sort", row::Sort{}, "Sort", "Recently added", true},
        {"status rule, unknown key", row::RuleStatus{}, "Status", "Not set", true},
        {"stars rule", row::RuleStars{}, "Your stars", "★★★ or more", true},
        {"tag rule", row::RuleTag{}, "Tag", "RPG", true},
        {"developer rule unset", row::RuleDeveloper{}, "Made by", "Any", true},
        {"years rule", row::RuleYears{}, "Years", "1990s", true},
        {"controller any", row::RuleController{}, "Controller", "Full or partial", true},
        {"deck verified", row::RuleDeck{}, "Steam Deck", "Verified", true},
        {"never played", row::RuleNeverPlayed{}, "Never played", "Yes", true},
        {"clear", row::ClearRules{}, "Clear all rules", "", false},
        {"save smart", row::SaveSmartCollection{}, "Save as a smart collection…", "", false},
        {"rename collection", row::RenameCollection{7}, "Rename this collection…", "", false},
        {"main entry 0 in Manage", row::MainMenuEntry{0}, "Switch to Play", "", false},
        {"main entry 1", row::MainMenuEntry{1}, "Who's playing?", "", false},
        {"main entry 6", row::MainMenuEntry{6}, "About Velto", "", false},
        {"info", row::Info{"Games", "12"}, "Games", "12", false},
        {"panel item", row::PanelItem{"Zeta", "$4.99", 501}, "Zeta", "$4.99", false},
        {"edit field without a window", row::EditField{3}, "Developer", "", false},
        {"edit status without a window", row::EditStatus{}, "Status", "Not set", true},
        {"edit stars without a window", row::EditStars{}, "Your stars", "None", true},
        {"current person", row::Profile{"Sam", 2}, "Sam", "☑", false},
        {"other person", row::Profile{"Me", 1}, "Me", "", false},
        {"add person", row::AddProfile{}, "Add a person…", "", false},
        {"rename person", row::RenameProfile{}, "Rename Sam…", "", false},
        {"remove person", row::RemoveProfile{false}, "Remove Sam", "", false},
        {"remove person armed", row::RemoveProfile{true}, "Press again to remove them. Games stay in the library.", "", false},
        {"delete collection", row::DeleteCollection{7, false}, "Delete this collection", "", false},
        {"delete collection armed", row::DeleteCollection{7, true},
         "Press again to delete it. Its games stay in your library.", "", false},
    };
    // One flag for each kind of row. A kind added to the variant without a case here leaves its
    // flag false, and the count after the loop fails.
    std::vector<bool> kinds(ui::menus::ROW_KINDS);
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The index is the position of the held type in the variant, so several cases of one kind,
        // such as the three CollectionMember rows, set the same flag.
        kinds[c.row.index()] = true;
        const MenuItem item = menu_row_texts(c.row, s);
        EXPECT_EQ(item.label.toStdString(), c.label);
        EXPECT_EQ(item.value.toStdString(), c.value);
        EXPECT_EQ(item.adjustable, c.adjustable);
    }
    EXPECT_EQ(std::ranges::count(kinds, false), 0) << "a row kind without a case";
}

TEST(MenuRowTexts, WithoutGameOrPeopleOrRules) {
    ui::UiState s;
    s.play_mode = true;
    // An index with no entry behind it falls back to "All games" and reads nothing past the list.
    s.show_index = 9;  // past the stores
    // Without menu.game the game rows still give texts: the game counts as no favourite and its
    // status as not set.
    EXPECT_EQ(menu_row_texts(row::ToggleFavorite{}, s).label, QStringLiteral("Add to favorites"));
    EXPECT_EQ(menu_row_texts(row::GameStatus{}, s).value, QStringLiteral("Not set"));
    EXPECT_EQ(menu_row_texts(row::Show{}, s).value, QStringLiteral("All games"));
    EXPECT_EQ(menu_row_texts(row::MainMenuEntry{0}, s).label, QStringLiteral("Switch to Manage"));
    for (const MenuRow& r : {MenuRow{row::RuleStatus{}}, MenuRow{row::RuleStars{}}, MenuRow{row::RuleYears{}},
                             MenuRow{row::RuleController{}}, MenuRow{row::RuleDeck{}}})
        EXPECT_EQ(menu_row_texts(r, s).value, QStringLiteral("Any"));
    // This rule is a plain yes or no, so it has no "Any" and reads "No" when it is unset.
    EXPECT_EQ(menu_row_texts(row::RuleNeverPlayed{}, s).value, QStringLiteral("No"));
    // With no profiles loaded the name falls back to "Me", and the rename row uses the same
    // fallback.
    EXPECT_EQ(current_profile_name(s), "Me");
    EXPECT_EQ(menu_row_texts(row::RenameProfile{}, s).label, QStringLiteral("Rename Me…"));
}

TEST(CycleChoice, StepsThroughTheEmptyPositionAndTheChoices) {
    const std::vector<std::string> two{"any", "full"};
    const std::vector<std::string> none;
    // An empty optional is the position before the first choice, both in current and in expected.
    // The choices are held by reference, so the two lists above have to outlive the cases.
    struct Case {
        const char* name;
        const std::vector<std::string>& choices;
        std::optional<std::string> current;
        bool forward;
        std::optional<std::string> expected;
    };
    // Two choices make a ring of three positions: not set, "any", "full", and back to not set. A
    // value that is not among the choices starts from not set. With no choices the ring has one
    // position, so every press ends there, even from "x".
    const Case cases[] = {
        {"forward from not set", two, std::nullopt, true, "any"},
        {"backward from not set", two, std::nullopt, false, "full"},
        {"forward from the last", two, "full", true, std::nullopt},
        {"backward from the first", two, "any", false, std::nullopt},
        {"unknown counts as not set, forward", two, "partial", true, "any"},
        {"unknown counts as not set, backward", two, "partial", false, "full"},
        {"no choices forward", none, "x", true, std::nullopt},
        {"no choices backward", none, std::nullopt, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cycle_choice(std::span<const std::string>(c.choices), c.current, c.forward), c.expected);
    }
}

// The Filters menu's rule rows, one press at a time, on a state without a window or a database.
TEST(FilterRules, CyclesOfEachRule) {
    // One press on one row: before prepares the state, forward is Right or Left, and shown is the
    // value the row must read afterwards.
    struct Case {
        const char* name;
        MenuRow row;
        std::function<void(ui::UiState&)> before;
        bool forward;
        std::string shown;
    };
    // Makes a preparation step that replaces the whole rule set. The rules are built at once and
    // held by value in the returned function, so nothing refers to the callback after the table is
    // built.
    const auto rules = [](const std::function<void(storage::Rules&)>& set) {
        return [r = rules_of(set)](ui::UiState& s) { s.library_query.rules = r; };
    };
    // Leaves the state at its defaults: no rules, and the sort order Title A-Z.
    const auto nothing = [](ui::UiState&) {};
    // The rule rows with a list of choices pass through "Any" between their last and first choice.
    // A stored value off the list, such as 9 stars or the year 1985, counts as "Any", so Right
    // goes to the first choice. The controller key "any" is a rule of its own, shown as "Full or
    // partial". Sort has no empty position, so Left from its first order goes straight to the
    // last. Tag and Made by take their choices from the menu's own data, and while that is empty a
    // press ends on "Any".
    const Case cases[] = {
        {"status from Any, Right", row::RuleStatus{}, nothing, true, "Unplayed"},
        {"status from Any, Left", row::RuleStatus{}, nothing, false, "Gave up"},
        {"status from Gave up, Right", row::RuleStatus{}, rules([](storage::Rules& r) { r.status = "gave_up"; }), true, "Any"},
        {"status unknown key, Right", row::RuleStatus{}, rules([](storage::Rules& r) { r.status = "zzz"; }), true, "Unplayed"},
        {"stars from Any, Right", row::RuleStars{}, nothing, true, "★ or more"},
        {"stars from Any, Left", row::RuleStars{}, nothing, false, "★★★★★ or more"},
        {"stars from five, Right", row::RuleStars{}, rules([](storage::Rules& r) { r.min_stars = 5; }), true, "Any"},
        {"stars out of range, Right", row::RuleStars{}, rules([](storage::Rules& r) { r.min_stars = 9; }), true, "★ or more"},
        {"years from Any, Right", row::RuleYears{}, nothing, true, "1970s"},
        {"years from Any, Left", row::RuleYears{}, nothing, false, "2020s"},
        {"years off a decade, Right", row::RuleYears{}, rules([](storage::Rules& r) { r.year_from = 1985; }), true, "1970s"},
        {"years from 2020s, Right", row::RuleYears{}, rules([](storage::Rules& r) { r.year_from = 2020; r.year_to = 2029; }), true, "Any"},
        {"tag before the choices", row::RuleTag{}, nothing, true, "Any"},
        {"tag before the choices, Left", row::RuleTag{}, nothing, false, "Any"},
        {"tag through the choices", row::RuleTag{}, [](ui::UiState& s) { s.menu.choices = {"Co-op", "Indie"}; },
         false, "Indie"},
        {"made by, nobody known", row::RuleDeveloper{}, rules([](storage::Rules& r) { r.developer = "Orbital"; }), true, "Any"},
        {"made by, known", row::RuleDeveloper{}, [](ui::UiState& s) { s.menu.made_by = "Orbital"; }, true, "Orbital"},
        {"controller from Any", row::RuleController{}, nothing, true, "Full or partial"},
        {"controller from any", row::RuleController{}, rules([](storage::Rules& r) { r.controller = "any"; }), true, "Full support"},
        {"controller from full", row::RuleController{}, rules([](storage::Rules& r) { r.controller = "full"; }), true, "Any"},
        {"deck from Any", row::RuleDeck{}, nothing, true, "Playable or better"},
        {"deck from playable", row::RuleDeck{}, rules([](storage::Rules& r) { r.deck = "playable"; }), true, "Verified"},
        {"deck from verified", row::RuleDeck{}, rules([](storage::Rules& r) { r.deck = "verified"; }), true, "Any"},
        {"never played flips either way", row::RuleNeverPlayed{}, nothing, false, "Yes"},
        {"sort from Recently added, Right", row::Sort{},
         [](ui::UiState& s) { s.sort_order = storage::SortOrder::RecentlyAdded; }, true, "Title A-Z"},
        {"sort from Title A-Z, Left", row::Sort{}, nothing, false, "Recently added"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::UiState s;
        // The rows go in before the preparation step, which may add the tag choices or the
        // developer's name to the same menu.
        s.menu.rows = {c.row};
        c.before(s);
        choose_menu_row(s, 0, c.forward);
        // A rule row holds no value itself, so the text read through c.row comes from the state
        // that the press changed.
        EXPECT_EQ(menu_row_texts(c.row, s).value.toStdString(), c.shown);
    }
}

TEST(FilterRules, DecadesSetTheirLastYearAndClearRemovesEveryRule) {
    ui::UiState s;
    s.menu.rows = {row::RuleYears{}, row::ClearRules{}};
    // Left from "Any" wraps to the last decade, 2020, and the last year follows as 2020 + 9 =
    // 2029.
    choose_menu_row(s, 0, false);
    EXPECT_EQ(s.library_query.rules.year_from, 2020);
    EXPECT_EQ(s.library_query.rules.year_to, 2029);
    choose_menu_row(s, 0, true);
    // Going back to "Any" has to clear both ends. A last year left behind would go on limiting the
    // games with no decade shown.
    EXPECT_FALSE(s.library_query.rules.year_from || s.library_query.rules.year_to);
    // The values go in by the order of the fields: status, stars, tag, developer, first year, last
    // year, controller, deck and never played. A field put in between shifts those after it. Each
    // one is set, so a rule that clearing forgets shows up in the comparison.
    s.library_query.rules = {"playing", 2, "x", "y", 1990, 1999, "full", "playable", true};
    choose_menu_row(s, 1, true);
    EXPECT_EQ(s.library_query.rules, storage::Rules{});
    choose_menu_row(s, 5, true);  // past the end: nothing
}

TEST(SmartCollectionName, NamesTheRulesInOrder) {
    struct Case {
        const char* name;
        // The name follows an order of its own: status, tag, developer, years, controller, deck,
        // stars, never played. Stars come second among the fields but next to last in the name.
        storage::Rules rules;
        std::string expected;
    };
    // With no rules there is still a name, so the suggestion is not empty. The controller rule is
    // named "Controller" for the key "any" and "Full controller" for "full".
    const Case cases[] = {
        {"no rules", {}, "Smart collection"},
        {"controller any", rules_of([](storage::Rules& r) { r.controller = "any"; }), "Controller"},
        {"status and stars", rules_of([](storage::Rules& r) { r.status = "playing"; r.min_stars = 4; }),
         "Playing · 4+ stars"},
        {"every rule", rules_of([](storage::Rules& r) {
             // "x" is no known status, so its part of the name reads "Not set" and is not left
             // out.
             r = {"x", 1, "RPG", "Orbital", 1990, 1999, "full", "verified", true};
         }),
         "Not set · RPG · By Orbital · 1990s · Full controller · Deck Verified · 1+ stars · Never played"},
        {"deck playable", rules_of([](storage::Rules& r) { r.deck = "playable"; }), "Deck playable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(smart_collection_name(c.rules), c.expected);
    }
}

TEST(MenuWindow, FirstRowShownAroundTheFocus) {
    struct Case {
        // The focused row, the number of rows in the menu, how many fit on screen, and the row
        // that must then stand at the top.
        std::uint64_t selected, count, shown, first;
    };
    // Around the middle the focus keeps some rows above it: 20 - 5 = 15 with 12 on screen, 20 - 4
    // = 16 with 10, and 3 - 1 = 2 with 4. Near the end the last full slice wins: 30 - 12 = 18, 30
    // - 10 = 20 and 14 - 4 = 10. A menu that fits whole, or is empty, starts at 0.
    const Case cases[] = {
        {0, 3, 12, 0}, {2, 3, 12, 0},      // a short menu never scrolls
        {20, 30, 12, 15}, {29, 30, 12, 18},  // the focus sixth from the top, then the end stops it
        {11, 12, 12, 0},  {0, 0, 12, 0},
        {20, 30, 10, 16}, {29, 30, 10, 20},  // fewer rows on screen keep the focus near their middle
        {3, 14, 4, 2},    {13, 14, 4, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.selected << " of " << c.count << " with " << c.shown);
        const std::uint64_t first = menu_first_row(c.selected, c.count, c.shown);
        EXPECT_EQ(first, c.first);
        // An empty menu has no row to keep on screen, so the check is left to the others.
        if (c.count > 0) {
            EXPECT_LT(c.selected, first + c.shown);  // the focus is always on screen
        }
    }
}

TEST(MenuWindow, RowsThatFitTheCard) {
    // 12 rows with their gaps take 618 px: with a 30 px title and a two-line hint only 11 fit in the
    // 700 px card.
    EXPECT_EQ(menu_rows_on_screen(700, 30, 36), 11u);
    // The arguments are the height of the card, of the title and of the hint. Here the hint is 19
    // px shorter than in the call above but the card 28 px lower, so 9 px less is left for rows
    // and one row goes.
    EXPECT_EQ(menu_rows_on_screen(672, 30, 17), 10u);
    EXPECT_EQ(menu_rows_on_screen(372, 30, 36), 4u);
    // A tall card does not add rows without limit: the count stops at MAX_MENU_ROWS.
    EXPECT_EQ(menu_rows_on_screen(2000, 30, 17), MAX_MENU_ROWS);
    // Title and hint take 47 of the 60 px, and the 13 px left hold no row. The count still stays
    // at one, so the focused row has a place.
    EXPECT_EQ(menu_rows_on_screen(60, 30, 17), 1u);
}

}  // namespace
}  // namespace velto::screens
