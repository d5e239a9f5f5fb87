// The main view: the geometry of its body and top bar in both modes, the toolbar's commands, the search
// field's keys, the overlay frame (clicks, fade and zoom), the About panel, the focus functions, and a
// window whose embedded component fails to build.
#include "window_fixture.hpp"

#include "support/temp_dir.hpp"
#include "ui/main_view.hpp"

#include <QAccessible>
#include <QFile>
#include <QTest>

#include <fmt/format.h>

namespace velto::ui::testing {
namespace {

void record(std::string call) { calls().push_back(std::move(call)); }

class MainViewTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        main_window_on_command(*window, [](WindowCommand command) { record(fmt::format("command({})", int(command))); });
        window->show();
        window->quick_window().requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window->quick_window()));
    }

    QPoint centre_of(const char* name) { return scene_rect(name).center().toPoint(); }
    QQuickItem* focused() { return window->quick_window().activeFocusItem(); }
};

TEST_F(MainViewTest, BodyAndTopBarGeometryInBothModes) {
    const struct {
        const char* name;
        bool play;
        int w, h;
        QRectF body, top_bar, grid_area, grid;
        qreal filter_width, editor_width;
    } cases[] = {
        {"Manage 1280x720", false, 1280, 720, {0, 0, 1280, 720}, {0, 0, 1280, 56}, {190, 56, 750, 638}, {190, 86, 750, 608}, 190, 340},
        // Narrow: the list and the editor give up width so that the table keeps 300 px.
        {"Manage 660x480", false, 660, 480, {0, 0, 660, 480}, {0, 0, 660, 56}, {120, 56, 300, 398}, {120, 86, 300, 368}, 120, 240},
        // Play: the hero band takes 30 % of the height under the top bar, the hint bar 48 px at the bottom.
        {"Play 1920x1080", true, 1920, 1080, {96, 54, 1728, 972}, {96, 54, 1728, 72}, {96, 450, 1728, 528}, {96, 450, 1728, 528}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state().set_play_mode(c.play);
        resize(c.w, c.h);
        EXPECT_EQ(scene_rect("bodyColumn"), c.body);
        EXPECT_EQ(scene_rect("topBar"), c.top_bar);
        EXPECT_EQ(scene_rect("gridArea"), c.grid_area);
        EXPECT_EQ(scene_rect("gameGrid"), c.grid);
        EXPECT_EQ(scene_rect("editorSwitch").width(), c.editor_width);
        if (c.play) {
            // The hint bar takes the 48 px under the body row; no filter list, no footer.
            EXPECT_EQ(scene_rect("ButtonHintBar"), QRectF(96, 978, 1728, 48));
            EXPECT_FALSE(item("detailsEditor")->isVisible());
        } else {
            EXPECT_EQ(scene_rect("LibraryFilterList"), QRectF(0, 56, c.filter_width, c.h - 56 - 26));
            EXPECT_EQ(scene_rect("ManageFooterBar"), QRectF(0, c.h - 26, c.w, 26));
            EXPECT_EQ(scene_rect("detailsEditor"), QRectF(c.w - c.editor_width, 56, c.editor_width, c.h - 56 - 26));
        }
    }
}

TEST_F(MainViewTest, TopBarCellsInBothModes) {
    state().set_list_title(QStringLiteral("All games"));
    state().set_sort_label(QStringLiteral("Sort: Title"));
    resize(1280, 720);
    const QRectF title = scene_rect("titleText");
    const QRectF search = scene_rect("searchArea");
    const QRectF first = scene_rect("listTitleButton");
    const QRectF last = scene_rect("aboutButton");
    EXPECT_EQ(title.topLeft(), QPointF(10, 10));
    EXPECT_EQ(title.height(), 36);
    EXPECT_EQ(search.x(), title.right() + 10);
    EXPECT_EQ(scene_rect("searchField"), QRectF(search.x(), 11, search.width(), 34));
    // The search area takes what the other cells leave: the buttons end 10 px from the right edge.
    EXPECT_EQ(first.x(), search.right() + 10);
    EXPECT_EQ(last.right(), 1270);
    EXPECT_EQ(first.y(), 10);
    EXPECT_EQ(first.height(), 36);

    // Play mode: the search area is hidden but keeps its cell; no clock text, no clock cell.
    state().set_play_mode(true);
    lay_out();
    const QRectF play_search = scene_rect("searchArea");
    EXPECT_GT(play_search.width(), 160);
    EXPECT_FALSE(item("searchField")->isVisible());
    EXPECT_EQ(scene_rect("listTitleButton").x(), play_search.right() + 10);
    EXPECT_EQ(scene_rect("titleText").height(), 52);
    EXPECT_EQ(scene_rect("listTitleButton").height(), 52);
    EXPECT_EQ(item("caption")->property("font").value<QFont>().pixelSize(), 18) << "the buttons' captions grow";
    // A clock text adds the clock's cell, one more spacing before the buttons.
    state().set_clock_text(QStringLiteral("1:05 PM"));
    lay_out();
    const QRectF clock = scene_rect("PlayClock");
    EXPECT_EQ(clock.x(), scene_rect("searchArea").right() + 10);
    EXPECT_EQ(scene_rect("listTitleButton").x(), clock.right() + 10);

    // Narrower than the cells' natural widths: the buttons' padding and the search field down to 100
    // give way, then the captions, so that the row still ends inside the window.
    state().set_play_mode(false);
    resize(640, 420);
    EXPECT_GE(scene_rect("searchArea").width(), 100);
    EXPECT_LT(scene_rect("searchArea").width(), 110);
    EXPECT_LE(scene_rect("aboutButton").right(), 630.5);

    // A cut caption that names a value shows the value, itself cut if it must be; an uncut one shows whole.
    state().set_list_title(QStringLiteral("Show: All games"));
    state().set_sort_label(QStringLiteral("Sort: Title A-Z"));
    for (const bool narrow : {true, false}) {
        resize(narrow ? 640 : 1280, narrow ? 420 : 720);
        for (const auto& [button, value] : {std::pair{"listTitleButton", "All games"}, std::pair{"sortButton", "Title A-Z"}}) {
            SCOPED_TRACE(fmt::format("{} at {}", button, narrow ? "640 x 420" : "1280 x 720"));
            QQuickItem* whole = find_in(item(button), QStringLiteral("caption"));
            QQuickItem* value_only = find_in(item(button), QStringLiteral("shortCaption"));
            ASSERT_TRUE(whole && value_only);
            EXPECT_EQ(whole->isVisible(), !narrow);
            EXPECT_EQ(value_only->isVisible(), narrow);
            if (narrow) {
                EXPECT_EQ(value_only->property("text").toString(), QString::fromUtf8(value));
                EXPECT_LE(value_only->width(), scene_rect(button).width() - 4);
            }
        }
    }
}

TEST_F(MainViewTest, ToolbarButtonsSendTheirCommands) {
    state().set_list_title(QStringLiteral("All games"));
    state().set_sort_label(QStringLiteral("Sort: Title"));
    lay_out();
    for (const char* button : {"listTitleButton", "sortButton", "randomButton", "hubButton", "modeButton", "settingsButton", "aboutButton"})
        QTest::mouseClick(&window->quick_window(), Qt::LeftButton, {}, centre_of(button));
    EXPECT_EQ(calls(), (std::vector<std::string>{"command(0)", "command(1)", "command(7)", "command(8)", "command(9)",
                                                 "command(4)", "command(3)"}));
    // The mode switch names the other mode and asks for it in both.
    EXPECT_EQ(item("modeButton")->property("label").toString(), QStringLiteral("Play"));
    state().set_play_mode(true);
    lay_out();
    EXPECT_EQ(item("modeButton")->property("label").toString(), QStringLiteral("Manage"));
    calls().clear();
    QTest::mouseClick(&window->quick_window(), Qt::LeftButton, {}, centre_of("modeButton"));
    EXPECT_EQ(calls(), std::vector<std::string>{"command(9)"});
}

TEST_F(MainViewTest, SearchFieldKeysHandTheFocusToTheGrid) {
    main_window_on_key_pressed(*window, [](const QString&) {
        record("key_pressed");
        return true;
    });
    QQuickItem* field = item("searchField");
    QQuickItem* grid = item("gameGridList");
    state().set_search_field_text(QStringLiteral("portal"));
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Down}) {
        SCOPED_TRACE(key);
        field->forceActiveFocus();
        ASSERT_TRUE(field->hasActiveFocus());
        QTest::keyClick(&window->quick_window(), key);
        EXPECT_EQ(focused(), grid);
        EXPECT_EQ(state().search_field_text(), QStringLiteral("portal"));
    }
    // Any other key stays with the field; the grid's own key handler never saw these.
    field->forceActiveFocus();
    QTest::keyClick(&window->quick_window(), Qt::Key_Up);
    QTest::keyClick(&window->quick_window(), Qt::Key_Left);
    EXPECT_EQ(focused(), field);
    EXPECT_TRUE(calls().empty());
    // The field answers assistive technology with its text and placeholder, named as its placeholder reads.
    QAccessible::setActive(true);
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(field);
    EXPECT_EQ(access->text(QAccessible::Value), QStringLiteral("portal"));
    EXPECT_EQ(access->text(QAccessible::Name), QStringLiteral("Search games"));
    EXPECT_EQ(field->property("placeholderText").toString(), QStringLiteral("Search games"));
}

