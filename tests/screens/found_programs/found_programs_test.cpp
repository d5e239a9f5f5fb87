// The found-programs checklist: its row window as values, the card that holds its rows and footer at
// every size, ticking, leaving, and the ticked programs really added to a real library through the
// scan job, the checklist and the add job.
#include "../screen_fixture.hpp"

#include "screens/dispatcher.hpp"
#include "screens/found_programs/found_programs.hpp"
#include "screens/found_programs/found_programs_jobs.hpp"
#include "screens/screen_entries.hpp"
#include "screens/settings/settings_actions.hpp"
#include "storage/library.hpp"
#include "support/temp_dir.hpp"
#include "ui/jobs.hpp"
#include "ui/ui_proxy.hpp"

#include <QQuickItem>
#include <QTest>

#include <fmt/format.h>

#include <fstream>

namespace velto::screens {
namespace {

using input::Action;
using ui::OverlayKind;

// The expected values all fit focus minus (shown - 1) / 2, held between 0 and count minus shown.
// With ten rows the offset is 4, so focus 12 gives row 8; with seven it is 3, so 12 gives 9. Focus
// equal to count stands for the Add button: 25 - 4 = 21 is pulled back to 25 - 10 = 15. The
// numbers are unsigned, so a bare 3 - 4 would wrap; near the top, and when the list is shorter
// than the window, the answer must be 0.
TEST(FoundProgramsWindow, FirstRowKeepsTheFocusFifthAndStopsAtBothEnds) {
    const struct {
        std::uint64_t focus, count, shown, first;
    } cases[] = {
        {12, 25, 10, 8},   // rows 8 to 17
        {25, 25, 10, 15},  // the Add button: rows 15 to 24
        {0, 25, 10, 0},   {3, 25, 10, 0},  {2, 3, 10, 0},   {3, 3, 10, 0},
        {12, 25, 7, 9},    // seven rows: the focus fourth from the top
        {12, 25, 1, 12},  {0, 0, 10, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "focus " << c.focus << " of " << c.count << ", " << c.shown << " shown");
        EXPECT_EQ(found_first_row(c.focus, c.count, c.shown), c.first);
    }
}

TEST(FoundProgramsWindow, RowsFitTheCardBetweenHeadingAndFooter) {
    // 720 high: 672 inside the padding, less a 27 heading, a 47 footer and three gaps, is room for 10.
    EXPECT_EQ(found_rows_on_screen(720, 27, 47), 10u);
    // However much room there is, the count stops at the cap.
    EXPECT_EQ(found_rows_on_screen(2000, 27, 47), MAX_FOUND_ROWS);
    EXPECT_EQ(found_rows_on_screen(552, 27, 47), 7u);
    // The second heading line takes 27 more from the rows' room, which costs one whole row against
    // the case above.
    EXPECT_EQ(found_rows_on_screen(552, 54, 47), 6u);  // a heading on two lines
    // 100 less 48 of padding leaves 52, below the 74 that heading and footer need. The answer must
    // still be one, so that the focused program has a row to appear in.
    EXPECT_EQ(found_rows_on_screen(100, 27, 47), 1u);
}

// Three wordings: a prompt when nothing is ticked, the singular for exactly one, and the plural
// from two up.
TEST(FoundProgramsWindow, AddLabelCountsTheTicked) {
    EXPECT_EQ(found_add_label(0), "Tick a game to add it");
    EXPECT_EQ(found_add_label(1), "Add 1 game");
    EXPECT_EQ(found_add_label(25), "Add 25 games");
}

// Shared ground for the tests that need a window: each test gets its own temporary folder, which
// holds both its library database and the programs it creates.
class FoundProgramsTest : public testing::ScreenTest {
protected:
    // The base SetUp must run first, since the window used below comes from it. The wait for
    // exposure matters because the tests check active focus and send mouse clicks, which need a
    // window really on screen.
    void SetUp() override {
        ScreenTest::SetUp();
        window->globals().set_reduced_motion(true);
        window->show();
        window->quick_window().resize(1920, 1080);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window->quick_window()));
        start_database(dir.path(), 5);
    }
    void TearDown() override {
        // Jobs must be finished before the base class takes the screen down, as they work on the
        // library and files of this test. One still running after ten seconds fails the test.
        EXPECT_TRUE(ui::wait_for_jobs(std::chrono::seconds(10)));
        ScreenTest::TearDown();
    }

