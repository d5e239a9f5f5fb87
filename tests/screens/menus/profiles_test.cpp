// "Who's playing?" on a real library: the menu's rows, switching, adding, renaming and removing
// people, the start-up rule, and each person's own favourites and hidden games.
#include "menu_fixture.hpp"

#include "screens/library/library_view.hpp"
#include "screens/menus/organize_jobs.hpp"
#include "screens/menus/profiles.hpp"
#include "screens/screen_entries.hpp"
#include "storage/profiles.hpp"

namespace velto::screens {
namespace {

using input::Action;
using ui::OverlayKind;
namespace fixture = velto::testing::fixture;

// Drives the "Who's playing?" menu by its row labels and checks what comes of it in three places:
// the rows shown, the interface state and the people stored in the library. Opening the menu,
// choosing a row and committing typed text start background work, so a test calls finish_jobs or
// settle_until before it looks at the result. The household is read over a connection of its own,
// which shows what was really saved and not what the screen believes. Tests that need an unusual
// start write to the library with SQL before the step they examine.
class ProfilesTest : public testing::MenuTest {
protected:
    /// Opens "Who's playing?" from the main menu.
    void open_people() {
        ui::UiState& s = ui_state();
        open_main_menu(s);
        choose("Who's playing?");
        // The main menu is a Menu overlay too, so the kind alone would end this wait before the
        // people have been read; the title tells the two apart.
        ASSERT_TRUE(settle_until([&] { return s.overlay.tag == OverlayKind::Menu && s.menu.title == "Who's playing?"; }));
    }
    Household household() {
        storage::Connection conn = library();
        // A failed read fails the test but still returns an empty household, so the caller's
        // checks can run on without touching an error value.
        auto read = read_household(conn);
        EXPECT_TRUE(read);
        return read ? *read : Household{};
    }
};

TEST_F(ProfilesTest, TheMenuMarksTheCurrentPersonAndRemovingTakesTwoPresses) {
    ui::UiState& s = ui_state();
    // The current person is kept as an id in the settings table. Sam has id 2, so the rename and
    // remove rows below are about Sam.
    ASSERT_TRUE(library().execute("INSERT OR REPLACE INTO settings (key, value) VALUES ('profile', '2')"));
    open_people();
    EXPECT_EQ(state().menu_hint(),
              QStringLiteral("Each person has their own favorites, hidden games, status, stars, notes and collections. "
                             "A chooses. B closes."));
    // People come first and the actions after them, which puts the remove row at index 4 for the
    // check after the first press.
    EXPECT_EQ(labels(), (std::vector<std::string>{"Me", "Sam", "Add a person…", "Rename Sam…", "Remove Sam"}));
    EXPECT_EQ(value(0), "");
    EXPECT_EQ(value(1), "☑");
    choose("Remove Sam");
    EXPECT_EQ(label(4), "Press again to remove them. Games stay in the library.");
    finish_jobs();
    // Finishing the jobs before counting proves that the first press changed only the label and
    // started no removal.
    EXPECT_EQ(household().people.size(), 2u);
    // The second press removes the current person; the lowest id left is current and the menu is back.
    choose("Press again to remove them. Games stay in the library.");
    finish_jobs();
    // Five rows become three: Sam's row goes, and so does the remove row, since the last person
    // can't be removed.
    ASSERT_TRUE(settle_until([&] { return s.menu.rows.size() == 3; }));
    EXPECT_EQ(labels(), (std::vector<std::string>{"Me", "Add a person…", "Rename Me…"}));
    EXPECT_EQ(value(0), "☑");
    EXPECT_EQ(s.menu.selected, 0u);
    EXPECT_EQ(household().current, fixture::ME);
    EXPECT_EQ(s.current_profile_id, fixture::ME);
}

TEST_F(ProfilesTest, SwitchingGoesBackToAllPlatformsAndGreets) {
    ui::UiState& s = ui_state();
    // Index 0 is "All platforms" and the platforms follow it, so size() + 1 is the first
    // collection. With 3 platforms that is index 4.
    set_platform_filter(s, s.filter_lists.platforms.size() + 1);  // a collection
    open_people();
    choose("Sam");
    finish_jobs();
    EXPECT_EQ(s.chooser_index, 0u);
    // The chooser position and the query are separate state. If only the index went back to 0, the
    // grid would still be narrowed to the collection.
    EXPECT_FALSE(s.library_query.collection_id);
    EXPECT_EQ(s.overlay.tag, OverlayKind::None);
    EXPECT_EQ(state().status_message(), QStringLiteral("Hi, Sam."));
    EXPECT_EQ(s.current_profile_id, fixture::SAM);
    EXPECT_EQ(household().current, fixture::SAM);
    // Choosing the current person again reloads and greets again.
    state().set_status_message({});
    // The message was emptied just before, so the greeting below can only come from this second
    // choice.
    open_people();
    choose("Sam");
    finish_jobs();
    EXPECT_EQ(state().status_message(), QStringLiteral("Hi, Sam."));
}

TEST_F(ProfilesTest, AddingWithNoNameGivesPlayerAndATakenNameGetsANumber) {
    ui::UiState& s = ui_state();
    open_people();
    choose("Add a person…");
    EXPECT_EQ(s.overlay.tag, OverlayKind::Keyboard);
    // The on-screen keyboard serves several uses; the purpose kept in text_entry decides what
    // committing the text does.
    EXPECT_TRUE(s.text_entry.as<ui::TextEntryPurpose::AddProfile>());
    EXPECT_EQ(s.entry_text, "");
    commit_text_entry(s);
    finish_jobs();
    EXPECT_EQ(state().status_message(), QStringLiteral("Hi, Player."));
    const Household after_add = household();
    ASSERT_EQ(after_add.people.size(), 3u);
    EXPECT_EQ(after_add.people.back().name, "Player");
    // The new person is last in the list and becomes current at once, which is why the next menu
    // offers to rename Player.
    EXPECT_EQ(after_add.current, after_add.people.back().id);

    // Renaming Player to Sam keeps the names apart; the menu comes back with the stored name.
    open_people();
    choose("Rename Player…");
    EXPECT_EQ(s.entry_text, "Player");
    s.entry_text = "Sam";
    commit_text_entry(s);
    finish_jobs();
    ASSERT_TRUE(settle_until([&] { return s.overlay.tag == OverlayKind::Menu && s.menu.title == "Who's playing?"; }));
    // Me is row 0 and Sam row 1, so the renamed person is row 2. "Sam" is taken and is stored as
    // "Sam 2".
    EXPECT_EQ(label(2), "Sam 2");
    EXPECT_EQ(value(2), "☑");
}

TEST_F(ProfilesTest, EachPersonSeesOnlyTheirOwnFavouritesAndHiddenGames) {
    ui::UiState& s = ui_state();
    open_game_menu(14);  // Me: neither a favourite nor hidden
    choose("Add to favorites");
    finish_jobs();
    close_overlay(s);
    open_game_menu(1);
    choose("Hide this game");
    finish_jobs();
    open_people();
    choose("Sam");
    finish_jobs();
    storage::Connection conn = library();
    const auto game_14 = read_game_menu_data(conn, 14);
    const auto game_1 = read_game_menu_data(conn, 1);
    ASSERT_TRUE(game_14 && game_1);
    EXPECT_FALSE(game_14->favorite);
    EXPECT_TRUE(game_1->hidden);  // Sam's own: hidden in the fixture
    EXPECT_FALSE(game_1->favorite);
    // read_game_menu_data is given no person: it follows the current profile in the library.
    // Changing that alone makes the same call return the first person's flags.
    ASSERT_TRUE(storage::set_current_profile(conn, fixture::ME));
    EXPECT_TRUE(read_game_menu_data(conn, 14)->favorite);
    EXPECT_TRUE(read_game_menu_data(conn, 1)->hidden);
}

TEST_F(ProfilesTest, AtStartUpTheMenuOpensOnlyInPlayModeWithNothingOpen) {
    ui::UiState& s = ui_state();
    // The second and third cases each change one condition of the first, so a wrong result points
    // to the rule that broke.
    const struct {
        const char* name;
        bool play;
        bool about_open;
        bool opens;
    } cases[] = {{"play", true, false, true}, {"manage", false, false, false}, {"overlay open", true, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        close_overlay(s);
        // Emptied so that the two people counted below must come from this round's load. They are
        // loaded even when the menu stays closed.
        s.profiles.clear();
        s.play_mode = c.play;
        if (c.about_open) open_about(s);
        start_startup_profiles_load(s);
        finish_jobs();
        EXPECT_EQ(state().menu_open(), c.opens);
        EXPECT_EQ(s.profiles.size(), 2u);
        EXPECT_EQ(s.current_profile_id, fixture::ME);
    }
    // One person: no menu, and no remove row when the menu is asked for.
    ASSERT_TRUE(library().execute("DELETE FROM profiles WHERE id = 2"));
    close_overlay(s);
    // These are the conditions under which the menu opened above; only the number of people
    // differs.
    s.play_mode = true;
    start_startup_profiles_load(s);
    finish_jobs();
    EXPECT_FALSE(state().menu_open());
    open_people();
    EXPECT_EQ(labels(), (std::vector<std::string>{"Me", "Add a person…", "Rename Me…"}));
}

TEST_F(ProfilesTest, AFailedReadOrChangeSaysSo) {
    ui::UiState& s = ui_state();
    open_people();
    // One trigger for inserts and one for updates, so the switch is refused whichever way the
    // setting is written. Reading still works.
    ASSERT_TRUE(library().execute_batch(
        "CREATE TRIGGER no_switch BEFORE INSERT ON settings BEGIN SELECT RAISE(ABORT, 'locked away'); END;"
        "CREATE TRIGGER no_switch_2 BEFORE UPDATE ON settings BEGIN SELECT RAISE(ABORT, 'locked away'); END;"));
    choose("Sam");
    finish_jobs();
    EXPECT_TRUE(state().status_message().startsWith(QStringLiteral("Couldn't change that: ")));
    // A refused switch must leave the person on screen equal to the stored one, with the menu
    // still open for another choice.
    EXPECT_EQ(s.current_profile_id, fixture::ME);
    EXPECT_TRUE(state().menu_open());
    // With the table renamed the read itself fails. The menu is closed before the load, so finding
    // it closed afterwards shows that a failed load opens nothing.
    ASSERT_TRUE(library().execute_batch("ALTER TABLE profiles RENAME TO gone;"));
    close_overlay(s);
    start_profiles_load_job(s);
    finish_jobs();
    EXPECT_TRUE(state().status_message().startsWith(QStringLiteral("Couldn't read the people list: ")));
    EXPECT_FALSE(state().menu_open());
    // At start-up too.
    state().set_status_message({});
    start_startup_profiles_load(s);
    finish_jobs();
    EXPECT_TRUE(state().status_message().startsWith(QStringLiteral("Couldn't read the people list: ")));
}

}  // namespace
}  // namespace velto::screens
