// The Accessibility, Library, Controller and Sound pages of the settings in the real window: what
// each row shows from the window's values, live; the highlight rule; clicks and the accessible press
// reporting the row; the accessible names and descriptions; and their sizes in both modes.
#include "window_fixture.hpp"

#include <QAccessible>
#include <QTest>

#include <fmt/format.h>

namespace velto::ui {
namespace {

using testing::calls;

// Opens the settings and logs only activated rows. A test picks a page with open(), places the
// cursor with cursor(), changes values through state() and reads the items back. The two expect_
// helpers run the checks that the pages have in common.
class SettingsPagesTest : public testing::WindowTest {
protected:
    // The window only has to be exposed, not active, because these tests use the mouse and the
    // accessible press and send no keys. If the wait fails, GoogleTest skips the test body.
    void SetUp() override {
        WindowTest::SetUp();
        MainWindowHandlers handlers;
        handlers.settings_row_activated = [](int row) { calls().push_back(fmt::format("row({})", row)); };
        main_window_set_handlers(*window, handlers);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window->quick_window()));
        state().set_settings_open(true);
    }

    // Both modes use the same window size, so a difference between them comes from the mode alone:
    // the text size the tests call f is 15 in Manage and 20 in Play.
    void open(int section, bool play = false) {
        state().set_play_mode(play);
        state().set_settings_section(section);
        resize(1920, 1080);
    }
    // Sets both halves of the cursor, since a row is highlighted only while in_section is true,
    // and lays out again so that positions can be read right after.
    void cursor(bool in_section, int row) {
        state().set_settings_in_section(in_section);
        state().set_settings_row(row);
        lay_out();
    }