    // Only titles and paths are filled in; no files are created, because these lists go straight
    // to the checklist without a scan. Two-digit numbers keep the titles easy to match to their
    // index: row 8 is "Game 08".
    std::vector<stores::FoundProgram> programs(int count) {
        std::vector<stores::FoundProgram> all;
        for (int i = 0; i < count; ++i) all.push_back({fmt::format("Game {:02}", i), dir / fmt::format("{:02}/game.exe", i)});
        return all;
    }
    // Only the rows in the current window come back, not the whole list: 10 titles for 25 programs
    // on a large screen.
    std::vector<std::string> shown_titles() {
        std::vector<std::string> all;
        for (const ui::FoundProgram& row : state().found_programs()->rows()) all.push_back(row.name.toStdString());
        return all;
    }
    // Actions go straight to the dispatcher, with no key events, so the state can be checked as
    // soon as this returns.
    void press(Action action, int times = 1) {
        for (int i = 0; i < times; ++i) dispatch_input_action(ui_state(), action);
    }
    /// The titles of the games added from the test's folders.
    std::vector<std::string> local_titles() {
        // The library file is read through a connection of its own, so the titles returned are
        // those really stored, whatever the screen state says.
        auto conn = storage::open_library_db(dir.path() / storage::LIBRARY_FILE_NAME);
        EXPECT_TRUE(conn);
        std::vector<std::string> titles;
        // A launch target counts when its source is "Local" and its key begins with this test's
        // folder; ?1 appears twice but is bound once. Uppercase titles sort before lowercase ones,
        // which is why a later test expects "WinGame" ahead of "start game".
        auto stmt = conn->prepare("SELECT g.title FROM games g JOIN launch_targets t ON t.game_id = g.id "
                                  "JOIN sources s ON s.id = t.source_id WHERE s.name = 'Local' AND substr(t.source_key, 1, length(?1)) = ?1 "
                                  "ORDER BY g.title");
        EXPECT_TRUE(stmt);
        EXPECT_TRUE(stmt->bind_all(dir.path().string()));
        while (stmt->step().value_or(false)) titles.push_back(stmt->get<std::string>(0).value_or(""));
        return titles;
    }

    velto::testing::TempDir dir;
};

TEST_F(FoundProgramsTest, TheRowsOnScreenFollowTheFocusAndTheAddButtonLightsAtTheEnd) {
    ui::UiState& s = ui_state();
    open_found_programs(s, programs(25));
    lay_out();
    EXPECT_EQ(s.overlay.tag, OverlayKind::FoundPrograms);
    EXPECT_TRUE(state().found_programs_open());
    // Opening the checklist must also hand it the keyboard focus, not just draw it.
    EXPECT_EQ(qml(QStringLiteral("foundOverlay.focus_holder.activeFocus")).toBool(), true);
    EXPECT_EQ(state().found_count(), 25);
    // Nothing has been ticked by hand, so this shows that programs arrive ticked.
    EXPECT_EQ(state().found_add_label(), QStringLiteral("Add 25 games"));
    EXPECT_EQ(shown_titles().size(), 10u);

    // From 0, twelve presses give focus 12, and 12 - 4 = 8 puts rows 8 to 17 on screen.
    press(Action::Down, 12);
    EXPECT_EQ(state().found_index(), 12);
    EXPECT_EQ(state().found_first_row(), 8);
    EXPECT_EQ(shown_titles().front(), "Game 08");
    EXPECT_EQ(shown_titles().back(), "Game 17");
    EXPECT_FALSE(item("foundAddButton")->property("selected").toBool());

    press(Action::PageDown, 3);  // stops on the Add button, one past the last program
    EXPECT_EQ(state().found_index(), 25);
    EXPECT_EQ(state().found_first_row(), 15);
    EXPECT_EQ(shown_titles().front(), "Game 15");
    EXPECT_EQ(shown_titles().back(), "Game 24");
    EXPECT_TRUE(item("foundAddButton")->property("selected").toBool());
    // Four pages must cover the 25 places back to the top, and the focus holds at 0 if they would
    // go further.
    press(Action::PageUp, 4);
    EXPECT_EQ(state().found_index(), 0);
}

