// The window's item tree: the dynamic children and their conditions, the drawing order, the faded-out
// layers, the grid's change handlers and what the window publishes to assistive technology.
#include "window_fixture.hpp"

#include <QAccessible>
#include <QQuickItem>
#include <QTest>

#include <fmt/format.h>

#include <functional>

namespace velto::ui::testing {
namespace {

void record(std::string call) { calls().push_back(std::move(call)); }

// Whether a Loader holds an item, or how many items a Repeater holds.
int instances(QQuickItem* child) {
    // A Repeater has a count property and a Loader has none, so its presence tells the two apart.
    // A Loader counts as 1 while it holds an item and as 0 otherwise.
    if (child->metaObject()->indexOfProperty("count") >= 0) return child->property("count").toInt();
    return child->property("item").value<QObject*>() != nullptr ? 1 : 0;
}

// Turns the condition of each child on and off again, so both creation and removal are checked.
// One window serves the whole table and its state carries over from row to row; a setup must
// therefore set whatever else its child depends on.
TEST_F(WindowTest, EachDynamicChildFollowsItsCondition) {
    using Setup = std::function<void(MainWindowState&, bool)>;
    const Setup play = [](MainWindowState& s, bool on) { s.set_play_mode(on); };
    // Children of Manage mode are present exactly when Play mode is off, so the flag is inverted.
    const Setup manage = [](MainWindowState& s, bool on) { s.set_play_mode(!on); };
    // Turns a string setter into a setup: any non-empty text makes the child appear and an empty
    // one removes it.
    auto text = [](void (MainWindowState::*set)(QString)) {
        return Setup([set](MainWindowState& s, bool on) { (s.*set)(on ? QStringLiteral("x") : QString()); });
    };
    auto flag = [](void (MainWindowState::*set)(bool)) {
        return Setup([set](MainWindowState& s, bool on) { (s.*set)(on); });
    };
    // To switch a page off, the next section is chosen, wrapping around at 9: for page 8 that is
    // (8 + 1) % 9 = 0. The section stays in range, and another page replaces the one under test.
    auto section = [](int n) {
        return Setup([n](MainWindowState& s, bool on) { s.set_settings_section(on ? n : (n + 1) % 9); });
    };
    // Rows with more than one setter establish their preconditions first. The backdrop art, for
    // instance, is tried with the trailer stopped, and PlayHome with its rows made visible. The
    // setups for repeated children supply a single row, so 1 is the right count for them as well.
    const struct {
        const char* child;
        Setup setup;
    } cases[] = {
        {"PlayBackdropArt", [](MainWindowState& s, bool on) { s.set_play_mode(true); s.set_trailer_playing(false); s.set_has_backdrop(on); }},
        {"PlayTrailerFrame", [](MainWindowState& s, bool on) { s.set_play_mode(true); s.set_trailer_playing(on); }},
        {"PlayBackdropScrim", play},
        {"PlayPlatformChooser", play},
        {"PlayClock", [](MainWindowState& s, bool on) { s.set_play_mode(true); s.set_clock_text(on ? QStringLiteral("1:05 PM") : QString()); }},
        {"PlayHeroInfo", play},
        {"PlayHome", [](MainWindowState& s, bool on) { s.set_home_rows_visible(true); s.set_play_mode(on); }},
        {"LibraryFilterList", manage},
        {"GameTableHeader", manage},
        {"LibraryEmptyNotice", text(&MainWindowState::set_empty_title)},
        {"ButtonHintBar", play},
        {"ManageFooterBar", manage},
        {"DetailsBackdropArt", flag(&MainWindowState::set_details_has_backdrop)},
        {"DetailsLogo", flag(&MainWindowState::set_details_has_logo)},
        {"DetailsPlatformRow", [](MainWindowState& s, bool on) { s.set_details_platforms(on ? QList<GameBadge>{{QStringLiteral("linux"), QStringLiteral("Linux")}} : QList<GameBadge>{}); }},
        {"DetailsFactsText", text(&MainWindowState::set_details_facts)},
        {"DetailsNewsLine", text(&MainWindowState::set_details_news)},
        {"DetailsActionButton", [](MainWindowState& s, bool on) { s.set_details_actions(on ? QList<TextRow>{{QStringLiteral("Close")}} : QList<TextRow>{}); }},
        {"DetailsStatusLine", text(&MainWindowState::set_details_status)},
        {"SearchQueryText", text(&MainWindowState::set_keyboard_title)},
        {"OnScreenKeyboardKey", [](MainWindowState& s, bool on) { s.set_keyboard_keys(on ? QList<KeyboardKey>{{QStringLiteral("Q"), 0, 1, 1}} : QList<KeyboardKey>{}); }},
        {"MenuOverlayRow", [](MainWindowState& s, bool on) { s.set_menu_items(on ? QList<MenuRow>{{QStringLiteral("Stats"), {}, false}} : QList<MenuRow>{}); }},
        {"CoverPickerTile", [](MainWindowState& s, bool on) { s.set_cover_choices(on ? QList<PictureRow>{{QImage(4, 6, QImage::Format_RGB32)}} : QList<PictureRow>{}); }},
        {"FoundProgramRow", [](MainWindowState& s, bool on) { s.set_found_programs(on ? QList<FoundProgram>{{QStringLiteral("/g/a"), QStringLiteral("a"), true}} : QList<FoundProgram>{}); }},
        {"LaunchOverlay", flag(&MainWindowState::set_launch_overlay_on)},
        {"ScreensaverOverlay", flag(&MainWindowState::set_screensaver_on)},
        {"StatusMessageBanner", text(&MainWindowState::set_status_message)},
        {"DetailsEditorPlaceholder", [](MainWindowState& s, bool on) { s.set_editor_has_game(!on); }},
        {"AppearancePage", section(0)},
        {"AccessibilityPage", section(1)},
        {"LibraryPage", section(2)},
        {"SteamPage", section(3)},
        {"DownloadsPage", section(4)},
        {"MoreArtPage", section(5)},
        {"SoundPage", section(6)},
        {"ControllerPage", section(7)},
        {"OtherStoresPage", section(8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.child);
        QQuickItem* child = item(c.child);
        // Finding the Loader or Repeater does not depend on the condition: it stays in the tree
        // and only its content comes and goes.
        ASSERT_NE(child, nullptr);
        c.setup(state(), true);
        EXPECT_EQ(instances(child), 1);
        c.setup(state(), false);
        EXPECT_EQ(instances(child), 0);
    }
}

// Looks at several children together, first as construction leaves them and then across a switch
// to Play mode and back. It also covers rows in a closed layer and a section without a page.
TEST_F(WindowTest, ConstructionCreatesWhatHoldsAndModeSwitchesSwapTheLayers) {
    // Manage mode with section 0: the Manage children, the editor placeholder and the Appearance page.
    for (const char* present : {"LibraryFilterList", "GameTableHeader", "ManageFooterBar", "DetailsEditorPlaceholder", "AppearancePage"})
        EXPECT_EQ(instances(item(present)), 1) << present;
    for (const char* absent : {"PlayBackdropScrim", "PlayHeroInfo", "ButtonHintBar", "LibraryEmptyNotice", "AccessibilityPage"})
        EXPECT_EQ(instances(item(absent)), 0) << absent;

    state().set_empty_title(QStringLiteral("Your library is empty"));
    // Kept for the comparison of addresses below. The mode switch removes this item, so the
    // pointer must not be dereferenced afterwards.
    QObject* first_filter_list = item("LibraryFilterList")->property("item").value<QObject*>();
    state().set_play_mode(true);
    // The empty notice depends on its title and not on the mode, so it stays in place through the
    // switch.
    for (const char* present : {"PlayBackdropScrim", "PlayPlatformChooser", "PlayHeroInfo", "ButtonHintBar", "LibraryEmptyNotice"})
        EXPECT_EQ(instances(item(present)), 1) << present;
    // Play mode alone is not enough for the last three: they also need a backdrop, a clock text
    // and visible home rows.
    for (const char* absent : {"LibraryFilterList", "GameTableHeader", "ManageFooterBar", "PlayBackdropArt", "PlayClock", "PlayHome"})
        EXPECT_EQ(instances(item(absent)), 0) << absent;
    state().set_play_mode(false);
    QObject* second_filter_list = item("LibraryFilterList")->property("item").value<QObject*>();
    EXPECT_NE(second_filter_list, nullptr);
    EXPECT_NE(second_filter_list, first_filter_list) << "a child that comes back is a new instance";

    // Rows follow their model in order, whether their layer is shown or not.
    state().set_menu_items({{QStringLiteral("A"), {}, false}, {QStringLiteral("B"), {}, false}, {QStringLiteral("C"), {}, true}});
    EXPECT_FALSE(state().menu_open());
    // The menu is closed, yet its three rows exist, so code that fills the model need not open the
    // layer first.
    EXPECT_EQ(instances(item("MenuOverlayRow")), 3);
    state().set_menu_items({{QStringLiteral("A"), {}, false}});
    EXPECT_EQ(instances(item("MenuOverlayRow")), 1);
    // Pages exist for sections 0 to 8, so 9 matches none of them and the dialog stays without a
    // page.
    state().set_settings_section(9);
    for (const char* page : {"AppearancePage", "AccessibilityPage", "MoreArtPage", "OtherStoresPage"})
        EXPECT_EQ(instances(item(page)), 0) << page;
}

// Every object name in the tree under `item`, in drawing order (no item of the window sets z).
void drawing_order(QQuickItem* item, std::vector<std::string>& out) {
    // A name is added before those of the item's children, as a parent is drawn beneath them. For
    // A with the children B and C, where B holds D, the result is A, B, D, C.
    if (!item->objectName().isEmpty()) out.push_back(item->objectName().toStdString());
    for (QQuickItem* child : item->childItems()) drawing_order(child, out);
}

// The order of siblings decides what covers what, so moving an element in the markup can put a
// layer behind another one. This test makes such a move visible.
TEST_F(WindowTest, DrawingOrderFollowsTheMarkup) {
    std::vector<std::string> names;
    drawing_order(item("mainView"), names);
    // Loaders and Repeaters carry their names themselves and are listed even while they are empty.
    // The settings pages stand in drawing order here, which differs from their section numbers:
    // OtherStoresPage, section 8, comes before ControllerPage, section 7.
    const std::vector<std::string> expected = {
        "PlayBackdropArt", "PlayTrailerFrame", "PlayBackdropScrim", "PlayPlatformChooser", "searchField",
        "PlayClock", "listTitleButton", "PlayHeroInfo", "PlayHome", "LibraryFilterList", "GameTableHeader",
        "gameGridList", "LibraryEmptyNotice", "DetailsEditorPlaceholder", "ButtonHintBar", "ManageFooterBar",
        "detailsOverlay", "detailsOverlayFocus", "DetailsBackdropArt", "detailsCover", "DetailsLogo", "DetailsPlatformRow",
        "DetailsFactsText", "DetailsNewsLine", "DetailsActionButton", "DetailsStatusLine", "settingsDialog",
        "AppearancePage", "AccessibilityPage", "LibraryPage", "SteamPage", "DownloadsPage", "OtherStoresPage",
        "ControllerPage", "SoundPage", "MoreArtPage", "keyboardOverlay", "SearchQueryText", "OnScreenKeyboardKey",
        "screenshotOverlay", "aboutOverlay", "menuOverlay", "MenuOverlayRow", "coverPickerOverlay", "CoverPickerTile",
        "foundOverlay", "FoundProgramRow", "LaunchOverlay", "ScreensaverOverlay", "StatusMessageBanner"};
    std::vector<std::string> seen;
    // Names that are not in the expected list are skipped, so a new named item does not break the
    // test. Repeats are kept, so a listed name that occurs twice does.
    for (const std::string& name : names)
        if (std::find(expected.begin(), expected.end(), name) != expected.end()) seen.push_back(name);
    EXPECT_EQ(seen, expected);
    // The window element's own children: three backdrop layers, the body column, the seven overlays with
    // the settings dialog, and the three topmost layers.
    EXPECT_EQ(item("mainView")->childItems().size(), 15);
}

// What the grid's callbacks saw. It lives outside the test because the handlers capture nothing.
// The geometry_seen size is read at the moment of the report, and during_handler becomes true if a
// report came before the handler that caused it had finished.
struct GridCalls {
    int scrolled = 0;
    float last_y = 0;
    int geometry = 0;
    QSizeF geometry_seen;
    bool during_handler = false;
};
// The one instance outlives a test, so a test that uses it has to reset it first.
GridCalls& grid_calls() {
    static GridCalls all;
    return all;
}

// Reports about the grid are deferred: a change made inside a handler takes effect at once, but
// its callback runs later, when settle() lets pending work finish. Handlers can thus change the
// state without being called back in the middle of their work.
TEST_F(WindowTest, GridChangesReachTheirCallbacksAfterTheHandlerReturned) {
    grid_calls() = {};
    main_window_on_grid_scrolled(*window, [](float y) {
        ++grid_calls().scrolled;
        grid_calls().last_y = y;
    });
    main_window_on_grid_geometry_changed(*window, [] {
        ++grid_calls().geometry;
        // The callback has no arguments, so it reads the size from the state. That shows whether
        // the state is already current when the report comes.
        grid_calls().geometry_seen = {current()->state().grid_viewport_width(), current()->state().grid_viewport_height()};
    });
    settle();
    EXPECT_EQ(grid_calls().scrolled, 0) << "no change handler runs for an initial value";
    EXPECT_EQ(grid_calls().geometry, 0);

    main_window_on_grid_item_clicked(*window, [](int) {
        // The viewport position is the negative of the list's contentY: -480 here means scrolled
        // down by 480, which is the value reported and set on the list.
        current()->state().set_grid_viewport_y(-480);
        // Taken right after the change and still inside the handler, where a report sent directly
        // would already have been counted.
        grid_calls().during_handler = grid_calls().scrolled != 0;
    });
    qml(QStringLiteral("MainWindow.grid_item_clicked(3)"));
    EXPECT_FALSE(grid_calls().during_handler);
    // Even after the callback has returned to QML nothing has been reported; that takes settle().
    EXPECT_EQ(grid_calls().scrolled, 0);
    settle();
    EXPECT_EQ(grid_calls().scrolled, 1);
    EXPECT_EQ(grid_calls().last_y, 480);
    EXPECT_EQ(item("gameGridList")->property("contentY").toReal(), 480);

    // The list view scrolling by itself writes the position back and reports it.
    item("gameGridList")->setProperty("contentY", 96);
    // The state is written back at once, with the sign turned; the report about it waits until
    // settle().
    EXPECT_EQ(state().grid_viewport_y(), -96);
    settle();
    EXPECT_EQ(grid_calls().scrolled, 2);
    EXPECT_EQ(grid_calls().last_y, 96);

    // A mode switch inside a handler resizes the grid and changes its tiles: reported afterwards, the
    // last report seeing the grid's new size.
    QQuickItem* list = item("gameGridList");
    const QSizeF before(list->width(), list->height());
    main_window_on_command(*window, [](WindowCommand) {
        current()->state().set_play_mode(true);
        // The scroll counter is not zero any more at this point, so the geometry counter tells
        // whether a report came too early.
        grid_calls().during_handler = grid_calls().geometry != 0;
    });
    qml(QStringLiteral("MainWindow.command(WindowCommand.Menu)"));
    const QSizeF after(list->width(), list->height());
    // If the switch left the size unchanged, the checks below would prove nothing, so the test
    // stops here in that case.
    ASSERT_NE(before, after);
    EXPECT_FALSE(grid_calls().during_handler);
    EXPECT_EQ(grid_calls().geometry, 0);
    settle();
    // At least one, since the number of reports for a switch is left open. What counts is that the
    // last one saw the final size.
    EXPECT_GE(grid_calls().geometry, 1);
    EXPECT_EQ(grid_calls().geometry_seen, after);
    EXPECT_EQ(state().grid_viewport_width(), after.width());

    // The height passes through another value and comes back before the report: a layout made in
    // between (a result shown, say) read the passing value, so a report still follows.
    const int reports = grid_calls().geometry;
    // The size is set directly on the state, 100 px taller and then back. Comparing just the first
    // and the last height would find no change and lose the report.
    state().set_grid_view_size(after.width(), after.height() + 100);
    state().set_grid_view_size(after.width(), after.height());
    settle();
    // Two changes before settle() lead to a single report.
    EXPECT_EQ(grid_calls().geometry, reports + 1);
    EXPECT_EQ(grid_calls().geometry_seen, after);
}

// The result is null for an item that has no accessible interface, so callers that are not sure of
// one have to check it.
QAccessibleInterface* accessible(QQuickItem* item) { return QAccessible::queryAccessibleInterface(item); }

// Checks role and name of the window's fixed elements. The overlays are not opened for this, so
// their elements must be reachable while the layers are closed.
TEST_F(WindowTest, AccessibilityRolesNamesAndActions) {
    // Turned on explicitly, so the result does not depend on whether assistive technology is
    // running on the machine.
    QAccessible::setActive(true);
    // These texts are set before the table is read, because several of the names in it are bound
    // to them.
    state().set_list_title(QStringLiteral("Show: All games"));
    state().set_sort_label(QStringLiteral("Sort: Title A-Z"));
    state().set_details_title(QStringLiteral("Hades"));
    state().set_menu_title(QStringLiteral("Menu"));
    state().set_screenshot_caption(QStringLiteral("1 of 3 · Left and right to move · Back to return"));
    state().set_found_add_label(QStringLiteral("Add 1 game"));
    // A null name means that only the role is checked. The mode button is named after the mode it
    // leads to, hence "Play" while the window is in Manage mode.
    const struct {
        const char* item;
        QAccessible::Role role;
        const char* name;
    } cases[] = {
        {"mainView", QAccessible::Grouping, "Velto"},
        {"titleText", QAccessible::StaticText, "Velto"},
        {"searchField", QAccessible::EditableText, "Search games"},
        {"listTitleButton", QAccessible::Button, "Show: All games"},
        {"sortButton", QAccessible::Button, "Sort: Title A-Z"},
        {"randomButton", QAccessible::Button, "Surprise me"},
        {"hubButton", QAccessible::Button, "Menu"},
        {"modeButton", QAccessible::Button, "Play"},
        {"settingsButton", QAccessible::Button, "Settings"},
        {"aboutButton", QAccessible::Button, "About"},
        {"gameGridList", QAccessible::List, nullptr},
        {"editorHeading", QAccessible::StaticText, nullptr},
        {"editorTitleField", QAccessible::EditableText, "Title"},
        {"editorNotesField", QAccessible::EditableText, "Notes"},
        {"editorStatusBox", QAccessible::ComboBox, nullptr},
        {"editorFavoriteBox", QAccessible::CheckBox, "Favorite"},
        {"editorSaveButton", QAccessible::Button, "Save"},
        {"editorRevertButton", QAccessible::Button, "Revert"},
        {"editorDetailsButton", QAccessible::Button, "Details and play"},
        {"detailsOverlayFocus", QAccessible::Grouping, "Hades"},
        {"detailsCover", QAccessible::Graphic, nullptr},
        {"detailsTitle", QAccessible::StaticText, "Hades"},
        {"settingsDialog", QAccessible::Grouping, "Settings"},
        {"settingsTab0", QAccessible::PageTab, "Appearance"},
        {"settingsTab8", QAccessible::PageTab, "Other stores"},
        {"settingsCloseButton", QAccessible::Button, "Close"},
        {"keyboardOverlayFocus", QAccessible::Grouping, "On-screen keyboard"},
        {"keyboardHint", QAccessible::StaticText, "A: type · B: delete · X: space · Y or Menu: done"},
        {"screenshotOverlayFocus", QAccessible::Grouping, "Screenshots"},
        {"screenshotPreviousButton", QAccessible::Button, "‹"},
        {"screenshotNextButton", QAccessible::Button, "›"},
        {"aboutOverlayFocus", QAccessible::Grouping, "About Velto"},
        {"aboutName", QAccessible::StaticText, "Velto"},
        {"aboutPhase", QAccessible::StaticText, "Phase 0 prototype"},
        {"aboutCloseButton", QAccessible::Button, "Close"},
        {"menuOverlayFocus", QAccessible::Grouping, "Menu"},
        {"coverPickerOverlayFocus", QAccessible::Grouping, "Change cover"},
        {"coverPickerHeading", QAccessible::StaticText, "Change cover"},
        {"foundOverlayFocus", QAccessible::Grouping, "Games found"},
        {"foundAddButton", QAccessible::Button, "Add 1 game"},
        {"foundHint", QAccessible::StaticText, "Space: tick or untick · Escape: back without adding"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        QAccessibleInterface* element = accessible(item(c.item));
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->role(), c.role);
        if (c.name != nullptr) {
            // The names contain characters outside ASCII, such as the dots and the arrows, so they
            // are decoded as UTF-8.
            EXPECT_EQ(element->text(QAccessible::Name), QString::fromUtf8(c.name));
        }
    }
    // The caption changes with the picture, so it goes into the description while the name stays
    // "Screenshots".
    EXPECT_EQ(accessible(item("screenshotOverlayFocus"))->text(QAccessible::Description), state().screenshot_caption());

    // A button's caption is exposed again as its own text.
    QAccessibleInterface* save = accessible(item("editorSaveButton"));
    ASSERT_GE(save->childCount(), 1);
    EXPECT_EQ(save->child(0)->role(), QAccessible::StaticText);
    EXPECT_EQ(save->child(0)->text(QAccessible::Name), QStringLiteral("Save"));

    // Labels bound to properties follow them.
    state().set_play_mode(true);
    EXPECT_EQ(accessible(item("modeButton"))->text(QAccessible::Name), QStringLiteral("Manage"));
    state().set_list_title(QString());
    // An empty title gives an empty name; no older text or replacement remains.
    EXPECT_EQ(accessible(item("listTitleButton"))->text(QAccessible::Name), QString());
}

// Presses buttons through their accessibility interface, without a mouse event and without showing
// the window. Each has to end in the same callback, with the same argument, as the table names for
// it.
TEST_F(WindowTest, AccessibleDefaultActionsRunWhatAClickRuns) {
    QAccessible::setActive(true);
    MainWindowHandlers handlers;
    handlers.command = [](WindowCommand command) { record(fmt::format("command({})", int(command))); };
    handlers.screenshot_step = [](int delta) { record(fmt::format("screenshot_step({})", delta)); };
    handlers.settings_section_chosen = [](int section) { record(fmt::format("settings_section_chosen({})", section)); };
    handlers.found_program_toggled = [](int index) { record(fmt::format("found_program_toggled({})", index)); };
    handlers.save_details = [] { record("save_details()"); };
    handlers.revert_details = [] { record("revert_details()"); };
    handlers.open_selected_details = [] { record("open_selected_details()"); };
    main_window_set_handlers(*window, handlers);
    // The found programs have the indices 0 to 24, so 25 is the first one past them. The add
    // button reports this index through found_program_toggled, which makes the expected argument
    // depend on the count set here.
    state().set_found_count(25);

    const struct {
        const char* item;
        const char* call;
    } cases[] = {
        {"listTitleButton", "command(0)"},
        {"sortButton", "command(1)"},
        {"randomButton", "command(7)"},
        {"hubButton", "command(8)"},
        {"modeButton", "command(9)"},
        {"settingsButton", "command(4)"},
        {"aboutButton", "command(3)"},
        {"editorSaveButton", "save_details()"},
        {"editorRevertButton", "revert_details()"},
        {"editorDetailsButton", "open_selected_details()"},
        {"settingsTab3", "settings_section_chosen(3)"},
        {"settingsCloseButton", "command(5)"},
        // The layers below are faded out: their buttons still answer.
        {"screenshotPreviousButton", "screenshot_step(-1)"},
        {"screenshotNextButton", "screenshot_step(1)"},
        {"aboutCloseButton", "command(5)"},
        {"foundAddButton", "found_program_toggled(25)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        // Cleared for each button, so the comparison also fails when a press causes a second call.
        calls().clear();
        QAccessibleActionInterface* actions = accessible(item(c.item))->actionInterface();
        ASSERT_NE(actions, nullptr);
        actions->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(calls(), std::vector<std::string>{c.call});
    }
}

}  // namespace
}  // namespace velto::ui::testing

namespace velto::ui::testing {
namespace {

// Compares pixels of the drawn window, since a property can hold the new picture while the scene
// still shows the old one.
TEST_F(WindowTest, PicturePropertiesAreDrawnAndRedrawnWhenReplaced) {
    // Sets the glide duration to 0 before the layer opens, so that a grab is not taken in the
    // middle of a transition.
    window->globals().set_reduced_motion(true);
    QImage red(40, 60, QImage::Format_RGB32);
    red.fill(QColor(0xff, 0x00, 0x00));
    state().set_details_cover_image(red);
    state().set_details_open(true);
    window->show();
    // The window must be exposed before its content is drawn and grabbed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window->quick_window()));
    QQuickItem* cover = item("detailsCover");
    // The cover's centre is converted from its own coordinates to those of the window, where the
    // grabbed picture is read.
    const QPoint center = cover->mapToScene(QPointF(cover->width() / 2, cover->height() / 2)).toPoint();
    EXPECT_EQ(QColor(window->grab().pixel(center)), QColor(0xff, 0x00, 0x00));

    // fill() on the copy leaves the first picture as it was, so the property really gets a
    // different image.
    QImage blue = red.copy();
    blue.fill(QColor(0x00, 0x00, 0xff));
    state().set_details_cover_image(blue);
    EXPECT_EQ(QColor(window->grab().pixel(center)), QColor(0x00, 0x00, 0xff));

    // No picture: nothing is drawn there, the layer's own background shows.
    state().set_details_cover_image(QImage());
    // Checks only that the blue is gone, without fixing the background's colour, which may change
    // with the design.
    EXPECT_NE(QColor(window->grab().pixel(center)), QColor(0x00, 0x00, 0xff));
}

// A field and its alias are tied in both directions, but only the user's edits may fire the
// callback. Otherwise a program write would come back as if it had been typed.
TEST_F(WindowTest, AliasesAreWrittenBackOnUserEditsOnly) {
    main_window_on_search_edited(*window, [](const QString& text) { record("search_edited(" + text.toStdString() + ")"); });
    window->show();
    window->quick_window().requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window->quick_window()));