TEST_F(MainViewTest, AnOpenOverlayTakesEveryClickAndStaysOpen) {
    window->globals().set_reduced_motion(true);
    const QPoint settings = centre_of("settingsButton");
    state().set_panel_open(true);
    lay_out();
    QTest::mouseClick(&window->quick_window(), Qt::LeftButton, {}, settings);
    QTest::mouseClick(&window->quick_window(), Qt::RightButton, {}, QPoint(5, 700));
    EXPECT_TRUE(calls().empty()) << "nothing below the dimmed window is clicked";
    EXPECT_TRUE(item("aboutOverlay")->isVisible());

    // The About card: 460 x 340, centred, its Close asking for command 5.
    EXPECT_EQ(scene_rect("aboutCard"), QRectF(410, 190, 460, 340));
    EXPECT_EQ(scene_rect("aboutCloseButton").width(), 412);
    QTest::mouseClick(&window->quick_window(), Qt::LeftButton, {}, centre_of("aboutCloseButton"));
    EXPECT_EQ(calls(), std::vector<std::string>{"command(5)"});

    // Closed, it is gone at once and the button below answers again.
    state().set_panel_open(false);
    EXPECT_FALSE(item("aboutOverlay")->isVisible());
    calls().clear();
    QTest::mouseClick(&window->quick_window(), Qt::LeftButton, {}, settings);
    EXPECT_EQ(calls(), std::vector<std::string>{"command(4)"});

    // A later overlay is drawn over an earlier one.
    state().set_panel_open(true);
    state().set_menu_open(true);
    lay_out();
    QTest::mouseClick(&window->quick_window(), Qt::LeftButton, {}, centre_of("aboutCloseButton"));
    EXPECT_EQ(calls(), std::vector<std::string>{"command(4)"}) << "the menu overlay above took the click";
}