TEST_F(FoundProgramsTest, RowsAndFooterStayInsideTheCardAtEverySize) {
    const struct {
        int w, h;
        std::size_t rows;
    } sizes[] = {{1920, 1080, 10}, {1280, 720, 9}, {800, 600, 7}, {640, 420, 3}};
    // The 720 high window shows 9 rows, while the row calculation above gives 10 for a height of
    // 720, so window sizes can't be fed to that calculation as they are.
    for (const auto& size : sizes) {
        SCOPED_TRACE(::testing::Message() << size.w << "x" << size.h);
        resize(size.w, size.h);
        // Opening the list afresh on each pass puts the focus back on row 0. Without that, the 24
        // presses would run on to the Add button from the second size onwards.
        open_found_programs(ui_state(), programs(25));
        press(Action::Down, 24);
        lay_out();
        const std::size_t rows = static_cast<std::size_t>(state().found_programs()->rows().size());
        EXPECT_EQ(rows, size.rows);
        const QRectF card = scene_rect("foundCard");
        const QRectF footer = scene_rect("foundFooterRow");
        // The card's padding is 24 on each side (720 less 672, halved); the half pixel allows for
        // rounding.
        EXPECT_LE(footer.bottom(), card.bottom() - 23.5);
        // Row items are numbered by place on screen, not by program: with three rows, foundRow2
        // shows program 24.
        EXPECT_LE(scene_rect(("foundRow" + std::to_string(rows - 1)).c_str()).bottom(), footer.top());
        EXPECT_EQ(state().found_first_row() + static_cast<int>(rows) - 1, 24);  // the focus, last, on screen
        QQuickItem* focused = item(("foundRow" + std::to_string(rows - 1)).c_str());
        ASSERT_NE(focused, nullptr);
        // The border is a grouped QML property, so its width is read through the object it
        // returns. A width of 2 marks the focused row.
        EXPECT_EQ(focused->property("border").value<QObject*>()->property("width").toInt(), 2);
    }
}

TEST_F(FoundProgramsTest, TicksFlipByKeyAndClickAndNothingTickedAddsNothing) {
    ui::UiState& s = ui_state();
    open_found_programs(s, programs(3));
    lay_out();
    // Every row has a mark of this name; the check relies on the lookup giving the first row's.
    EXPECT_EQ(item("foundRowMark")->property("text").toString(), QStringLiteral("☑"));
    press(Action::Confirm);  // unticks the first
    EXPECT_FALSE(s.found_programs[0].ticked);
    EXPECT_EQ(state().found_add_label(), QStringLiteral("Add 2 games"));
    EXPECT_EQ(item("foundRowMark")->property("text").toString(), QStringLiteral("☐"));
    // A click on the third row focuses it and flips it.
    QTest::mouseClick(&window->quick_window(), Qt::LeftButton, {}, centre_of("foundRow2"));
    EXPECT_EQ(s.found_focus, 2u);
    EXPECT_FALSE(s.found_programs[2].ticked);
    // Only the middle program is still ticked here. The click left the focus on row 2, so one step
    // up reaches it and Confirm clears the last tick.
    press(Action::Up);
    press(Action::Confirm);
    EXPECT_EQ(state().found_add_label(), QStringLiteral("Tick a game to add it"));

    // The Add button with nothing ticked: the checklist stays and nothing starts.
    QTest::mouseClick(&window->quick_window(), Qt::LeftButton, {}, centre_of("foundAddButton"));
    // Focus 3 is one past the last of three programs, the Add button's place. The click moves the
    // focus there even though nothing can be added.
    EXPECT_EQ(s.found_focus, 3u);
    EXPECT_EQ(s.overlay.tag, OverlayKind::FoundPrograms);
    EXPECT_TRUE(state().found_programs_open());
    EXPECT_EQ(ui::running_jobs(), 0u);
    EXPECT_TRUE(state().add_games_status().isEmpty());

    // Back leaves without adding, on the Library settings with no row focused.
    press(Action::Back);
    EXPECT_TRUE(s.found_programs.empty());
    EXPECT_FALSE(state().found_programs_open());
    // The checklist was opened directly in this test, so leaving it must bring up the settings
    // itself rather than uncover a page already open.
    EXPECT_EQ(s.overlay.tag, OverlayKind::Settings);
    EXPECT_TRUE(state().settings_open());
    EXPECT_EQ(state().settings_section(), 2);
    EXPECT_FALSE(state().settings_in_section());
    EXPECT_TRUE(local_titles().empty());
}