    QQuickItem* under(QQuickItem* root, const char* name) {
        QQuickItem* found = find_in(root, QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static QAccessibleInterface* accessible(QQuickItem* it) {
        QAccessible::setActive(true);
        return QAccessible::queryAccessibleInterface(it);
    }
    // Presses the way an assistive reader does, through the item's accessible action and without a
    // pointer position. The item must offer an action interface, as the result is used unchecked.
    static void press(QQuickItem* it) { accessible(it)->actionInterface()->doAction(QAccessibleActionInterface::pressAction()); }
    // Aims 4 pixels in from the top left corner, which lies inside the control whatever its width
    // or mode.
    void click(QQuickItem* it) {
        QTest::mouseClick(&window->quick_window(), Qt::LeftButton, {}, it->mapToScene(QPointF(4, 4)).toPoint());
    }
    static QString text_of(QQuickItem* it) { return it->property("text").toString(); }
    static QString name_of(QQuickItem* it) { return accessible(it)->text(QAccessible::Name); }
    static QString description_of(QQuickItem* it) { return accessible(it)->text(QAccessible::Description); }
    static bool selected(QQuickItem* it) { return it->property("selected").toBool(); }
    static int pixel_size(QQuickItem* text) { return text->property("font").value<QFont>().pixelSize(); }

    /// Clicks and presses each control in turn; both report the control's row, once each.
    void expect_rows_report(const std::vector<std::pair<const char*, int>>& controls) {
        for (const auto& [name, row] : controls) {
            SCOPED_TRACE(name);
            calls().clear();
            click(item(name));
            press(item(name));
            const std::string reported = fmt::format("row({})", row);
            EXPECT_EQ(calls(), (std::vector<std::string>{reported, reported}));
        }
    }

    /// Only the control of the cursor's row is highlighted, and only while the cursor is in the section.
    void expect_selection(const std::vector<std::pair<const char*, int>>& controls, int rows) {
        for (const bool in_section : {false, true}) {
            for (int row = 0; row <= rows; ++row) {
                cursor(in_section, row);
                for (const auto& [name, control_row] : controls)
                    EXPECT_EQ(selected(item(name)), in_section && row == control_row) << name << " in " << in_section << " row " << row;
            }
        }
    }
};

TEST_F(SettingsPagesTest, AccessibilityToggleFollowsReducedMotionLive) {
    for (const bool play : {false, true}) {
        SCOPED_TRACE(play);
        open(1, play);
        const int f = play ? 20 : 15;
        QQuickItem* page = item("AccessibilityPage");
        QQuickItem* toggle = item("reduceMotionToggle");
        QQuickItem* header = item("motionHeader");
        EXPECT_EQ(page->x(), 0);
        EXPECT_EQ(toggle->width(), page->width());
        // The header and the toggle are 16 apart, measured from the header's real height, so the
        // check holds however its text wraps.
        EXPECT_EQ(toggle->y(), header->height() + 16);
        EXPECT_GE(toggle->height(), 5 * f);
        // In Manage 1.3 * 15 = 19.5 rounds up to 20, and in Play it is 26.
        EXPECT_EQ(pixel_size(under(header, "titleText")), qRound(1.3 * f));
        EXPECT_EQ(text_of(under(header, "titleText")), QStringLiteral("Motion"));
        EXPECT_EQ(text_of(under(header, "descriptionText")), QStringLiteral("Choose how Velto moves around the screen."));

        // Goes on, off and on again, so the text, the colour and the checked state are seen to
        // change in both directions while the page stays open.
        for (const bool on : {true, false, true}) {
            state().set_reduced_motion_on(on);
            EXPECT_EQ(text_of(under(toggle, "valueText")), on ? QStringLiteral("On") : QStringLiteral("Off"));
            EXPECT_EQ(under(toggle, "valueText")->property("color").value<QColor>(), on ? QColor(0xffffb454) : QColor(0xffa8aebd));
            EXPECT_EQ(accessible(toggle)->state().checked, on);
        }
        // Puts the setting back, so the Play pass also starts from off.
        state().set_reduced_motion_on(false);
    }
    QQuickItem* toggle = item("reduceMotionToggle");
    EXPECT_EQ(name_of(toggle), QStringLiteral("Reduce motion"));
    EXPECT_EQ(description_of(toggle), QStringLiteral("Jump straight to a game instead of gliding there."));
    EXPECT_TRUE(accessible(toggle)->state().checkable);
    expect_selection({{"reduceMotionToggle", 0}}, 1);
    cursor(false, 0);
    expect_rows_report({{"reduceMotionToggle", 0}});
}

TEST_F(SettingsPagesTest, LibraryPageShowsTheFolderCountAndStatus) {
    open(2);
    // The path contains markup on purpose: it has to appear letter for letter, and with a rich
    // text format the tags would vanish and the name turn bold.
    state().set_data_folder_text(QStringLiteral("/home/sam/<b>Velto</b>/Library"));
    state().set_non_games_note(QStringLiteral("Hide 3 soundtracks, tools and demos"));
    lay_out();
    QQuickItem* folder = under(item("libraryFolderHeader"), "descriptionText");
    EXPECT_EQ(text_of(folder), QStringLiteral("/home/sam/<b>Velto</b>/Library"));
    EXPECT_EQ(folder->property("textFormat").toInt(), Qt::PlainText);

    QQuickItem* count = item("libraryCountLine");
    // Covers the singular, which applies to 1 only and not to 0, and a large number, which is
    // written without separators.
    for (const auto& [n, line] : std::vector<std::pair<int, const char*>>{
             {0, "This view shows 0 games."}, {1, "This view shows 1 game."}, {12345, "This view shows 12345 games."}}) {
        state().set_view_game_count(n);
        EXPECT_EQ(text_of(count).toStdString(), line);
        EXPECT_EQ(name_of(count).toStdString(), line);
    }
    EXPECT_EQ(count->property("color").value<QColor>(), QColor(0xffa8aebd));

    // The status is the status line and every button's description, empty or long.
    QQuickItem* status = item("libraryStatusLine");
    const char* buttons[] = {"addGameButton", "scanFolderButton", "nonGamesButton"};
    // The empty status comes first and the short one last, because the value left after the loop
    // is what one_line measures below.
    for (const QString& text : {QString(), QStringLiteral("Added 1 game. Find it under the Local store.")}) {
        state().set_add_games_status(text);
        EXPECT_EQ(text_of(status), text);
        for (const char* button : buttons) EXPECT_EQ(description_of(item(button)), text) << button;
    }
    const qreal one_line = status->height();
    // Repeating the phrase 40 times adds 680 characters, far more than fits on one line of the
    // page.
    state().set_add_games_status(QStringLiteral("Couldn't add them, and nothing was changed: ") +
                               QStringLiteral("the disk said no ").repeated(40));
    lay_out();
    EXPECT_GT(status->height(), 2 * one_line) << "a long status wraps";
    EXPECT_EQ(status->width(), item("LibraryPage")->width());
    EXPECT_LE(item("LibraryPage")->width(), item("settingsPageArea")->width());
    // The status ends where the column ends, so the column must have grown along with the wrapped
    // text.
    EXPECT_EQ(status->y() + status->height(), item("libraryColumn")->height());

    expect_selection({{"addGameButton", 0}, {"scanFolderButton", 1}, {"nonGamesButton", 2}}, 3);
    cursor(false, 0);
    expect_rows_report({{"addGameButton", 0}, {"scanFolderButton", 1}, {"nonGamesButton", 2}});
}

TEST_F(SettingsPagesTest, LibraryButtonsAreAsWideAsTheirLabels) {
    for (const bool play : {false, true}) {
        SCOPED_TRACE(play);
        open(2, play);
        // Button height is 2.6 times the text size: 2.6 * 15 = 39 and 2.6 * 20 = 52.
        const qreal h = play ? 52 : 39;
        QQuickItem* add = item("addGameButton");
        QQuickItem* scan = item("scanFolderButton");
        QQuickItem* non_games = item("nonGamesButton");
        EXPECT_EQ(add->x(), 0);
        EXPECT_EQ(scan->x(), add->width() + 16);
        for (QQuickItem* button : {add, scan, non_games}) {
            EXPECT_EQ(button->height(), h);
            // A button is its caption's natural width plus 36, so it follows the label in any
            // font.
            EXPECT_EQ(button->width(), under(button, "caption")->implicitWidth() + 36);
        }
        EXPECT_EQ(text_of(under(add, "caption")), QStringLiteral("Add a game…"));
        EXPECT_EQ(text_of(under(scan, "caption")), QStringLiteral("Scan a folder…"));

        // The third button follows its note; before the first note it has no label.
        state().set_non_games_note(QString());
        EXPECT_EQ(text_of(under(non_games, "caption")), QString());
        state().set_non_games_note(QStringLiteral("No soundtracks, tools or demos showing"));
        const qreal none_width = non_games->width();
        // This note is shorter than the one before it, so the width has to shrink as well as grow.
        state().set_non_games_note(QStringLiteral("Hide 1 soundtrack, tool or demo"));
        EXPECT_LT(non_games->width(), none_width);
        EXPECT_EQ(non_games->width(), under(non_games, "caption")->implicitWidth() + 36);
        EXPECT_EQ(name_of(non_games), QStringLiteral("Hide 1 soundtrack, tool or demo"));
    }
}

// Labels and values are matched by index, so both arrays must keep 14 entries in the same order.
// Rows 8 and 13 have an empty value, which the accessible name test relies on.
QList<ControllerRowEntry> fourteen_rows() {
    QList<ControllerRowEntry> rows;
    const char* labels[] = {"Choose", "Go back", "Options for a game", "Search", "Previous platform", "Next platform", "Menu",
                            "Filters", "Surprise me", "Settings", "Rumble when moving", "Screensaver in Play",
                            "Start Velto in Play when I log in", "Put every button back the standard way"};
    const char* values[] = {"A", "B", "Y", "X", "LB", "RB", "Start", "Back", "", "Guide", "On", "After 5 minutes", "Off", ""};
    for (int i = 0; i < 14; ++i) rows.push_back({QString::fromUtf8(labels[i]), QString::fromUtf8(values[i])});
    return rows;
}

TEST_F(SettingsPagesTest, ControllerRowsComeFromTheModel) {
    state().set_controller_rows(fourteen_rows());
    for (const bool play : {false, true}) {
        SCOPED_TRACE(play);
        open(7, play);
        const int f = play ? 20 : 15;
        const qreal header_height = item("controllerHeader")->height();
        QQuickItem* page = item("ControllerPage");
        for (int i = 0; i < 14; ++i) {
            QQuickItem* row = item(fmt::format("controllerRow{}", i).c_str());
            ASSERT_NE(row, nullptr);
            // Row height is 2.2 times the text size: 33 in Manage and 44 in Play.
            EXPECT_EQ(row->height(), play ? 44 : 33) << i;
            // There is a gap of 6 above each row, the first included. In Play row 13 starts 6 + 13
            // * 50 = 656 below the header.
            EXPECT_EQ(row->y(), header_height + 6 + i * ((play ? 44 : 33) + 6)) << i;
            EXPECT_EQ(row->width(), page->width());
            QQuickItem* value = under(row, "controllerRowValue");
            EXPECT_EQ(value->x() + value->width(), row->width() - 12) << i;
            EXPECT_EQ(under(row, "controllerRowLabel")->x(), 12);
            EXPECT_EQ(pixel_size(value), f);
            EXPECT_EQ(value->property("font").value<QFont>().weight(), QFont::Bold);
        }
        // Since the gaps are above the rows, nothing follows the last one: in Play the page is the
        // header plus 14 * 50 = 700.
        EXPECT_EQ(page->height(), header_height + 14 * ((play ? 44 : 33) + 6));
    }
    // The accessible name is label, colon and value; with an empty value, as in rows 8 and 13, the
    // colon goes too.
    const std::pair<int, const char*> names[] = {{0, "Choose: A"}, {8, "Surprise me"}, {11, "Screensaver in Play: After 5 minutes"},
                                                 {13, "Put every button back the standard way"}};
    for (const auto& [i, name] : names) {
        QQuickItem* row = item(fmt::format("controllerRow{}", i).c_str());
        EXPECT_EQ(name_of(row).toStdString(), name);
        EXPECT_EQ(accessible(row)->role(), QAccessible::Button);
        EXPECT_EQ(name_of(under(row, "controllerRowLabel")), text_of(under(row, "controllerRowLabel")));
    }
    EXPECT_EQ(text_of(under(item("controllerRow13"), "controllerRowValue")), QString());

    // Selected: the dark fill and a 2 px accent border; otherwise nothing.
    expect_selection({{"controllerRow0", 0}, {"controllerRow3", 3}, {"controllerRow13", 13}}, 14);
    // Sets the cursor again because expect_selection leaves it on row 14, which has no item.
    cursor(true, 3);
    QQuickItem* third = item("controllerRow3");
    EXPECT_EQ(third->property("color").value<QColor>(), QColor(0xff232733));
    EXPECT_EQ(third->property("border").value<QObject*>()->property("width").toReal(), 2);
    EXPECT_EQ(item("controllerRow4")->property("color").value<QColor>(), QColor(Qt::transparent));
    EXPECT_EQ(item("controllerRow4")->property("border").value<QObject*>()->property("width").toReal(), 0);
    cursor(false, 0);
    expect_rows_report({{"controllerRow5", 5}, {"controllerRow12", 12}});

    // A new model shows its own entries. A label too long to share the row with its value has the
    // value under it, and wraps where it is longer than the row: both read whole, and the row grows.
    QList<ControllerRowEntry> renamed = fourteen_rows();
    // The entries are changed in a copy and the whole list is set again. The rows are looked up
    // after that, because a new model may replace the row items and leave older pointers behind.
    renamed[2] = {QStringLiteral("Options for a game ") + QStringLiteral("and more ").repeated(40), QStringLiteral("Y")};
    renamed[0].value = QStringLiteral("Press a button…");
    state().set_controller_rows(renamed);
    lay_out();
    EXPECT_EQ(name_of(item("controllerRow0")), QStringLiteral("Choose: Press a button…"));
    QQuickItem* long_row = item("controllerRow2");
    QQuickItem* long_label = under(long_row, "controllerRowLabel");
    QQuickItem* long_value = under(long_row, "controllerRowValue");
    EXPECT_EQ(long_label->property("elide").toInt(), Qt::ElideNone);
    EXPECT_GT(long_label->property("lineCount").toInt(), 1);
    // Uses the painted width of the text and not the item's width, which would say nothing about
    // text running over. Half a pixel is allowed for fractional text sizes.
    EXPECT_LE(long_label->x() + long_label->property("contentWidth").toReal(), long_row->width() - 12 + 0.5);
    EXPECT_EQ(long_value->x(), 12);
    EXPECT_GE(long_value->y(), long_label->y() + long_label->height() - 0.5);
    EXPECT_LE(long_value->y() + long_value->height(), long_row->height());
    const qreal unit = long_row->property("unit").toReal();
    // 2.2 units is the height of a row with a single line, so a row that also holds wrapped text
    // must be taller.
    EXPECT_GT(long_row->height(), 2.2 * unit);
    // A row whose label and value fit keeps them on one line, the value at the right.
    QQuickItem* short_row = item("controllerRow3");
    QQuickItem* short_value = under(short_row, "controllerRowValue");
    EXPECT_EQ(short_row->height(), 2.2 * unit);
    EXPECT_EQ(short_value->x() + short_value->width(), short_row->width() - 12);
    EXPECT_EQ(under(short_row, "controllerRowLabel")->property("lineCount").toInt(), 1);

    // No rows: the header alone.
    state().set_controller_rows({});
    lay_out();
    EXPECT_EQ(find_in(item("ControllerPage"), QStringLiteral("controllerRow0")), nullptr);
    // With no rows the gap above the first one goes too, so nothing is left under the header.
    EXPECT_EQ(item("ControllerPage")->height(), item("controllerHeader")->height());
}

TEST_F(SettingsPagesTest, SoundPageShowsTheMusicFolderAndVolume) {
    open(6);
    QQuickItem* music = item("musicToggle");
    QQuickItem* folder_button = item("musicFolderButton");
    // While no folder is chosen the music toggle explains what to do first, and the folder button
    // has no path to describe.
    state().set_music_folder_path(QString());
    EXPECT_EQ(description_of(music), QStringLiteral("Choose a music folder below first."));
    EXPECT_EQ(text_of(under(music, "descriptionText")), QStringLiteral("Choose a music folder below first."));
    EXPECT_EQ(description_of(folder_button), QString());
    state().set_music_folder_path(QStringLiteral("/home/sam/Music & <i>more</i>"));
    EXPECT_EQ(description_of(music), QStringLiteral("Plays your music, shuffled, from /home/sam/Music & <i>more</i>"));
    EXPECT_EQ(under(music, "descriptionText")->property("textFormat").toInt(), Qt::PlainText);
    EXPECT_EQ(description_of(folder_button), QStringLiteral("/home/sam/Music & <i>more</i>"));
    // Only an empty path counts as no folder. A single space is taken as a path and shown as it
    // is, so the text ends in two spaces: one from the sentence and one from the path.
    state().set_music_folder_path(QStringLiteral(" "));
    EXPECT_EQ(description_of(music), QStringLiteral("Plays your music, shuffled, from  "));

    // The switch shows the stored setting, even with no folder.
    state().set_music_folder_path(QString());
    // The folder is empty here, yet the toggle must read On: the missing folder changes its
    // description and not the setting it shows.
    state().set_music_on(true);
    state().set_menu_sounds_on(false);
    EXPECT_EQ(text_of(under(music, "valueText")), QStringLiteral("On"));
    EXPECT_EQ(text_of(under(item("menuSoundsToggle"), "valueText")), QStringLiteral("Off"));
    EXPECT_EQ(name_of(item("menuSoundsToggle")), QStringLiteral("Menu sounds"));
    EXPECT_EQ(description_of(item("menuSoundsToggle")),
              QStringLiteral("A soft click when you move, and a chime when you choose or go back."));

    QQuickItem* volume = item("volumeButton");
    state().set_music_volume_text(QStringLiteral("75%"));
    EXPECT_EQ(text_of(under(volume, "caption")), QStringLiteral("Volume: 75%"));
    EXPECT_EQ(name_of(volume), QStringLiteral("Volume: 75%"));
    EXPECT_EQ(description_of(volume), QString());
    EXPECT_EQ(name_of(folder_button), QStringLiteral("Choose music folder…"));

    expect_selection({{"menuSoundsToggle", 0}, {"musicToggle", 1}, {"musicFolderButton", 2}, {"volumeButton", 3}}, 4);
    cursor(false, 0);
    expect_rows_report({{"menuSoundsToggle", 0}, {"musicToggle", 1}, {"musicFolderButton", 2}, {"volumeButton", 3}});
}

TEST_F(SettingsPagesTest, SoundPageRowsInBothModes) {
    for (const bool play : {false, true}) {
        SCOPED_TRACE(play);
        open(6, play);
        const int f = play ? 20 : 15;
        QQuickItem* header = item("soundHeader");
        QQuickItem* sounds = item("menuSoundsToggle");
        QQuickItem* music = item("musicToggle");
        QQuickItem* buttons = item("soundButtonRow");
        // Header, two toggles and the button row follow each other with gaps of 14. Each check
        // starts from the real height of the item above, as the toggles have only a minimum
        // height.
        EXPECT_EQ(sounds->y(), header->height() + 14);
        EXPECT_EQ(music->y(), sounds->y() + sounds->height() + 14);
        EXPECT_EQ(buttons->y(), music->y() + music->height() + 14);
        EXPECT_GE(sounds->height(), 5 * f);
        EXPECT_GE(music->height(), 5 * f);
        EXPECT_EQ(buttons->height(), 2.6 * f);
        QQuickItem* folder = item("musicFolderButton");
        QQuickItem* volume = item("volumeButton");
        EXPECT_EQ(folder->x(), 0);
        EXPECT_EQ(volume->x(), folder->width() + 16);
        for (QQuickItem* button : {folder, volume}) {
            EXPECT_EQ(button->height(), 2.6 * f);
            EXPECT_EQ(button->width(), under(button, "caption")->implicitWidth() + 36);
        }
        EXPECT_EQ(item("SoundPage")->height(), buttons->y() + buttons->height());
        // A page too narrow for both side by side puts the volume under the folder button; one
        // narrower than a button's caption wraps the caption, and the button grows to hold it.
        QQuickItem* page = item("SoundPage");
        const qreal wide = page->width();
        // Kept in a variable because the button itself shrinks further down, and the later widths
        // are worked out from its natural width.
        const qreal folder_width = folder->width();
        // Side by side the buttons need a gap of 16, and this leaves 8, so the page is just 8
        // pixels too narrow and the volume button moves down.
        page->setWidth(folder->width() + 8 + volume->width());
        lay_out();
        EXPECT_EQ(volume->x(), 0);
        EXPECT_EQ(volume->y(), folder->height() + 16);
        // Two rows of buttons and a gap of 16 between them: 2 * 39 + 16 = 94 in Manage and 2 * 52
        // + 16 = 120 in Play.
        EXPECT_EQ(buttons->height(), 2 * 2.6 * f + 16);
        // The button is 36 wider than its caption, so a page 40 narrower than the button leaves
        // the caption 40 short of its natural width and it breaks onto a second line.
        page->setWidth(folder_width - 40);
        lay_out();
        QQuickItem* caption = under(folder, "caption");
        EXPECT_EQ(folder->width(), folder_width - 40);
        EXPECT_EQ(caption->property("lineCount").toInt(), 2);
        EXPECT_GT(folder->height(), 2.6 * f);
        EXPECT_LE(caption->height(), folder->height());
        EXPECT_EQ(volume->y(), folder->height() + 16);
        // Gives the page its first width back and checks that the volume button returns to the
        // right of the folder button, so the wrapping is undone once there is room.
        page->setWidth(wide);
        lay_out();
        EXPECT_EQ(volume->x(), folder->width() + 16);
    }
}

}  // namespace
}  // namespace velto::ui