TEST_F(MainViewTest, OverlaysFadeAndGrowAndReopenFromWhereTheyWere) {
    QQuickItem* about = item("aboutOverlay");
    EXPECT_EQ(about->property("zoom").toReal(), 0.97) << "before the first opening";

    // Reduced motion: shown at full opacity and size at once.
    window->globals().set_reduced_motion(true);
    state().set_panel_open(true);
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->opacity(), 1.0);
    EXPECT_EQ(about->property("zoom").toReal(), 1.0);
    state().set_panel_open(false);
    EXPECT_FALSE(about->isVisible());
    EXPECT_EQ(about->opacity(), 0.0);

    // Otherwise visible at once, transparent and small, reaching full opacity and size over the glide.
    window->globals().set_reduced_motion(false);
    state().set_menu_open(true);
    QQuickItem* menu = item("menuOverlay");
    EXPECT_TRUE(menu->isVisible());
    EXPECT_LT(menu->opacity(), 0.2);
    // The first frames of the glide, however busy the machine is.
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu->opacity() > 0.0; }, 1000));
    const qreal opacity = menu->opacity();
    const qreal zoom = menu->property("zoom").toReal();
    EXPECT_GT(opacity, 0.0);
    EXPECT_LT(opacity, 1.0);
    EXPECT_GT(zoom, 0.97);
    EXPECT_LT(zoom, 1.0);
    // Closed and opened again at once: the fade starts again from what it had reached.
    state().set_menu_open(false);
    EXPECT_FALSE(menu->isVisible());
    state().set_menu_open(true);
    EXPECT_GT(menu->opacity(), opacity / 2);
    EXPECT_GT(menu->property("zoom").toReal(), 0.97);
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu->opacity() == 1.0 && menu->property("zoom").toReal() == 1.0; }, 1000));
}