TEST_F(FoundProgramsTest, AScanOpensTheChecklistAndTheTickedProgramsAreAdded) {
    ui::UiState& s = ui_state();
    // Wine is there, so the Windows programs can start.
    std::filesystem::create_directories(dir / "bin");
    // One byte is enough, as the test never launches anything; the scan has only to find a file
    // named wine on PATH.
    std::ofstream(dir / "bin" / "wine").put('x');
    const std::string path_value = (dir / "bin").string();
    // PATH holds only this folder, so a Wine installed on the machine running the test plays no
    // part. It has to be set before the scan starts.
    velto::testing::EnvGuard path_guard{"PATH", path_value.c_str()};
    const std::filesystem::path folder = dir / "games";
    // Four programs are created but three are expected in the list: setup.exe is left out.
    for (const char* name : {"beta/beta.exe", "Alpha/Alpha.exe", "zeta/zeta.exe", "alpha2/setup.exe"}) {
        std::filesystem::create_directories((folder / name).parent_path());
        std::ofstream(folder / name).put('x');
    }
    scan_folder(s, folder);
    // The scan is a job, so this message is checked before waiting; it is gone once the checklist
    // opens.
    EXPECT_EQ(state().add_games_status().toStdString(), "Looking in " + folder.string() + "…");
    ASSERT_TRUE(ui::testing::wait_until([&] { return state().found_programs_open(); }));
    EXPECT_TRUE(state().add_games_status().isEmpty());
    EXPECT_EQ(shown_titles(), (std::vector<std::string>{"Alpha", "beta", "zeta"}));

    press(Action::Down);
    press(Action::Confirm);  // beta unticked
    // From row 1, two steps pass zeta on row 2 and land on 3, the Add button.
    press(Action::Down, 2);
    press(Action::Confirm);  // Add
    // The list is emptied as soon as adding starts, so the job can't depend on it while it runs.
    EXPECT_TRUE(s.found_programs.empty());
    EXPECT_FALSE(state().found_programs_open());
    EXPECT_EQ(state().settings_section(), 2);
    EXPECT_EQ(state().add_games_status(), QStringLiteral("Adding…"));
    // Read while the add is still pending, so that the check at the end shows new queries were
    // made because of it.
    const std::uint64_t before = queries();
    ASSERT_TRUE(ui::testing::wait_until([&] { return state().add_games_status() != QStringLiteral("Adding…"); }));
    EXPECT_EQ(state().add_games_status().toStdString(), "Added 2 games. Find them under the Local store.");
    EXPECT_EQ(local_titles(), (std::vector<std::string>{"Alpha", "zeta"}));
    EXPECT_GT(queries(), before);

    // The same again: nothing new, and the checklist of the earlier scan is not kept.
    scan_folder(s, folder);
    ASSERT_TRUE(ui::testing::wait_until([&] { return state().found_programs_open(); }));
    // The focus stops at the Add button, so three presses reach it whether the list holds one
    // program or three. Either way beta is the only one not yet in the library, hence one game
    // added.
    press(Action::Down, 3);
    press(Action::Confirm);
    // This works only because Confirm sets the "Adding…" text at once; otherwise the wait would
    // end before the job had begun.
    ASSERT_TRUE(ui::testing::wait_until([&] { return state().add_games_status() != QStringLiteral("Adding…"); }));
    EXPECT_EQ(state().add_games_status().toStdString(), "Added 1 game. Find it under the Local store.");
}

