// Saving the Manage editor on a real library, through the window's callbacks, the database thread
// that loads the picked game and the save job: what is refused, what is written, and that a save
// lands on the game whose values were in the form, in the order asked for, and says when it failed.
#include "../screen_fixture.hpp"

#include "library_generator.hpp"
#include "screens/editor/editor.hpp"
#include "screens/library/library_view.hpp"
#include "storage/games.hpp"
#include "storage/library.hpp"
#include "support/temp_dir.hpp"
#include "ui/jobs.hpp"
#include "ui/library_results.hpp"
#include "ui/ui_proxy.hpp"

#include <QElapsedTimer>
#include <QThread>

#include <thread>

namespace velto::screens {
namespace {

class EditorSaveTest : public testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        start_database(dir.path(), 12);
        ui::UiState& s = ui_state();
        s.data_dir = dir.path();
        s.details_arrived = &editor_details_arrived;
        s.details_failed = &editor_details_failed;
        show_games(10, 1);
        pick(0);
    }
    void TearDown() override {
        EXPECT_TRUE(ui::wait_for_jobs(std::chrono::seconds(10)));
        // What the saves posted (a close test never lets their answers in) is delivered now, to this
        // test's own state: left in the queue, it would reach the next test's editor.
        QCoreApplication::sendPostedEvents();
        ScreenTest::TearDown();
    }

    /// Runs the event loop until `done` holds; whether it did within ten seconds.
    static bool settle_until(const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > 10000) return false;
            QCoreApplication::processEvents();
            QThread::msleep(2);
        }
        return true;
    }
    /// Selects the game at grid index `index`, as a click in the table would.
    void pick(std::uint64_t index) {
        state().grid_item_clicked(static_cast<int>(index));
    }
    /// Selects a game and waits for its details to fill the form.
    void pick_and_load(std::uint64_t index) {
        pick(index);
        const std::int64_t id = static_cast<std::int64_t>(index) + 1;
        ASSERT_TRUE(settle_until([&] { return editor_state(ui_state()).form_game == id && state().editor_has_game(); }));
    }
    bool saves_done() { return ui::running_jobs() == 0 && editor_state(ui_state()).saves.empty(); }
    QString status() { return state().editor_status(); }

    storage::GameDetails stored(std::int64_t id) {
        auto conn = storage::open_library_read_only(dir.path() / storage::LIBRARY_FILE_NAME);
        EXPECT_TRUE(conn);
        auto details = storage::load_game_details(*conn, id);
        EXPECT_TRUE(details) << details.error().message;
        return details.value_or(storage::GameDetails{});
    }
    void run_sql(const std::string& sql) {
        auto conn = storage::open_library_db(dir.path() / storage::LIBRARY_FILE_NAME);
        ASSERT_TRUE(conn);
        ASSERT_TRUE(conn->execute_batch(sql)) << sql;
    }

    velto::testing::TempDir dir;
};