TEST_F(MainViewTest, FocusFunctionsFocusTheOverlaysHolders) {
    using Open = void (MainWindowState::*)(bool);
    const struct {
        void (*focus)(MainWindow&);
        Open open;
        const char* holder;
    } cases[] = {
        {main_view_focus_details, &MainWindowState::set_details_open, "detailsOverlayFocus"},
        {main_view_focus_keyboard, &MainWindowState::set_keyboard_open, "keyboardOverlayFocus"},
        {main_view_focus_screenshot_viewer, &MainWindowState::set_screenshot_viewer_open, "screenshotOverlayFocus"},
        {main_view_focus_about_panel, &MainWindowState::set_panel_open, "aboutOverlayFocus"},
        {main_view_focus_menu, &MainWindowState::set_menu_open, "menuOverlayFocus"},
        {main_view_focus_cover_picker, &MainWindowState::set_cover_picker_open, "coverPickerOverlayFocus"},
        {main_view_focus_found_programs, &MainWindowState::set_found_programs_open, "foundOverlayFocus"},
    };
    main_window_on_key_pressed(*window, [](const QString& key) {
        record(fmt::format("key {:x}", unsigned(key.at(0).unicode())));
        return false;
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.holder);
        (state().*c.open)(true);
        c.focus(*window);
        EXPECT_EQ(focused(), item(c.holder));
        calls().clear();
        QTest::keyClick(&window->quick_window(), Qt::Key_Escape);
        EXPECT_EQ(calls(), std::vector<std::string>{"key 1b"});
        (state().*c.open)(false);
        main_view_focus_grid(*window);
        EXPECT_EQ(focused(), item("gameGridList"));
    }
}

TEST_F(MainViewTest, DetailsDescriptionScrollsWithinItsTextAndStartsAtItsTop) {
    window->globals().set_reduced_motion(true);
    state().set_details_description(QString(QStringLiteral("A long description line. ")).repeated(400));
    state().set_details_open(true);
    main_view_focus_details(*window);
    lay_out();
    QQuickItem* area = item("detailsDescriptionArea");
    const qreal end = area->property("contentHeight").toReal() - area->height();
    ASSERT_GT(end, 500);
    main_view_scroll_details_by(*window, 400);
    EXPECT_EQ(area->property("contentY").toReal(), 400);
    main_view_scroll_details_by(*window, 1e6);
    EXPECT_EQ(area->property("contentY").toReal(), end);
    main_view_scroll_details_by(*window, -60);
    EXPECT_EQ(area->property("contentY").toReal(), end - 60);
    main_view_focus_details(*window);
    EXPECT_EQ(area->property("contentY").toReal(), 0);
    EXPECT_EQ(focused(), item("detailsOverlayFocus"));
}