// What could not start is listed unticked with the scan's reason: a Windows program without Wine,
// and a Linux program by its name without its execute bit, whose bit stays as it was.
TEST_F(FoundProgramsTest, WhatCannotStartIsListedWithItsReasonAndCannotBeTicked) {
    ui::UiState& s = ui_state();
    // This folder is never created, so no Wine can be found on PATH.
    const std::string path_value = (dir / "no-programs-here").string();
    velto::testing::EnvGuard path_guard{"PATH", path_value.c_str()};
    const std::filesystem::path folder = dir / "games";
    // The folder names differ from the file names in capitals and hyphens, so the lowercase titles
    // expected below show that names come from the files.
    for (const char* game : {"Linux Game", "Native Game", "Windows Game"}) std::filesystem::create_directories(folder / game);
    const std::filesystem::path script = folder / "Linux Game" / "linux-game";
    std::ofstream(script) << "#!/bin/sh\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    const std::filesystem::path native = folder / "Native Game" / "native-game.x86_64";
    // The literal is split because E is a hexadecimal digit: written as one string, the escape
    // would swallow it.
    std::ofstream(native) << "\x7f" "ELF";
    const auto unstartable = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
    std::filesystem::permissions(native, unstartable);
    std::ofstream(folder / "Windows Game" / "windows-game.exe") << "MZ";

    scan_folder(s, folder);
    ASSERT_TRUE(ui::testing::wait_until([&] { return state().found_programs_open(); }));
    EXPECT_EQ(shown_titles(), (std::vector<std::string>{"linux game", "native game", "windows game"}));
    const auto rows = state().found_programs()->rows();
    // An assertion that stops the test, since the lines below index the rows.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_TRUE(rows[0].ticked);
    EXPECT_FALSE(rows[1].ticked);
    EXPECT_EQ(rows[1].path.toStdString(),
              native.string() + "  ·  Isn't a program that can start: a Linux program or script needs its execute bit");
    EXPECT_FALSE(rows[2].ticked);
    EXPECT_EQ(rows[2].path.toStdString(),
              (folder / "Windows Game" / "windows-game.exe").string() + "  ·  Needs Wine to start, and Wine isn't installed");
    // The focus starts on 0, so the first press reaches row 1 and the second row 2; one more after
    // the loop reaches Add.
    for (int row = 1; row <= 2; ++row) {
        press(Action::Down);
        press(Action::Confirm);  // stays unticked: it could not start
        EXPECT_FALSE(s.found_programs[static_cast<std::size_t>(row)].ticked) << row;
    }
    EXPECT_EQ(state().found_add_label(), QStringLiteral("Add 1 game"));
    press(Action::Down);
    press(Action::Confirm);  // Add
    ASSERT_TRUE(ui::testing::wait_until([&] { return state().add_games_status().startsWith(QStringLiteral("Added")); }));
    EXPECT_EQ(local_titles(), (std::vector<std::string>{"linux game"}));
    // Neither scanning nor adding may grant the execute bit to a file that lacked it.
    EXPECT_EQ(std::filesystem::status(native).permissions(), unstartable);
}