TEST_F(EditorSaveTest, TheFormShowsThePickedGameAndSavesWhatWasTyped) {
    pick_and_load(0);
    const storage::GameDetails before = stored(1);
    EXPECT_EQ(state().editor_game_title().toStdString(), before.title);
    EXPECT_EQ(state().editor_title_text().toStdString(), before.title);
    EXPECT_EQ(read_editor_form(state()), editor_form_from_details(before));
    EXPECT_EQ(status(), QString());

    const struct {
        const char* name;
        QString title, year, hours;
        const char* message;  // nullptr: saved
    } cases[] = {
        {"no title", QStringLiteral("   "), QString(), QString(), "A game needs a title."},
        {"bad year", QStringLiteral("Moon Harbor"), QStringLiteral("98"), QString(),
         "\"98\" isn't a year. Use four digits, like 1998, or leave it empty."},
        {"bad hours", QStringLiteral("Moon Harbor"), QStringLiteral("1998"), QStringLiteral("abc"),
         "\"abc\" isn't a number of hours. Use something like 12 or 7.5, or leave it empty."},
        {"good", QStringLiteral("  Moon Harbor  "), QStringLiteral(" 1998 "), QStringLiteral("7.5"), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state().set_editor_title_text(c.title);
        state().set_editor_year_text(c.year);
        state().set_editor_hours_text(c.hours);
        state().set_editor_status_index(3);
        state().set_editor_favorite_checked(true);
        state().save_details();
        if (c.message != nullptr) {
            EXPECT_EQ(status(), QString::fromUtf8(c.message));
            EXPECT_EQ(ui::running_jobs(), 0u);
            EXPECT_EQ(stored(1), before);
            continue;
        }
        EXPECT_EQ(status(), QStringLiteral("Saving…"));
        ASSERT_TRUE(settle_until([&] { return saves_done(); }));
        EXPECT_EQ(status(), QStringLiteral("Saved."));
        EXPECT_EQ(state().editor_game_title(), QStringLiteral("Moon Harbor"));
        const storage::GameDetails after = stored(1);
        EXPECT_EQ(after.title, "Moon Harbor");
        EXPECT_EQ(after.release_year, 1998);
        EXPECT_EQ(after.hours_to_beat, 7.5);
        EXPECT_EQ(after.status, "beaten");
        EXPECT_TRUE(after.favorite);
    }
}

TEST_F(EditorSaveTest, ASaveNeverLandsOnTheGameWhoseDetailsAreStillLoading) {
    pick_and_load(0);
    const storage::GameDetails second = stored(2);
    state().set_editor_title_text(QStringLiteral("Typed for the first game"));
    // The second game is picked: the first game's edits are saved as the editor leaves it. Until the
    // second game's details arrive the form still holds the first game's values, and Save (also
    // Ctrl+S, which reaches the editor all the same) and Revert do nothing.
    // The leaving save may already have written by the time the test looks (its thread runs on its
    // own), so what is checked is the editor's record of saves, which only a continuation changes.
    const auto only_the_leaving_save = [&] {
        const auto& saves = editor_state(ui_state()).saves;
        return saves.size() == 1 && saves.contains(1) && saves.at(1).running && saves.at(1).queued.empty();
    };
    pick(1);
    EXPECT_EQ(state().editor_game_title(), QStringLiteral("Loading…"));
    EXPECT_TRUE(only_the_leaving_save());
    state().save_details();
    state().revert_details();
    EXPECT_TRUE(only_the_leaving_save());
    EXPECT_FALSE(editor_state(ui_state()).saves.at(1).revert_after);
    EXPECT_EQ(state().editor_title_text(), QStringLiteral("Typed for the first game"));
    ASSERT_TRUE(settle_until([&] { return editor_state(ui_state()).form_game == 2 && saves_done(); }));
    EXPECT_EQ(state().editor_title_text().toStdString(), second.title);
    EXPECT_EQ(stored(1).title, "Typed for the first game");
    EXPECT_EQ(stored(2), second);

    // No game at all: nothing to save.
    show_games(0, 1);
    refresh_library_view(ui_state());
    EXPECT_FALSE(state().editor_has_game());
    state().save_details();
    EXPECT_EQ(ui::running_jobs(), 0u);
    EXPECT_EQ(stored(2), second);
}

TEST_F(EditorSaveTest, LeavingAGameWhoseEditsCantBeSavedKeepsTheEditorOnIt) {
    pick_and_load(0);
    const storage::GameDetails first = stored(1);
    state().set_editor_year_text(QStringLiteral("98"));
    pick(1);
    EXPECT_EQ(status(), QStringLiteral("Not saved yet: \"98\" isn't a year. Use four digits, like 1998, or leave it empty."));
    EXPECT_EQ(ui_state().editor_game_id, 1);
    EXPECT_EQ(editor_state(ui_state()).form_game, 1);
    EXPECT_EQ(ui_state().selection, 0u);  // the table stays on the game the editor shows
    EXPECT_EQ(state().details_game_index(), 0);
    EXPECT_EQ(state().editor_year_text(), QStringLiteral("98"));
    EXPECT_EQ(ui::running_jobs(), 0u);
    EXPECT_EQ(stored(1), first);

    // Mended, the edits go with the next move.
    state().set_editor_year_text(QStringLiteral("1998"));
    pick(2);
    ASSERT_TRUE(settle_until([&] { return editor_state(ui_state()).form_game == 3 && saves_done(); }));
    EXPECT_EQ(stored(1).release_year, 1998);
}

// What changed in the library after the form was filled (an information run, the game menu) is not
// overwritten by a save of another field.
TEST_F(EditorSaveTest, ASaveWritesOnlyTheFieldsThatWereChanged) {
    pick_and_load(0);
    run_sql("UPDATE games SET developer = 'Written meanwhile' WHERE id = 1;"
            "INSERT INTO profile_game (profile_id, game_id, favorite, status) VALUES (1, 1, 1, 'beaten')"
            " ON CONFLICT DO UPDATE SET favorite = 1, status = 'beaten';");
    state().set_editor_notes_text(QStringLiteral("Typed"));
    state().save_details();
    ASSERT_TRUE(settle_until([&] { return saves_done(); }));
    const storage::GameDetails after = stored(1);
    EXPECT_EQ(after.developer, "Written meanwhile");
    EXPECT_TRUE(after.favorite);
    EXPECT_EQ(after.status, "beaten");
    EXPECT_EQ(after.notes, "Typed");
}

// The form's own fields belong to the person it was filled for, even when another one has become
// current before the save runs.
TEST_F(EditorSaveTest, ASaveGoesToThePersonWhoseValuesTheFormShows) {
    pick_and_load(0);
    run_sql("INSERT OR IGNORE INTO profiles (id, name) VALUES (2, 'Sam Editor');"
            "INSERT INTO settings (key, value) VALUES ('profile', '2') ON CONFLICT (key) DO UPDATE SET value = '2';");
    state().set_editor_notes_text(QStringLiteral("Mine"));
    state().save_details();
    ASSERT_TRUE(settle_until([&] { return saves_done(); }));
    EXPECT_EQ(stored(1).notes, std::nullopt);  // Sam's, as the library now reads for the current person
    run_sql("UPDATE settings SET value = '1' WHERE key = 'profile';");
    EXPECT_EQ(stored(1).notes, "Mine");
}

TEST_F(EditorSaveTest, DetailsThatCantBeReadAreSaidSoAndKeepSaveOff) {
    pick_and_load(0);
    show_games(15, 1);  // the library has 12 games: 13 to 15 are not in it
    pick(13);
    ASSERT_TRUE(settle_until([&] { return status() != QString(); }));
    EXPECT_EQ(status(), QStringLiteral("Couldn't read this game's details: no game has the id 14"));
    EXPECT_TRUE(state().editor_has_game());
    EXPECT_FALSE(state().editor_form_loaded());
    EXPECT_EQ(state().editor_title_text(), QString());  // not the values of the game before
    state().set_editor_title_text(QStringLiteral("Typed anyway"));
    state().save_details();
    state().revert_details();
    EXPECT_EQ(ui::running_jobs(), 0u);
    EXPECT_EQ(status(), QStringLiteral("Couldn't read this game's details: no game has the id 14"));

    // A game that can be read fills the form and lets Save on again.
    pick_and_load(2);
    EXPECT_TRUE(state().editor_form_loaded());
    EXPECT_EQ(status(), QString());
    EXPECT_EQ(state().editor_title_text().toStdString(), stored(3).title);
}

TEST_F(EditorSaveTest, AFailedSaveLeavesTheFormUnsavedAndTheNextSaveGoes) {
    pick_and_load(0);
    const storage::GameDetails before = stored(1);
    run_sql("CREATE TRIGGER refuse_edits BEFORE UPDATE ON games BEGIN SELECT RAISE(ABORT, 'the disk said no'); END;");
    state().set_editor_title_text(QStringLiteral("Renamed"));
    state().save_details();
    ASSERT_TRUE(settle_until([&] { return saves_done(); }));
    EXPECT_EQ(status(), QStringLiteral("Couldn't save, and nothing was changed: the disk said no"));
    EXPECT_EQ(state().editor_game_title().toStdString(), before.title);  // the heading is not the unsaved title
    EXPECT_EQ(state().editor_title_text(), QStringLiteral("Renamed"));  // what was typed stays
    EXPECT_EQ(stored(1), before);
    // What is kept as stored is still the library's value, so Revert brings that back.
    ASSERT_TRUE(editor_state(ui_state()).stored);
    EXPECT_EQ(editor_state(ui_state()).stored->title, before.title);
    state().revert_details();
    EXPECT_EQ(state().editor_title_text().toStdString(), before.title);
    EXPECT_EQ(status(), QStringLiteral("Changes undone."));

    run_sql("DROP TRIGGER refuse_edits;");
    state().set_editor_title_text(QStringLiteral("Renamed"));
    state().save_details();
    ASSERT_TRUE(settle_until([&] { return saves_done(); }));
    EXPECT_EQ(status(), QStringLiteral("Saved."));
    EXPECT_EQ(stored(1).title, "Renamed");
}

TEST_F(EditorSaveTest, QuickSavesLeaveTheNewestValuesAndRevertWaitsForThem) {
    pick_and_load(0);
    for (const char* title : {"One", "Two", "Three"}) {
        state().set_editor_title_text(QString::fromUtf8(title));
        state().save_details();
    }
    // Revert asked while the saves run: once they have answered it shows what was saved last.
    state().set_editor_title_text(QStringLiteral("Four, never saved"));
    state().revert_details();
    EXPECT_EQ(state().editor_title_text(), QStringLiteral("Four, never saved"));
    ASSERT_TRUE(settle_until([&] { return saves_done(); }));
    EXPECT_EQ(stored(1).title, "Three");
    EXPECT_EQ(state().editor_title_text(), QStringLiteral("Three"));
    EXPECT_EQ(status(), QStringLiteral("Changes undone."));
    EXPECT_EQ(state().editor_game_title(), QStringLiteral("Three"));

    // After a save, Revert goes back to the saved values, not to those first loaded.
    state().set_editor_title_text(QStringLiteral("Five"));
    state().revert_details();
    EXPECT_EQ(state().editor_title_text(), QStringLiteral("Three"));
}

// Velto closes while a save is still writing (another connection holds the write lock for a
// moment): the close waits for it, so the library has the title once the close's save returns.
TEST_F(EditorSaveTest, AtCloseASaveStillWritingIsWaitedFor) {
    pick_and_load(0);
    auto holder = storage::open_library_db(dir.path() / storage::LIBRARY_FILE_NAME);
    ASSERT_TRUE(holder);
    ASSERT_TRUE(holder->execute_batch("BEGIN IMMEDIATE"));
    state().set_editor_title_text(QStringLiteral("Waited for"));
    state().save_details();
    ASSERT_FALSE(editor_state(ui_state()).saves.empty());
    std::thread let_go([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_TRUE(holder->execute_batch("COMMIT"));
    });
    // The event loop has ended: the save's own answer never arrives.
    save_editor_edits_before_exit(ui_state());
    EXPECT_EQ(stored(1).title, "Waited for") << "the close did not wait for the save under way";
    let_go.join();
}

// Velto closes while two games' saves are writing, each with a later save of the game queued behind
// it (typed, then another game picked): the close writes the queued ones too, after those under way.
TEST_F(EditorSaveTest, AtCloseTheSavesQueuedBehindThoseUnderWayAreWrittenToo) {
    auto holder = storage::open_library_db(dir.path() / storage::LIBRARY_FILE_NAME);
    ASSERT_TRUE(holder);
    ASSERT_TRUE(holder->execute_batch("BEGIN IMMEDIATE"));
    for (const std::uint64_t index : {0, 1}) {
        pick_and_load(index);
        state().set_editor_title_text(QStringLiteral("Under way %1").arg(index));
        state().save_details();
        state().set_editor_title_text(QStringLiteral("Queued %1").arg(index));
        state().set_editor_notes_text(QStringLiteral("Typed %1").arg(index));
        pick(index + 2);  // leaving the game saves what was typed, behind the save under way
    }
    for (const std::int64_t id : {1, 2}) {
        const auto saves = editor_state(ui_state()).saves.find(id);
        ASSERT_NE(saves, editor_state(ui_state()).saves.end()) << id;
        ASSERT_TRUE(saves->second.running) << id;
        ASSERT_FALSE(saves->second.queued.empty()) << id;
    }
    std::thread let_go([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_TRUE(holder->execute_batch("COMMIT"));
    });
    save_editor_edits_before_exit(ui_state());
    let_go.join();
    for (const std::int64_t id : {1, 2}) {
        SCOPED_TRACE(id);
        const storage::GameDetails after = stored(id);
        EXPECT_EQ(after.title, "Queued " + std::to_string(id - 1));
        EXPECT_EQ(after.notes, "Typed " + std::to_string(id - 1));
    }
}

// A save that failed just before the close, whose answer the ended event loop never delivered, is
// tried once more by the close.
TEST_F(EditorSaveTest, AtCloseASaveThatFailedIsTriedAgain) {
    pick_and_load(0);
    run_sql("CREATE TRIGGER refuse_edits BEFORE UPDATE ON games BEGIN SELECT RAISE(ABORT, 'the disk said no'); END;");
    state().set_editor_title_text(QStringLiteral("Tried again"));
    state().save_details();
    ASSERT_TRUE(ui::wait_for_jobs(std::chrono::seconds(10)));
    ASSERT_TRUE(editor_state(ui_state()).saves.at(1).running) << "the failure was delivered";
    run_sql("DROP TRIGGER refuse_edits;");
    save_editor_edits_before_exit(ui_state());
    EXPECT_EQ(stored(1).title, "Tried again") << "the failed save was not tried again";
}

TEST_F(EditorSaveTest, AGameRemovedMeanwhileIsSaidSo) {
    pick_and_load(0);
    run_sql("PRAGMA foreign_keys = ON; DELETE FROM games WHERE id = 1;");
    state().save_details();
    ASSERT_TRUE(settle_until([&] { return saves_done(); }));
    EXPECT_EQ(status(), QStringLiteral("That game is no longer in the library."));

    // The answer for a game the editor has left is not shown over the game it shows now.
    pick_and_load(1);
    state().save_details();
    pick(2);
    ASSERT_TRUE(settle_until([&] { return saves_done(); }));
    EXPECT_NE(status(), QStringLiteral("Saved."));
}

}  // namespace
}  // namespace velto::screens
