// Organising from the menus on a real library: a game's flags and collections, the Filters menu's
// smart collections, and renaming and deleting the collection that is shown.
#include "menu_fixture.hpp"

#include "screens/library/library_view.hpp"
#include "screens/menus/menu_choose.hpp"
#include "screens/menus/organize_jobs.hpp"
#include "screens/screen_entries.hpp"
#include "storage/collections.hpp"

namespace velto::screens {
namespace {

using input::Action;
using ui::OverlayKind;
namespace fixture = velto::testing::fixture;

// The helpers open a connection of their own to the library file, so a test can hold what the menu
// shows against what was really written. Writes run as jobs, so finish_jobs comes before a look at
// their result.
class OrganizeTest : public testing::MenuTest {
protected:
    // Reads with the function that serves the game menu itself. A failed read is recorded and
    // gives empty data, so the caller goes on without touching a missing result.
    ui::menus::GameMenuData stored(std::int64_t game_id) {
        storage::Connection conn = library();
        auto data = read_game_menu_data(conn, game_id);
        EXPECT_TRUE(data) << data.error().message;
        return data ? *data : ui::menus::GameMenuData{};
    }
    bool stored_member(std::int64_t collection, std::int64_t game_id) {
        const auto ids = stored(game_id).collections;
        return std::ranges::find(ids, collection) != ids.end();
    }
    // Triggers made here are stored in the library file, so they also act on the writes of the
    // program's own connection. A failed assertion leaves this helper only, and the test runs on.
    void run_sql(const std::string& sql) {
        storage::Connection conn = library();
        auto done = conn.execute_batch(sql);
        ASSERT_TRUE(done) << done.error().message;
    }
    // Gives nothing when no collection has the id, which is how the tests see that one was
    // deleted. The list is local, so the collection found is returned as a copy.
    std::optional<storage::Collection> stored_collection(std::int64_t id) {
        storage::Connection conn = library();
        auto all = storage::list_collections(conn);
        EXPECT_TRUE(all);
        const auto found = std::ranges::find(*all, id, &storage::Collection::id);
        if (found == all->end()) return std::nullopt;
        return *found;
    }
    /// Shows a collection in the platform chooser.
    void show_collection(std::int64_t id) {
        ui::UiState& s = ui_state();
        // Searched by id, because the place in the list follows the names and changes with a
        // rename.
        const auto found = std::ranges::find(s.collections, id, &storage::Collection::id);
        ASSERT_NE(found, s.collections.end());
        // The chooser has one entry for all platforms, then the platforms, then the collections:
        // with 3 platforms, the second collection is 3 + 1 + 1 = 5.
        set_platform_filter(s, s.filter_lists.platforms.size() + 1 +
                                   static_cast<std::uint64_t>(found - s.collections.begin()));
    }
};

TEST_F(OrganizeTest, TheGameMenuListsPlainCollectionsAndTheLibraryGetsWhatItShows) {
    ui::UiState& s = ui_state();
    open_game_menu(1);  // Me: a favourite, playing, in no collection
    EXPECT_EQ(state().menu_title(), QStringLiteral("Alpha Station"));
    EXPECT_EQ(state().menu_hint(), QStringLiteral("A: choose · B: close"));
    // "Beaten" is smart, so only "Couch" has a row.
    EXPECT_EQ(labels(), (std::vector<std::string>{"Details and play", "Remove from favorites", "Status", "Hide this game",
                                                  "Couch", "New collection…"}));
    // Quick presses while the library is busy: one write at a time, the newest value waiting.
    storage::Connection lock = library();
    // BEGIN IMMEDIATE takes SQLite's write lock at once, so the jobs below cannot finish their
    // writes until the rollback.
    ASSERT_TRUE(lock.execute_batch("BEGIN IMMEDIATE"));
    // The label names what a press will do, and choose() finds its row by label. Each press here
    // therefore also checks that the one before changed the menu at once, without waiting for the
    // library.
    for (int press = 0; press < 3; ++press) {
        choose("Remove from favorites");
        choose("Add to favorites");
    }
    // The seventh press: six took the flag back to favourite, so this one must leave it off.
    choose("Remove from favorites");
    // Seven presses and one job: the later values wait behind the first write instead of queueing
    // a write each.
    EXPECT_EQ(ui::running_jobs(), 1u);
    choose("Status");  // playing → beaten
    choose("Status", false);
    choose("Status", false);  // → unplayed
    // The status is written apart from the favourite flag, so its three presses add one job and
    // not three.
    EXPECT_EQ(ui::running_jobs(), 2u);
    // Nothing was written under the lock, so the rollback just lets the waiting jobs go on.
    ASSERT_TRUE(lock.execute_batch("ROLLBACK"));
    finish_jobs();
    EXPECT_EQ(label(1), "Add to favorites");
    EXPECT_EQ(value(2), "Unplayed");
    const auto saved = stored(1);
    EXPECT_FALSE(saved.favorite);
    EXPECT_EQ(saved.status, "unplayed");
    EXPECT_EQ(s.overlay.tag, OverlayKind::Menu);
}

TEST_F(OrganizeTest, AFailedFlagWritePutsTheMenuBackAndSaysSo) {
    // The trigger stops updates alone, so the menu can still read the game and the failure comes
    // from the write.
    run_sql("CREATE TRIGGER no_writes BEFORE UPDATE ON profile_game BEGIN SELECT RAISE(ABORT, 'disk says no'); END;");
    open_game_menu(1);
    choose("Remove from favorites");
    EXPECT_EQ(label(1), "Add to favorites");  // shown at once
    finish_jobs();
    EXPECT_EQ(label(1), "Remove from favorites");
    // The label above is worked out from the state. This one is read from the window's own rows,
    // which have to be refreshed after the failure too.
    EXPECT_EQ(state().menu_items()->rows().at(1).label, QStringLiteral("Remove from favorites"));
    EXPECT_TRUE(state().status_message().startsWith(QStringLiteral("Couldn't save, and nothing was changed: ")))
        << state().status_message().toStdString();
    EXPECT_TRUE(stored(1).favorite);
}

TEST_F(OrganizeTest, HidingWithLeftClosesTheMenuAndHidesTheGame) {
    open_game_menu(2);
    // Left on a row without choices does the same as Confirm.
    choose("Hide this game", false);
    // The menu is closed before the job has ended, so the stored flag is checked only after
    // finish_jobs.
    EXPECT_EQ(ui_state().overlay.tag, OverlayKind::None);
    EXPECT_FALSE(state().menu_open());
    finish_jobs();
    EXPECT_TRUE(stored(2).hidden);
}

TEST_F(OrganizeTest, MembershipIsSetToWhatTheMenuShows) {
    open_game_menu(3);  // in Couch
    EXPECT_EQ(value(row_labelled("Couch")), "☑");
    // The library changed behind the menu's back: taking the game out still leaves it out.
    run_sql("DELETE FROM collection_games WHERE collection_id = 1 AND game_id = 3;");
    // The press asks for "not in Couch", the opposite of what the menu shows. A job that flipped
    // whatever the library holds would put the game back in.
    choose("Couch");
    EXPECT_EQ(value(row_labelled("Couch")), "☐");
    finish_jobs();
    EXPECT_FALSE(stored_member(fixture::MY_COUCH, 3));

    // A failed write shows the membership the library kept, and the next press sets what it shows.
    run_sql("CREATE TRIGGER no_members BEFORE INSERT ON collection_games BEGIN SELECT RAISE(ABORT, 'full'); END;");
    choose("Couch");
    // The tick appears with the press, and the failed write takes it away again once the job's
    // continuation has run.
    EXPECT_EQ(value(row_labelled("Couch")), "☑");
    finish_jobs();
    EXPECT_EQ(value(row_labelled("Couch")), "☐");
    EXPECT_FALSE(stored_member(fixture::MY_COUCH, 3));
    EXPECT_EQ(state().footer_text(), QStringLiteral("Couldn't change the collection: full"));
    // With the trigger gone the same press works, which shows that the failure left no stale value
    // waiting.
    run_sql("DROP TRIGGER no_members;");
    choose("Couch");
    finish_jobs();
    EXPECT_EQ(value(row_labelled("Couch")), "☑");
    EXPECT_TRUE(stored_member(fixture::MY_COUCH, 3));
    // Twice more: the id leaves the list and comes back at its end.
    choose("Couch");
    choose("Couch");
    // Adding appends the id, so after leaving and coming back it stands last in the menu's list.
    EXPECT_EQ(ui_state().menu.game->collections.back(), fixture::MY_COUCH);
    finish_jobs();
    EXPECT_TRUE(stored_member(fixture::MY_COUCH, 3));
}

TEST_F(OrganizeTest, ANewCollectionFromTheGameMenuHoldsTheGame) {
    ui::UiState& s = ui_state();
    open_game_menu(14);
    choose("New collection…");
    EXPECT_EQ(s.overlay.tag, OverlayKind::Keyboard);
    ASSERT_TRUE(s.text_entry.as<ui::TextEntryPurpose::NewCollection>());
    // The purpose carries the game's id, so the collection made later gets this game whatever is
    // selected by then.
    EXPECT_EQ(s.text_entry.as<ui::TextEntryPurpose::NewCollection>()->game_id, 14);
    s.library_result_applied = &library_result_applied;  // as the program has it
    // An empty entry does not cancel: the collection is made under the name "New collection".
    commit_text_entry(s);  // nothing typed
    finish_jobs();
    // The fixture has two collections, "Beaten" and "Couch", so a size of three means that the new
    // list has arrived.
    ASSERT_TRUE(settle_until([&] { return s.collections.size() == 3; }));
    // The footer keeps saying so after the new lists have arrived, until the view changes.
    EXPECT_EQ(state().footer_text(), QStringLiteral("Made the collection New collection."));
    // Refreshing the view with other games is what replaces the message in the footer.
    show_games(20);
    refresh_library_view(s);
    EXPECT_EQ(state().footer_text(), QStringLiteral("1 of 20"));
    const auto made = std::ranges::find(s.collections, "New collection", &storage::Collection::name);
    ASSERT_NE(made, s.collections.end());
    EXPECT_TRUE(stored_member(made->id, 14));
}

TEST_F(OrganizeTest, ASmartCollectionKeepsTheRulesOfWhenItWasNamed) {
    ui::UiState& s = ui_state();
    open_filters_menu(s);
    // The first press sets Unplayed and the second Playing. The one press on the stars sets one
    // star or more.
    choose("Status");
    choose("Status");  // Playing
    choose("Your stars");
    choose("Save as a smart collection…");
    EXPECT_EQ(s.overlay.tag, OverlayKind::Keyboard);
    EXPECT_EQ(s.entry_text, "Playing · 1+ stars");
    s.entry_text = "Now playing";
    commit_text_entry(s);
    // Changed after the commit but before finish_jobs, so a job that read the live rules instead
    // of a copy could store "beaten".
    s.library_query.rules.status = "beaten";
    finish_jobs();
    ASSERT_TRUE(settle_until([&] { return s.collections.size() == 3; }));
    const auto made = std::ranges::find(s.collections, "Now playing", &storage::Collection::name);
    ASSERT_NE(made, s.collections.end());
    const auto kept = stored_collection(made->id);
    // A smart collection is one that has rules. A plain one has none.
    ASSERT_TRUE(kept && kept->rules);
    storage::Rules wanted;
    wanted.status = "playing";
    wanted.min_stars = 1;
    // The whole set is compared, so a rule nobody chose would fail as well.
    EXPECT_EQ(*kept->rules, wanted);
}

TEST_F(OrganizeTest, RenamingKeepsTheChooserOnTheCollection) {
    ui::UiState& s = ui_state();
    // The collections are listed by name, so Couch stands second among them, at platforms + 2.
    show_collection(fixture::MY_COUCH);  // after "Beaten"
    open_filters_menu(s);
    choose("Rename this collection…");
    EXPECT_EQ(s.entry_text, "Couch");
    s.entry_text = "Armchair";  // now before "Beaten"
    commit_text_entry(s);
    finish_jobs();
    ASSERT_TRUE(settle_until([&] { return s.collections.front().name == "Armchair"; }));
    const std::uint64_t platforms = s.filter_lists.platforms.size();
    // Armchair sorts first, so the index has to move from platforms + 2 to platforms + 1. Left
    // alone, it would point at "Beaten" while the query below still asked for Couch.
    EXPECT_EQ(s.chooser_index, platforms + 1);
    EXPECT_EQ(s.library_query.collection_id, fixture::MY_COUCH);
}

TEST_F(OrganizeTest, DeletingTakesTwoPressesAndGoesBackToAllPlatforms) {
    ui::UiState& s = ui_state();
    show_collection(fixture::MY_COUCH);
    open_filters_menu(s);
    choose("Delete this collection");
    // The first press only arms the row. Its label changes, so the second choose() has to look for
    // the new text.
    EXPECT_EQ(label(13), "Press again to delete it. Its games stay in your library.");
    dispatch_input_action(s, Action::Up);
    dispatch_input_action(s, Action::Down);  // the armed row stays armed
    // Gives a job started by mistake the time to run before the library is asked whether the
    // collection is still there.
    finish_jobs();
    EXPECT_TRUE(stored_collection(fixture::MY_COUCH));
    choose("Press again to delete it. Its games stay in your library.");
    // The second press closes the menu and leaves the collection at once, ahead of the delete
    // itself.
    EXPECT_EQ(s.overlay.tag, OverlayKind::None);
    EXPECT_EQ(s.chooser_index, 0u);
    EXPECT_FALSE(s.library_query.collection_id);
    finish_jobs();
    EXPECT_FALSE(stored_collection(fixture::MY_COUCH));
    EXPECT_EQ(stored(3).title, "Beta Run");  // its games stay
    ASSERT_TRUE(settle_until([&] { return s.collections.size() == 1; }));
    // Checked again after the shorter list has come in, since new lists must not move the chooser
    // off all platforms.
    EXPECT_EQ(s.chooser_index, 0u);
}

TEST_F(OrganizeTest, CollectionChangesTheLibraryRefusesAreSaidInTheFooter) {
    ui::UiState& s = ui_state();
    // One trigger for each kind of write to the collections table, with a different message in
    // each, so the footer shows which write was refused.
    run_sql("CREATE TRIGGER no_new BEFORE INSERT ON collections BEGIN SELECT RAISE(ABORT, 'no room'); END;"
            "CREATE TRIGGER no_rename BEFORE UPDATE ON collections BEGIN SELECT RAISE(ABORT, 'kept'); END;"
            "CREATE TRIGGER no_delete BEFORE DELETE ON collections BEGIN SELECT RAISE(ABORT, 'locked'); END;");
    // Called directly, without the keyboard. The empty rules make it a plain collection, and 14 is
    // the game to put in it.
    create_collection_job(s, "Later", std::nullopt, 14);
    finish_jobs();
    EXPECT_EQ(state().footer_text(), QStringLiteral("Couldn't make the collection: no room"));
    rename_collection_job(s, fixture::MY_COUCH, "Armchair");
    finish_jobs();
    EXPECT_EQ(state().footer_text(), QStringLiteral("Couldn't rename the collection: kept"));
    // Deleting goes through the menu, so the message has to show even though the chooser has
    // already moved back to all platforms.
    show_collection(fixture::MY_COUCH);
    open_filters_menu(s);
    choose("Delete this collection");
    choose("Press again to delete it. Its games stay in your library.");
    finish_jobs();
    EXPECT_EQ(state().footer_text(), QStringLiteral("Couldn't delete the collection: locked"));
    EXPECT_TRUE(stored_collection(fixture::MY_COUCH));
}

TEST_F(OrganizeTest, GameMenuDataArrivingOverAnotherOverlayIsDropped) {
    ui::UiState& s = ui_state();
    show_games(3);
    // The number is a place in the grid and not a game id: with three games shown, 0 to 2 are
    // valid and 3 below is past the end.
    request_game_menu(s, 1);
    // Opened before the event loop runs again, so the game's data arrives when About is already up
    // and must not replace it.
    open_about(s);
    finish_jobs();
    EXPECT_EQ(s.overlay.tag, OverlayKind::About);
    EXPECT_FALSE(state().menu_open());
    request_game_menu(s, 3);  // past the end: no job
    EXPECT_EQ(ui::running_jobs(), 0u);
}

TEST_F(OrganizeTest, FilterChoicesPutTheGamesOwnTagsFirst) {
    storage::Connection conn = library();
    auto with_game = read_filter_choices(conn, 10);  // "Co-op, "
    ASSERT_TRUE(with_game);
    ASSERT_GE(with_game->size(), 3u);
    EXPECT_EQ((*with_game)[0], "Co-op");
    EXPECT_EQ((*with_game)[1], "");
    // The game's own tag is moved to the front, not repeated among the tags of the library.
    EXPECT_EQ(std::ranges::count(*with_game, "Co-op"), 1);
    auto without = read_filter_choices(conn, std::nullopt);
    ASSERT_TRUE(without);
    // The list is held to 40 choices, which bounds the presses needed to go round it.
    EXPECT_LE(without->size(), 40u);
    // An unknown game is an error and not an empty list.
    EXPECT_FALSE(read_filter_choices(conn, 999));
}

}  // namespace
}  // namespace velto::screens