// "Add a game…" on the Library page, with the picker answered as a person would: what the folder
// scan would not list or could not start is refused with the scan's reason and nothing is added;
// the same files are added once they can start.
TEST_F(FoundProgramsTest, AddAGameRefusesWhatCannotStartWithTheScansReasons) {
    const std::filesystem::path folder = dir / "chosen";
    // The folder starts empty, so the path called with_wine offers no Wine until the loop below
    // puts the file there.
    std::filesystem::create_directories(folder / "bin");
    const std::filesystem::path script = folder / "start-game.sh";
    std::ofstream(script) << "#!/bin/sh\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const std::filesystem::path windows = folder / "WinGame.exe";
    std::ofstream(windows) << "MZ";
    const std::filesystem::path native = folder / "Native.x86_64";
    std::ofstream(native) << "\x7f" "ELF";
    std::filesystem::permissions(native, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const std::string no_wine = (dir / "no-programs-here").string();
    const std::string with_wine = (folder / "bin").string();

    // The titles are everything in the library after the case, not just what it added, so they
    // build up and the cases must keep their order.
    struct Case {
        const char* name;
        std::filesystem::path program;
        const std::string* path_value;
        std::string notice;
        std::vector<std::string> titles;
    };
    const Case cases[] = {
        {"a script without the execute bit", script, &with_wine,
         "Couldn't add start-game.sh: Isn't a program that can start: a Linux program or script needs its execute bit.", {}},
        {"a Windows program and no Wine on PATH", windows, &no_wine,
         "Couldn't add WinGame.exe: Needs Wine to start, and Wine isn't installed.", {}},
        {"a Linux program by its name without the execute bit", native, &with_wine,
         "Couldn't add Native.x86_64: Isn't a program that can start: a Linux program or script needs its execute bit.", {}},
        {"the script once it may run", script, &with_wine, "Added 1 game. Find it under the Local store.", {"start game"}},
        {"the Windows program with Wine there", windows, &with_wine, "Added 1 game. Find it under the Local store.",
         {"WinGame", "start game"}},
    };
    open_settings_at(ui_state(), "Library");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both changes are made one case ahead of the one that needs them: the script gets its bit
        // during the native program's case, and wine appears during the script's. Neither affects
        // the case it is made in, but moving a case means adjusting these indexes.
        if (&c == &cases[2]) std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        if (&c == &cases[3]) std::ofstream(folder / "bin" / "wine").put('x');
        velto::testing::EnvGuard path_guard{"PATH", c.path_value->c_str()};
        // The picker answers at once with this case's program, so no dialog opens. It refers to
        // the current case, and each pass replaces it.
        set_settings_pickers({.file = [&](std::string_view) { return std::optional(c.program); }, .folder = {}});
        QQuickItem* button = window->find_item("addGameButton");
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible());
        QTest::mouseClick(&window->quick_window(), Qt::LeftButton, {},
                          button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
        // The status is empty until the click takes effect and "Adding…" while the job runs;
        // anything else is the outcome, whether added or refused.
        ASSERT_TRUE(ui::testing::wait_until([&] {
            return !state().add_games_status().isEmpty() && state().add_games_status() != QStringLiteral("Adding…");
        }));
        EXPECT_EQ(state().add_games_status().toStdString(), c.notice);
        EXPECT_EQ(local_titles(), c.titles);
        // The last two cases end with the same text, so without clearing it the wait in the second
        // would be satisfied by the first one's notice.
        state().set_add_games_status({});
    }
    // Clearing the pickers keeps later tests from calling one that refers to this test's cases.
    set_settings_pickers({});
}

TEST_F(FoundProgramsTest, AScanThatFindsNothingOrCannotReadSaysSoAndKeepsTheSettings) {
    ui::UiState& s = ui_state();
    const std::filesystem::path empty = dir / "empty";
    std::filesystem::create_directories(empty);
    open_settings_at(s, "Library");
    scan_folder(s, empty);
    // Kept so the wait can end on any change of text; the exact wording is checked afterwards.
    const QString looking = state().add_games_status();
    ASSERT_TRUE(ui::testing::wait_until([&] { return state().add_games_status() != looking; }));
    EXPECT_EQ(state().add_games_status().toStdString(),
              "Didn't find any games in " + empty.string() + ". Velto looks for programs up to four folders deep.");
    EXPECT_TRUE(state().settings_open());
    EXPECT_FALSE(state().found_programs_open());

    const std::filesystem::path missing = dir / "missing";
    scan_folder(s, missing);
    ASSERT_TRUE(ui::testing::wait_until([&] { return state().add_games_status().startsWith(QStringLiteral("Couldn't look in")); }));
    // Only the part up to the colon is fixed here; the reason that follows is left open.
    EXPECT_TRUE(state().add_games_status().startsWith(QString::fromStdString("Couldn't look in " + missing.string() + ": ")));
    EXPECT_EQ(s.overlay.tag, OverlayKind::Settings);
}

}  // namespace
}  // namespace velto::screens