    // The program's write shows in the field and fires nothing.
    state().set_search_field_text(QStringLiteral("po"));
    EXPECT_EQ(item("searchField")->property("text").toString(), QStringLiteral("po"));
    EXPECT_TRUE(calls().empty());

    // The user's typing writes the alias back and reports the whole text after every edit.
    item("searchField")->forceActiveFocus();
    // The field already holds "po", so the two keys give "por" and then "port", with a report
    // after each of them.
    QTest::keyClick(&window->quick_window(), 'r');
    QTest::keyClick(&window->quick_window(), 't');
    EXPECT_EQ(state().search_field_text(), QStringLiteral("port"));
    EXPECT_EQ(calls(), (std::vector<std::string>{"search_edited(por)", "search_edited(port)"}));

    // The editor's tick box toggles as a click does, by its accessible default action too.
    QAccessible::setActive(true);
    QAccessibleInterface* favorite = QAccessible::queryAccessibleInterface(item("editorFavoriteBox"));
    ASSERT_NE(favorite, nullptr);
    // The editor gets its game before the box is pressed, as the box belongs to the details of a
    // game.
    state().set_editor_has_game(true);
    favorite->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(state().editor_favorite_checked());
    state().set_editor_favorite_checked(false);
    // The program's write still reaches the box after the user's toggle, so the edit did not cut
    // the link between property and control.
    EXPECT_FALSE(item("editorFavoriteBox")->property("checked").toBool());

    // A program write to a multi-line field changes nothing else; the choice box follows its index.
    state().set_editor_notes_text(QStringLiteral("two\nlines"));
    EXPECT_EQ(item("editorNotesField")->property("text").toString(), QStringLiteral("two\nlines"));
    state().set_editor_status_index(3);
    EXPECT_EQ(item("editorStatusBox")->property("currentIndex").toInt(), 3);
}

}  // namespace
}  // namespace velto::ui::testing