TEST_F(MainViewTest, GridAndEditorInputsAndCallbacks) {
    MainWindowHandlers handlers;
    handlers.command = [](WindowCommand command) { record(fmt::format("command({})", int(command))); };
    handlers.grid_item_clicked = [](int index) { record(fmt::format("grid_item_clicked({})", index)); };
    handlers.open_game_menu = [](int index) { record(fmt::format("open_game_menu({})", index)); };
    handlers.save_details = [] { record("save_details()"); };
    handlers.revert_details = [] { record("revert_details()"); };
    handlers.open_selected_details = [] { record("open_selected_details()"); };
    main_window_set_handlers(*window, handlers);
    QQuickItem* grid = item("gameGrid");
    state().set_details_game_index(41);
    state().set_view_game_count(300);
    state().set_grid_art_choice(3);
    state().set_play_mode(true);
    // A window high enough for a full row of DVD cases under the hero band: the tiles' own sizes.
    resize(1920, 1080);
    EXPECT_EQ(grid->property("art_style").toInt(), 3);
    EXPECT_EQ(grid->property("tile_width").toReal(), 216);
    EXPECT_EQ(grid->property("cover_height").toReal(), 304);
    EXPECT_EQ(grid->property("row_height").toReal(), 320);
    EXPECT_EQ(grid->property("tile_spacing").toReal(), 28);
    EXPECT_EQ(grid->property("side_padding").toReal(), 8);
    EXPECT_FALSE(grid->property("table_mode").toBool());
    EXPECT_FALSE(grid->property("show_captions").toBool());
    EXPECT_EQ(grid->property("item_count").toInt(), 300);
    EXPECT_EQ(grid->property("selected_index").toInt(), 41);
    // While a Play home card has the focus the grid shows no selection and announces the card.
    GameTile card;
    card.accessible_label = QStringLiteral("Hades, PC · 2020, installed");
    state().set_recent_games({card});
    state().set_home_row_focus(0);
    EXPECT_EQ(grid->property("selected_index").toInt(), -1);
    EXPECT_EQ(grid->property("accessible_label").toString(), QStringLiteral("Continue playing, Hades, PC · 2020, installed, 1 of 1"));
    state().set_home_row_focus(-1);
    EXPECT_EQ(grid->property("selected_index").toInt(), 41);
    EXPECT_EQ(grid->property("accessible_label").toString(), QString());

    state().set_play_mode(false);
    lay_out();
    EXPECT_TRUE(grid->property("table_mode").toBool());
    const QList<qreal> widths = grid->property("column_widths").value<QList<qreal>>();
    ASSERT_EQ(widths.size(), 10);
    EXPECT_DOUBLE_EQ(widths[0], state().table_width() * 0.25);
    EXPECT_DOUBLE_EQ(widths[9], state().table_width() * 0.03);

    // The grid's and the editor's callbacks reach the window's; Escape in the editor only moves the focus.
    QMetaObject::invokeMethod(grid, "item_clicked", Q_ARG(int, 7));
    QMetaObject::invokeMethod(grid, "context_requested", Q_ARG(int, 8));
    QQuickItem* editor = item("detailsEditor");
    item("searchField")->forceActiveFocus();
    for (const char* signal : {"save", "revert", "details_and_play", "back_to_table"}) QMetaObject::invokeMethod(editor, signal);
    EXPECT_EQ(calls(), (std::vector<std::string>{"grid_item_clicked(7)", "open_game_menu(8)", "save_details()",
                                                 "revert_details()", "open_selected_details()"}));
    EXPECT_EQ(focused(), item("gameGridList"));
    state().set_editor_has_game(true);
    state().set_editor_game_title(QStringLiteral("Hades"));
    EXPECT_TRUE(editor->property("has_game").toBool());
    EXPECT_EQ(editor->property("heading").toString(), QStringLiteral("Hades"));
}

TEST(MainWindowNew, AFailingComponentFailsTheWindow) {
    velto::testing::TempDir dir;
    const auto main_qml = dir / "Main.qml";
    QFile file(QString::fromStdString(main_qml.string()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("import QtQuick\nimport Velto\nWindow {\n    GameGrid { no_such_input: 1 }\n}\n");
    file.close();
    auto built = main_window_new(QUrl::fromLocalFile(file.fileName()));
    ASSERT_FALSE(built.has_value());
    EXPECT_NE(built.error().find("no_such_input"), std::string::npos) << built.error();
    EXPECT_TRUE(QGuiApplication::topLevelWindows().isEmpty() ||
                std::none_of(QGuiApplication::topLevelWindows().begin(), QGuiApplication::topLevelWindows().end(),
                             [](QWindow* w) { return w->isVisible(); }));
}

}  // namespace
}  // namespace velto::ui::testing
