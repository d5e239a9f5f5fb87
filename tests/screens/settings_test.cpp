// The settings: the cursor's steps, what the window shows of them, the Controller rows, and what the
// rows of the Appearance, Accessibility, Library, Sound and Controller sections write and do, the
// jobs among them included. Settings writes are read from the database thread's queue, or, where a
// write must fail, from a real database thread over a library that refuses it.
#include "screen_fixture.hpp"

#include "library_generator.hpp"
#include "screens/dispatcher.hpp"
#include "screens/screen_entries.hpp"
#include "screens/settings/settings_actions.hpp"
#include "screens/settings/settings_nav.hpp"
#include "screens/settings/settings_rows.hpp"
#include "storage/game_data.hpp"
#include "storage/library.hpp"
#include "storage/settings.hpp"
#include "support/temp_dir.hpp"
#include "ui/library_results.hpp"
#include "ui/ui_proxy.hpp"

#include <QTest>

#include <fmt/format.h>

#include <fstream>

namespace velto::screens {
namespace {

using input::Action;
using Writes = testing::SettingWrites;
using ui::testing::wait_until;

// Each case sends one action through settings_step and checks both the returned step and the
// cursor it leaves. A case that expects Nothing, Close or Activate also expects the cursor
// unchanged; only Moved goes with a new position.
TEST(SettingsStep, EveryActionOnTheTabsAndInASection) {
    using Step = SettingsStep;
    // The three values of a SettingsNav are the section, the row and whether the cursor is inside
    // the section. A row can stay set while the cursor is on the tabs, as {2, 5, false} shows;
    // entering a section then starts at row 0 regardless.
    struct Case {
        const char* name;
        SettingsNav before;
        Action action;
        SettingsNav after;
        Step step;
    };
    // The edges follow from the counts: sections run from 0 to 8, Appearance's rows from 0 to 12,
    // Accessibility has row 0 alone, and Controller's rows run from 0 to 13. A new row or section
    // shifts these numbers, and the click() rows used further down with them.
    const Case cases[] = {
        {"up on the first tab", {0, 0, false}, Action::Up, {0, 0, false}, Step::Nothing},
        {"up a tab", {4, 0, false}, Action::Up, {3, 0, false}, Step::Moved},
        {"down a tab", {4, 0, false}, Action::Down, {5, 0, false}, Step::Moved},
        {"down on the last tab", {8, 0, false}, Action::Down, {8, 0, false}, Step::Nothing},
        {"left on the tabs", {2, 0, false}, Action::Left, {2, 0, false}, Step::Nothing},
        {"right enters at row 0", {2, 5, false}, Action::Right, {2, 0, true}, Step::Moved},
        {"confirm enters at row 0", {7, 3, false}, Action::Confirm, {7, 0, true}, Step::Moved},
        {"back on the tabs closes", {3, 0, false}, Action::Back, {3, 0, false}, Step::Close},
        {"settings on the tabs closes", {3, 0, false}, Action::Settings, {3, 0, false}, Step::Close},
        {"up from row 0 leaves the section", {6, 0, true}, Action::Up, {6, 0, false}, Step::Moved},
        {"left from row 0 leaves the section", {6, 0, true}, Action::Left, {6, 0, false}, Step::Moved},
        {"up a row", {0, 3, true}, Action::Up, {0, 2, true}, Step::Moved},
        {"right a row", {0, 3, true}, Action::Right, {0, 4, true}, Step::Moved},
        {"down from the Shelf tile to cover fit", {0, 10, true}, Action::Down, {0, 11, true}, Step::Moved},
        {"down on Appearance's last row", {0, 12, true}, Action::Down, {0, 12, true}, Step::Nothing},
        {"down on Accessibility's only row", {1, 0, true}, Action::Down, {1, 0, true}, Step::Nothing},
        {"down on Controller's last row", {7, 13, true}, Action::Down, {7, 13, true}, Step::Nothing},
        {"back leaves the section, keeping the row", {7, 5, true}, Action::Back, {7, 5, false}, Step::Moved},
        {"confirm runs the row", {7, 5, true}, Action::Confirm, {7, 5, true}, Step::Activate},
        {"settings inside a section", {7, 5, true}, Action::Settings, {7, 5, true}, Step::Nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // settings_step changes the cursor it is given, so it works on a copy and the table stays
        // as written.
        SettingsNav nav = c.before;
        EXPECT_EQ(settings_step(nav, c.action), c.step);
        EXPECT_EQ(nav, c.after);
    }
    EXPECT_EQ(settings_focus_line({2, 3, true}), 12);
    EXPECT_EQ(settings_focus_line({6, 3, false}), 6);
}

// The list is ten button rows, 0 to 9, followed by the four options at 10 to 13. The button names
// depend on the controller family: the button for Choose is Cross for family 1 and B for family 2.
TEST(SettingsRows, ControllerRowsByFamilyMapAndOptions) {
    // A copy, because entry 8 is changed below and the last check needs the untouched default map
    // again.
    input::ButtonMap map = input::DEFAULT_BUTTON_MAP;
    auto rows = controller_rows(map, {.family = 1, .rumble = true, .saver_minutes = 5, .autostart = false});
    ASSERT_EQ(rows.size(), 14u);
    EXPECT_EQ(rows[0], (ControllerRow{"Choose", "Cross"}));
    EXPECT_EQ(rows[4], (ControllerRow{"Previous platform", "L1"}));
    EXPECT_EQ(rows[9], (ControllerRow{"Settings", "R3"}));
    EXPECT_EQ(rows[10], (ControllerRow{"Rumble when moving", "On"}));
    EXPECT_EQ(rows[11], (ControllerRow{"Screensaver in Play", "After 5 minutes"}));
    EXPECT_EQ(rows[12], (ControllerRow{"Start Velto in Play when I log in", "Off"}));
    EXPECT_EQ(rows[13], (ControllerRow{"Put every button back the standard way", ""}));

    // Two buttons for Search and none for Surprise me: the first pair names it, the other is empty.
    map[8].action = Action::Search;
    rows = controller_rows(map, {.family = 2, .awaiting = static_cast<std::uint8_t>(Action::Back), .saver_minutes = 0});
    EXPECT_EQ(rows[0].value, "B");
    EXPECT_EQ(rows[1].value, "Press a button…");
    EXPECT_EQ(rows[3].value, "X");
    EXPECT_EQ(rows[8].value, "");
    EXPECT_EQ(rows[11].value, "Off");
    // Family 9 gets the name A for the same button, so a family other than the two above still
    // yields a name instead of an empty value.
    EXPECT_EQ(controller_rows(input::DEFAULT_BUTTON_MAP, {.family = 9})[0].value, "A");
}

TEST(SettingsRows, SteppingAndCountedTexts) {
    // The volume goes up in quarters and wraps from 100 to 25, so pressing the row never arrives
    // at silence. A value between the steps, such as 33, goes to 25 and not up to 50.
    const std::pair<int, int> volumes[] = {{25, 50}, {50, 75}, {75, 100}, {100, 25}, {33, 25}};
    for (auto [from, to] : volumes) EXPECT_EQ(next_volume(static_cast<std::uint8_t>(from)), to) << from;
    // The minutes wrap through 0, which the Controller row shows as Off.
    const std::pair<int, int> savers[] = {{0, 5}, {5, 10}, {10, 20}, {20, 0}};
    for (auto [from, to] : savers) EXPECT_EQ(next_saver_minutes(static_cast<std::uint8_t>(from)), to) << from;
    EXPECT_EQ(music_found_message(0), "No music files in that folder. Velto plays MP3, FLAC, OGG, WAV and M4A.");
    EXPECT_EQ(music_found_message(1), "Found 1 song.");
    EXPECT_EQ(music_found_message(1234), "Found 1234 songs.");
    // Three forms are needed: none, exactly one (joined with "or") and several (joined with
    // "and").
    EXPECT_EQ(hide_non_games_label(0), "No soundtracks, tools or demos showing");
    EXPECT_EQ(hide_non_games_label(1), "Hide 1 soundtrack, tool or demo");
    EXPECT_EQ(hide_non_games_label(2), "Hide 2 soundtracks, tools and demos");
}

// Runs the settings over a window with the database requests held back, so a test can read which
// settings a press would write. Tests open a section by name, activate rows by number and compare
// the queued writes.
class SettingsTest : public testing::ScreenTest {
protected:
    // The base fixture is set up first, and the requests are held after that, before a test opens
    // the settings or presses a row.
    void SetUp() override {
        ScreenTest::SetUp();
        hold_database_requests(dir.path());
    }
    // The pickers are set by a free function and do not belong to this fixture, so a picker left
    // in place would still answer in the next test. They are cleared before the base fixture is
    // taken down.
    void TearDown() override {
        set_settings_pickers({});
        ScreenTest::TearDown();
    }

    // The zero wait gives the event loop one turn after opening, so that events already posted are
    // handled before a test looks at the window.
    void open(std::string_view section) {
        open_settings_at(ui_state(), section);
        QTest::qWait(0);
    }
    void click(int row) { state().settings_row_activated(row); }
    // Answers the folder question at once with the given path, so no dialog opens. The path is
    // captured by value because the picker outlives this call.
    void choose_folder(const std::filesystem::path& folder) {
        set_settings_pickers({.file = {}, .folder = [folder](std::string_view) { return std::optional(folder); }});
    }

    velto::testing::TempDir dir;
};

TEST_F(SettingsTest, OpeningStartsOnTheTabsAndTheWindowFollowsTheCursor) {
    ui::UiState& s = ui_state();
    // A cursor left over from an earlier visit, inside section 5 at row 2. Opening must drop all
    // three values and start on the named section's tab.
    s.settings_section = 5;
    s.settings_row = 2;
    s.settings_in_section = true;
    open("Controller");
    EXPECT_EQ(s.overlay.tag, ui::OverlayKind::Settings);
    EXPECT_TRUE(state().settings_open());
    EXPECT_EQ(state().settings_section(), 7);
    EXPECT_FALSE(state().settings_in_section());
    EXPECT_EQ(state().settings_focus_line(), 7);
    EXPECT_EQ(state().controller_rows()->rows().size(), 14);

    dispatch_input_action(s, Action::Confirm);
    for (int i = 0; i < 3; ++i) dispatch_input_action(s, Action::Down);
    EXPECT_TRUE(state().settings_in_section());
    EXPECT_EQ(state().settings_row(), 3);
    EXPECT_EQ(state().settings_focus_line(), 12);

    // A tab choice puts the cursor on the tabs at row 0; a click on a row enters the section there.
    state().settings_section_chosen(6);
    EXPECT_EQ(state().settings_section(), 6);
    EXPECT_EQ(state().settings_row(), 0);
    EXPECT_FALSE(state().settings_in_section());
    EXPECT_EQ(state().settings_focus_line(), 6);
    // The last section is 8, so a choice of 9 is ignored and section 6 stays.
    state().settings_section_chosen(9);
    EXPECT_EQ(state().settings_section(), 6);
    click(3);
    EXPECT_TRUE(state().settings_in_section());
    EXPECT_EQ(state().settings_row(), 3);
    EXPECT_EQ(state().settings_focus_line(), 12);

    // Back leaves the section, a second Back closes the dialog and takes the typed keys with it.
    state().set_steam_profile_field_text(QStringLiteral("gabe"));
    state().set_steam_key_field_text(QStringLiteral("0123456789ABCDEF"));
    state().set_steamgriddb_key_field_text(QStringLiteral("griddb"));
    state().set_epic_code_field_text(QStringLiteral("code"));
    state().set_gog_address_field_text(QStringLiteral("https://example.invalid/?code=1"));
    // The cursor is inside the section after the click above, so this first Back only returns to
    // tab 6; the dialog stays open until the second one.
    dispatch_input_action(s, Action::Back);
    EXPECT_TRUE(state().settings_open());
    EXPECT_EQ(state().settings_focus_line(), 6);
    dispatch_input_action(s, Action::Back);
    EXPECT_FALSE(state().settings_open());
    EXPECT_EQ(s.overlay.tag, ui::OverlayKind::None);
    // The profile address is no secret and stays in its field; the four fields checked next are
    // emptied.
    EXPECT_EQ(state().steam_profile_field_text(), QStringLiteral("gabe"));
    for (const QString& secret : {state().steam_key_field_text(), state().steamgriddb_key_field_text(),
                                  state().epic_code_field_text(), state().gog_address_field_text()})
        EXPECT_TRUE(secret.isEmpty()) << secret.toStdString();
}

TEST_F(SettingsTest, TheKeysGoToTheDialogWhileItIsOpenAndBackToTheGridAfter) {
    window->show();
    window->quick_window().requestActivate();
    // Activation is asked of the window system and arrives later. Without an active window there
    // may be no focus item to check, so the test stops here if it does not come.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window->quick_window()));
    open("Appearance");
    ASSERT_NE(window->quick_window().activeFocusItem(), nullptr);
    EXPECT_EQ(window->quick_window().activeFocusItem()->objectName(), QStringLiteral("settingsKeyScope"));
    // Down moves from Appearance's tab, 0, to tab 1, which shows that the key reached the settings
    // cursor and not the grid behind it.
    QTest::keyClick(&window->quick_window(), Qt::Key_Down);
    EXPECT_EQ(state().settings_section(), 1);
    // Escape acts as Back, and on the tabs Back closes the dialog.
    QTest::keyClick(&window->quick_window(), Qt::Key_Escape);
    EXPECT_FALSE(state().settings_open());
    ASSERT_NE(window->quick_window().activeFocusItem(), nullptr);
    EXPECT_EQ(window->quick_window().activeFocusItem()->objectName(), QStringLiteral("gameGridList"));
}

// Rows 0 to 2 are the icons, the art styles start at row 3, row 11 is the cover fit and row 12 the
// trailers. An art style's number is its row less 3, so row 5 writes style 2, "jewel".
TEST_F(SettingsTest, AppearanceRowsWriteTheirSettings) {
    ui::UiState& s = ui_state();
    open("Appearance");
    s.app_settings.app_icon = 1;

    // The icon in use is written again; the art style in use is not.
    click(1);
    // Reading the queued settings also takes them out of the queue, so each check sees only the
    // writes made since the check before it.
    EXPECT_EQ(queued_settings(), (Writes{{"app_icon", "pink"}}));
    EXPECT_EQ(state().app_icon_choice(), 1);
    click(2);
    EXPECT_EQ(queued_settings(), (Writes{{"app_icon", "white"}}));
    EXPECT_EQ(state().app_icon_choice(), 2);

    // The window's row and the state's row are made to differ on purpose. Had Confirm refreshed
    // the window, its row would have become 3, so finding 0 afterwards proves that nothing was
    // shown anew.
    state().set_settings_row(0);
    s.settings_in_section = true;
    s.settings_row = 3;
    dispatch_input_action(s, Action::Confirm);  // Covers, already in use: nothing at all happens
    EXPECT_TRUE(queued_settings().empty());
    EXPECT_EQ(state().settings_row(), 0);

    click(5);
    EXPECT_EQ(queued_settings(), (Writes{{"grid_art", "jewel"}}));
    EXPECT_EQ(s.app_settings.grid_art, 2);
    EXPECT_EQ(state().grid_art_choice(), 2);
    // The database queue's thumbnail kind must follow the art style, or the grid would be given
    // pictures made for another tile: 2 for jewel here, 1 for banner below.
    EXPECT_EQ(s.db->queue->thumb_kind, 2);
    click(4);
    EXPECT_EQ(queued_settings(), (Writes{{"grid_art", "banner"}}));
    EXPECT_EQ(s.db->queue->thumb_kind, 1);

    click(11);
    EXPECT_EQ(queued_settings(), (Writes{{"cover_fit", "true"}}));
    EXPECT_TRUE(state().cover_fit_on());
    // Set by hand so that turning trailers off has a playing trailer to stop.
    state().set_trailer_playing(true);
    click(12);
    EXPECT_EQ(queued_settings(), (Writes{{"trailers", "false"}}));
    EXPECT_FALSE(state().trailers_on());
    EXPECT_FALSE(state().trailer_playing());
    click(12);
    EXPECT_EQ(queued_settings(), (Writes{{"trailers", "true"}}));
    EXPECT_FALSE(state().trailer_playing()) << "turning trailers on starts nothing";
    // Row 13 is one past Appearance's last row, 12. It writes nothing, yet the click still places
    // the cursor there, so the focus line reads 22.
    click(13);
    EXPECT_TRUE(queued_settings().empty());
    EXPECT_EQ(state().settings_focus_line(), 9 + 13);
}

// One message per call: music only with a folder, the volume as a fraction; the window shows the
// stored settings, the music switch included; without the sound thread only the window follows.
TEST_F(SettingsTest, SoundSettingsGoToTheSoundThreadAndTheWindow) {
    ui::UiState& s = ui_state();
    // music is the stored switch and music_sent is what the sound thread should be told. They
    // differ in the first case, where music is on but there is no folder to play from.
    struct Case {
        const char* name;
        bool sounds, music;
        std::optional<std::string> folder;
        std::uint8_t volume;
        bool music_sent;
        const char* volume_text;
    };
    const Case cases[] = {
        {"music on without a folder", true, true, std::nullopt, 25, false, "25%"},
        {"music on with a folder", false, true, "/home/sam/Music", 100, true, "100%"},
        {"music off with a folder", true, false, "/home/sam/Music", 50, false, "50%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.app_settings.sounds = c.sounds;
        s.app_settings.music = c.music;
        s.app_settings.music_folder = c.folder;
        s.app_settings.volume = c.volume;
        // Empties the channel of messages from the setup or the previous case, so that the message
        // read next, and the check that there is no second one, concern this call alone.
        while (sound_rx->try_receive()) {
        }
        apply_sound_settings(s);
        auto command = sound_rx->try_receive();
        ASSERT_TRUE(command);
        const auto* sent = std::get_if<sound::Configure>(&*command);
        ASSERT_NE(sent, nullptr);
        EXPECT_EQ(sent->sounds_on, c.sounds);
        EXPECT_EQ(sent->music_on, c.music_sent);
        EXPECT_FLOAT_EQ(sent->volume, c.volume / 100.0F);
        // The folder is sent even when music is off, as in the third case; only the music flag
        // tells the thread whether to play.
        EXPECT_EQ(sent->music_folder, c.folder ? std::optional<std::filesystem::path>(*c.folder) : std::nullopt);
        EXPECT_FALSE(sound_rx->try_receive()) << "one message";
        EXPECT_EQ(state().menu_sounds_on(), c.sounds);
        EXPECT_EQ(state().music_on(), c.music);
        EXPECT_EQ(state().music_folder_path().toStdString(), c.folder.value_or(""));
        EXPECT_EQ(state().music_volume_text().toStdString(), c.volume_text);
    }

    // Stands for a program running without its sound thread. The volume text must still change to
    // 75%, and the receiver must stay empty.
    s.sound_sender.reset();
    s.app_settings.volume = 75;
    apply_sound_settings(s);
    EXPECT_EQ(state().music_volume_text(), QStringLiteral("75%"));
    EXPECT_FALSE(sound_rx->try_receive());
}

TEST_F(SettingsTest, AccessibilitySoundAndControllerRows) {
    ui::UiState& s = ui_state();
    // Starting values chosen for their next steps: a volume of 75 goes to 100 and then wraps to 25
    // in two presses, and 20 minutes goes to 0 in one.
    s.app_settings.volume = 75;
    s.app_settings.saver_minutes = 20;
    open("Appearance");

    state().settings_section_chosen(1);
    click(0);
    EXPECT_EQ(queued_settings(), (Writes{{"reduced_motion", "true"}}));
    // The choice is held in three places, the window's globals, the row's switch and the state,
    // and one press must change them all.
    EXPECT_TRUE(window->globals().reduced_motion());
    EXPECT_TRUE(state().reduced_motion_on());
    EXPECT_TRUE(s.reduced_motion);

    state().settings_section_chosen(6);
    sound_rx->try_receive();
    click(0);
    click(1);
    click(3);
    click(3);
    // One write for each press, in the order pressed. Row 2, the music folder, is left out because
    // it opens a picker instead of writing at once.
    EXPECT_EQ(queued_settings(), (Writes{{"sounds", "false"}, {"music", "true"}, {"volume", "100"}, {"volume", "25"}}));
    EXPECT_FALSE(state().menu_sounds_on());
    EXPECT_TRUE(state().music_on());
    EXPECT_EQ(state().music_volume_text(), QStringLiteral("25%"));
    // The presses can each send a message, so only the last one tells what the sound thread ends
    // up with.
    std::optional<sound::Configure> last;
    while (auto command = sound_rx->try_receive())
        if (auto* configure = std::get_if<sound::Configure>(&*command)) last = *configure;
    ASSERT_TRUE(last);
    EXPECT_FLOAT_EQ(last->volume, 0.25F);
    EXPECT_FALSE(last->music_on) << "music without a folder plays nothing";

    state().settings_section_chosen(7);
    // Takes away earlier rumble requests, so that the check below counts only those caused by the
    // presses.
    rumbles();
    click(10);
    click(10);
    click(11);
    EXPECT_EQ(queued_settings(), (Writes{{"rumble", "true"}, {"rumble", "false"}, {"saver_minutes", "0"}}));
    // Turning rumble on lets the player feel it once; turning it off sends nothing, so two presses
    // give a single request.
    EXPECT_EQ(rumbles(), std::vector<input::RumbleRequest>{120});
    const auto rows = state().controller_rows()->rows();
    EXPECT_EQ(rows[10].value, QStringLiteral("Off"));
    EXPECT_EQ(rows[11].value, QStringLiteral("Off"));

    // The standard map is written whole, even when nothing differed.
    s.button_map->map[0].action = Action::Back;
    s.button_map->map[1].action = Action::Confirm;
    click(13);
    EXPECT_EQ(s.button_map->map, input::DEFAULT_BUTTON_MAP);
    EXPECT_EQ(queued_settings(), (Writes{{"button_map", input::format_button_map(input::DEFAULT_BUTTON_MAP)}}));
    click(13);
    EXPECT_EQ(queued_settings().size(), 1u);
}

TEST_F(SettingsTest, RemappingWaitsForAControllerButton) {
    ui::UiState& s = ui_state();
    open("Controller");
    // The press comes from something other than a controller. Waiting for a button would then be
    // pointless, so the row only explains itself and neither the action nor the capture flag is
    // set.
    s.input_from_controller = false;
    click(3);
    EXPECT_EQ(state().status_message(), QStringLiteral("Remapping needs a controller: press A on this row with one."));
    EXPECT_EQ(s.remap_action, input::NO_ACTION);
    EXPECT_FALSE(s.remap_capture->load());

    // The click above left the cursor inside the section at row 3. Back and Confirm bring it to
    // row 0, and one step down reaches row 1, the row of Action::Back.
    s.input_from_controller = true;
    dispatch_input_action(s, Action::Back);     // to the tabs
    dispatch_input_action(s, Action::Confirm);  // into the section at row 0
    dispatch_input_action(s, Action::Down);
    dispatch_input_action(s, Action::Confirm);
    EXPECT_EQ(s.remap_action, static_cast<std::uint8_t>(Action::Back));
    EXPECT_TRUE(s.remap_capture->load());
    EXPECT_EQ(state().controller_rows()->rows()[1].value, QStringLiteral("Press a button…"));
    // Starting to wait writes nothing; the map is unchanged until a button has been pressed.
    EXPECT_TRUE(queued_settings().empty());
}

TEST_F(SettingsTest, MusicFolderIsCountedInAJob) {
    ui::UiState& s = ui_state();
    const std::pair<int, const char*> folders[] = {
        {0, "No music files in that folder. Velto plays MP3, FLAC, OGG, WAV and M4A."},
        {1, "Found 1 song."},
        {1234, "Found 1234 songs."},
    };
    open("Sound");
    for (auto [files, message] : folders) {
        SCOPED_TRACE(files);
        const std::filesystem::path folder = dir / fmt::format("music{}", files);
        // The songs lie one folder down and a picture lies beside them, so the count must search
        // subfolders and pass over other files. With no songs at all, the picture alone must still
        // give the message for none.
        std::filesystem::create_directories(folder / "album");
        std::ofstream(folder / "cover.jpg").put('x');
        // Each file holds a single byte, so the count cannot depend on the contents being playable
        // music.
        for (int i = 0; i < files; ++i) std::ofstream(folder / "album" / fmt::format("{:04}.mp3", i)).put('x');
        choose_folder(folder);
        // Cleared before each round, because the wait below takes the first non-empty text for the
        // job's answer.
        state().set_status_message({});
        click(2);
        EXPECT_TRUE(state().status_message().isEmpty()) << "the count arrives later";
        ASSERT_TRUE(wait_until([&] { return !state().status_message().isEmpty(); }));
        EXPECT_EQ(state().status_message().toStdString(), message);
        EXPECT_EQ(s.app_settings.music_folder, folder.string());
        // The count decides the music switch: a folder without songs is still stored, but turns
        // music off, while one song is enough to turn it on.
        EXPECT_EQ(s.app_settings.music, files > 0);
        EXPECT_EQ(queued_settings(), (Writes{{"music_folder", folder.string()}, {"music", files > 0 ? "true" : "false"}}));
        EXPECT_EQ(state().music_folder_path().toStdString(), folder.string());
        EXPECT_EQ(state().music_on(), files > 0);
    }

    // A cancelled picker changes nothing.
    set_settings_pickers({.file = {}, .folder = [](std::string_view) { return std::optional<std::filesystem::path>(); }});
    state().set_status_message({});
    click(2);
    // Nothing is expected to arrive, so there is no condition to wait for; the short wait gives a
    // job started by mistake the chance to show itself.
    QTest::qWait(20);
    EXPECT_TRUE(state().status_message().isEmpty());
    EXPECT_TRUE(queued_settings().empty());
}

TEST_F(SettingsTest, AutostartIsChangedInAJobAndAFailureIsShown) {
    ui::UiState& s = ui_state();
    open("Controller");
    const std::filesystem::path config = dir / "config";
    {
        // Points the autostart entry into the test's own folder for this block, so the real login
        // settings of whoever runs the tests stay untouched.
        velto::testing::EnvGuard guard("XDG_CONFIG_HOME", config.c_str());
        s.autostart_on = false;
        click(12);
        ASSERT_TRUE(wait_until([&] { return s.autostart_on; }));
        EXPECT_TRUE(std::filesystem::exists(config / "autostart" / "velto.desktop"));
        EXPECT_EQ(state().controller_rows()->rows()[12].value, QStringLiteral("On"));
    }
    // A file where the autostart folder should be: the entry cannot be written.
    const std::filesystem::path blocked = dir / "blocked";
    std::ofstream(blocked).put('x');
    velto::testing::EnvGuard guard("XDG_CONFIG_HOME", blocked.c_str());
    // Back to off, so that the press asks for the entry to be written and meets the blocking file.
    s.autostart_on = false;
    click(12);
    // autostart_on is expected to stay false, so it cannot tell when the job is over; the flag for
    // a change under way can.
    ASSERT_TRUE(wait_until([&] { return !s.autostart_changing; }));
    // Only the opening words are compared, since the reason after them comes from the system.
    EXPECT_TRUE(state().status_message().startsWith(QStringLiteral("Couldn't change that: "))) << state().status_message().toStdString();
    EXPECT_FALSE(s.autostart_on);
    EXPECT_EQ(state().controller_rows()->rows()[12].value, QStringLiteral("Off"));
    EXPECT_TRUE(queued_settings().empty()) << "autostart is no setting";
}

// Over a real library: the non-games counted when the settings open, and hidden from the Library page.
class SettingsLibraryTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        ASSERT_TRUE(bench::generate_library(dir.path() / storage::LIBRARY_FILE_NAME,
                                            {.games = 12, .version = storage::LIBRARY_VERSION, .seed = 3}));
        auto conn = storage::open_library_db(dir.path() / storage::LIBRARY_FILE_NAME);
        ASSERT_TRUE(conn);
        // Wipes the generated kinds first, so that games 2 and 5 are the only non-games and the
        // counts of 2 in the tests hold whatever the generator chose.
        ASSERT_TRUE(conn->execute("UPDATE games SET kind = NULL"));
        ASSERT_TRUE(conn->execute("UPDATE games SET kind = 'demo' WHERE id IN (2, 5)"));
    }
    storage::Connection library() { return *storage::open_library_db(dir.path() / storage::LIBRARY_FILE_NAME); }
    // Triggers that make every write into `table` fail as a full disk would.
    static std::string refusing(std::string_view table) {
        // The abort undoes the refused statement, and its text is the reason the tests look for in
        // the messages. Inserts and updates are both covered; reads and deletes still work. The
        // table name goes into the SQL as it is, so pass a plain name.
        return fmt::format("CREATE TRIGGER refuse_insert BEFORE INSERT ON {0} BEGIN SELECT RAISE(ABORT, 'disk is full'); END;"
                           "CREATE TRIGGER refuse_update BEFORE UPDATE ON {0} BEGIN SELECT RAISE(ABORT, 'disk is full'); END;",
                           table);
    }
};

TEST_F(SettingsLibraryTest, NonGamesAreHiddenOnlyOnceTheWriteSucceeded) {
    ui::UiState& s = ui_state();
    open("Library");
    ASSERT_TRUE(wait_until([&] { return state().non_games_note() == QStringLiteral("Hide 2 soundtracks, tools and demos"); }));

    // A library that refuses the change: the list stays and the note says so.
    storage::Connection conn = library();
    // Hiding a game is a write into profile_game, so refusing that table makes the job fail while
    // the count still works.
    ASSERT_TRUE(conn.execute_batch(refusing("profile_game")));
    click(2);
    click(2);  // a second press while the first is being written does nothing
    ASSERT_TRUE(wait_until([&] { return !s.hiding_non_games; }));
    EXPECT_EQ(state().add_games_status().toStdString(), "Couldn't save that change, and nothing was changed: disk is full");
    EXPECT_EQ(s.non_game_ids.size(), 2u);
    EXPECT_EQ(state().non_games_note(), QStringLiteral("Hide 2 soundtracks, tools and demos"));

    ASSERT_TRUE(conn.execute_batch("DROP TRIGGER refuse_insert; DROP TRIGGER refuse_update;"));
    click(2);
    ASSERT_TRUE(wait_until([&] { return !s.hiding_non_games; }));
    EXPECT_EQ(state().add_games_status().toStdString(), "Hid 2. To see them again, choose Show: Hidden under Filters.");
    EXPECT_TRUE(s.non_game_ids.empty());
    EXPECT_EQ(state().non_games_note(), QStringLiteral("No soundtracks, tools or demos showing"));
    // Asks the library itself and not the state, so the test fails if the games were only dropped
    // from the list in memory.
    auto left = storage::non_game_ids(conn);
    ASSERT_TRUE(left);
    EXPECT_TRUE(left->empty());

    // Nothing left: the row shows nothing and starts nothing.
    state().set_add_games_status({});
    click(2);
    EXPECT_FALSE(s.hiding_non_games);
    EXPECT_TRUE(state().add_games_status().isEmpty());
}

TEST_F(SettingsLibraryTest, ACountThatFailsSaysWhyInsteadOfNone) {
    {
        storage::Connection conn = library();
        // Without its table the count query fails, which must read differently from a count of
        // zero.
        ASSERT_TRUE(conn.execute_batch("ALTER TABLE games RENAME TO games_gone;"));
    }
    open("Library");
    ASSERT_TRUE(wait_until([&] { return !state().non_games_note().isEmpty(); }));
    EXPECT_TRUE(state().non_games_note().startsWith(QStringLiteral("Couldn't count the soundtracks, tools and demos: ")))
        << state().non_games_note().toStdString();
    EXPECT_TRUE(ui_state().non_game_ids.empty());
}

TEST_F(SettingsLibraryTest, ASettingTheDatabaseCouldNotKeepIsTakenBack) {
    ui::UiState& s = ui_state();
    {
        storage::Connection conn = library();
        // The value to fall back to is stored before the triggers exist, because afterwards this
        // write would be refused as well.
        ASSERT_TRUE(storage::put_setting(conn, "cover_fit", "false"));
        ASSERT_TRUE(conn.execute_batch(refusing("settings")));
    }
    auto write = storage::open_library_db(dir.path() / storage::LIBRARY_FILE_NAME);
    auto read = storage::open_library_read_only(dir.path() / storage::LIBRARY_FILE_NAME);
    ASSERT_TRUE(write && read);
    // A real database thread takes the place of the held queue, since only a write that is truly
    // tried can fail. It gets one connection for reading and one for writing.
    auto db = backend::start_db_thread({std::move(*read), std::move(*write), dir.path(), &ui::post_page_result});
    ASSERT_TRUE(db);
    s.db = std::move(*db);
    // The hook through which a refused write gets back to the settings; it is set before the first
    // press, so that no failure goes unreported.
    s.setting_write_failed = &setting_write_failed;
    open("Appearance");

    click(11);
    // The window shows the new choice at once, before the write has been tried; only the failure
    // that arrives later takes it back.
    EXPECT_TRUE(state().cover_fit_on());
    ASSERT_TRUE(wait_until([&] { return !state().status_message().isEmpty(); }));
    EXPECT_EQ(state().status_message().toStdString(), "Couldn't save that setting: disk is full");
    EXPECT_FALSE(s.app_settings.cover_fit);
    EXPECT_FALSE(state().cover_fit_on()) << "the window shows what was kept";

    click(6);  // an art style: its grid, thumbnails and tile go back too
    ASSERT_TRUE(wait_until([&] { return state().grid_art_choice() == 0; }));
    EXPECT_EQ(s.app_settings.grid_art, 0);
}

}  // namespace
}  // namespace velto::screens
