// The menu overlay in the window: the rows on screen around the focus, the card that holds its hint
// at every size, the keys, the rows' look and clicks, closing, and the main, edit and Filters menus.
#include "menu_fixture.hpp"

#include "screens/library/library_view.hpp"
#include "screens/menus/menu_choose.hpp"
#include "screens/screen_entries.hpp"
#include "ui/main_view.hpp"

#include <QTest>

namespace velto::screens {
namespace {

using input::Action;
using ui::OverlayKind;

// The menus these tests open by hand hold plain text rows labelled with their own index, so a
// label read back from the window tells which row of the whole menu it is.
class MenuOverlayTest : public testing::MenuTest {
protected:
    // Row i is labelled with the number i, so the expected labels follow from the count:
    // numbered(3) gives "0", "1" and "2", and a count of zero gives an empty menu.
    std::vector<MenuRow> numbered(int count) {
        std::vector<MenuRow> rows;
        for (int i = 0; i < count; ++i) rows.push_back(menu_text_row(std::to_string(i)));
        return rows;
    }
    // Reads the item model handed to the window and not s.menu.rows, so a long menu gives back
    // just the slice on screen. The fixture's labels() walks the whole menu instead.
    std::vector<std::string> shown_labels() {
        std::vector<std::string> all;
        for (const MenuItem& item : state().menu_items()->rows()) all.push_back(item.label.toStdString());
        return all;
    }
};

TEST_F(MenuOverlayTest, TheRowsOnScreenFollowTheFocus) {
    ui::UiState& s = ui_state();
    open_menu(s, "Numbers", {"B closes.", "Escape closes."}, numbered(3));
    EXPECT_EQ(shown_labels(), (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(state().menu_first_row(), 0);

    // Thirty rows are more than fit in the card, so from here the slice on screen and the whole
    // menu differ.
    open_menu(s, "Numbers", {"B closes.", "Escape closes."}, numbered(30));
    // The selection is written straight into the state, past the key handling, so
    // refresh_menu_overlay has to carry it to the window before anything is read back.
    s.menu.selected = 20;
    refresh_menu_overlay(s);
    const int first = state().menu_first_row();
    const auto shown = shown_labels();
    EXPECT_EQ(first, 15);  // 11 rows fit at 1920 x 1080, the focus sixth from the top
    EXPECT_EQ(state().menu_index(), 20);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), "15");
    // The end of the list stops the slice: with 11 rows on screen it starts at 30 - 11 = 19, and
    // row 29 stands at the bottom instead of sixth from the top.
    dispatch_input_action(s, Action::Last);
    EXPECT_EQ(state().menu_index(), 29);
    EXPECT_EQ(shown_labels().back(), "29");

    // With no rows there is nothing to move to: Down must leave the index at 0 and not step past
    // an empty list.
    open_menu(s, "Empty", {"B closes.", "Escape closes."}, {});
    dispatch_input_action(s, Action::Down);
    EXPECT_TRUE(state().menu_items()->rows().empty());
    EXPECT_EQ(state().menu_index(), 0);
}

TEST_F(MenuOverlayTest, AFullMenuKeepsItsHintInsideTheCardAtEverySize) {
    ui::UiState& s = ui_state();
    // The row count is held from both sides. at_least catches a card that gives up more rows than
    // the size calls for, and the check against 12 below makes sure that the list really is cut
    // and has to scroll.
    const struct {
        int w, h;
        std::size_t at_least;
    } sizes[] = {{1920, 1080, 10}, {1280, 720, 9}, {640, 420, 3}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(::testing::Message() << size.w << "x" << size.h);
        window->quick_window().resize(size.w, size.h);
        // Laid out before the menu opens, so that its rows are counted at this size, and again
        // after the refresh, so that the rectangles measured below belong to the rows now shown.
        lay_out();
        open_filters_menu(s);  // 12 rows and the longest hint but one
        // Index 11 is the last of the 12 rows, the one that drops off the card first if too many
        // rows are thought to fit.
        s.menu.selected = 11;
        refresh_menu_overlay(s);
        lay_out();
        const std::size_t rows = static_cast<std::size_t>(state().menu_items()->rows().size());
        EXPECT_GE(rows, size.at_least);
        EXPECT_LT(rows, 12u);
        const QRectF card = scene_rect("menuCard");
        const QRectF hint = scene_rect("menuHint");
        // The hint has to end at least 23.5 px above the lower edge of the card. A row too many
        // would push it down through this limit.
        EXPECT_LE(hint.bottom(), card.bottom() - 23.5);
        // Row items are numbered by their place on screen and not in the whole menu, so the last
        // one shown is rows - 1.
        const QRectF last_row = scene_rect(("menuRow" + std::to_string(rows - 1)).c_str());
        EXPECT_LE(last_row.bottom(), hint.top());
        // For example, 10 rows on screen must start at row 2, since 2 + 10 - 1 = 11.
        EXPECT_EQ(state().menu_first_row() + static_cast<int>(rows) - 1, 11);  // the focus, last, on screen
        // The menu closes and its jobs end before the next size, so nothing left from this round
        // reaches the menu of the next one.
        close_overlay(s);
        finish_jobs();
    }
}

// Unlike the test above, the menu stays open over the resize and nothing here calls
// refresh_menu_overlay afterwards: the new size alone has to bring a new row count and a new first
// row.
TEST_F(MenuOverlayTest, AMenuOpenWhileTheWindowShrinksFitsTheSmallerCard) {
    ui::UiState& s = ui_state();
    open_filters_menu(s);
    s.menu.selected = 11;
    refresh_menu_overlay(s);
    lay_out();
    const auto large = state().menu_items()->rows().size();
    window->quick_window().resize(640, 420);
    lay_out();
    finish_jobs();  // the resize reaches the program through the event loop
    // The event loop may have changed the number of rows, so the items are laid out once more
    // before they are measured.
    lay_out();
    const auto rows = static_cast<std::size_t>(state().menu_items()->rows().size());
    EXPECT_LT(rows, static_cast<std::size_t>(large));
    EXPECT_LE(scene_rect("menuHint").bottom(), scene_rect("menuCard").bottom() - 23.5);
    EXPECT_EQ(state().menu_first_row() + static_cast<int>(rows) - 1, 11);  // the focus still on screen
}

TEST_F(MenuOverlayTest, RowsShowTheFocusAndReportClicksInTheWholeMenu) {
    ui::UiState& s = ui_state();
    open_menu(s, "Numbers", {"B closes.", "Escape closes."}, numbered(8));
    // The text rows of numbered() have no value to look at, so the last one is swapped for a rule
    // row after opening. All 8 rows fit at this size, so menuRow7 is row 7 on screen and in the
    // menu alike.
    s.menu.rows[7] = row::RuleNeverPlayed{};
    s.menu.selected = 7;
    refresh_menu_overlay(s);
    lay_out();
    QQuickItem* focused_row = item("menuRow7");
    ASSERT_NE(focused_row, nullptr);
    // The focus mark is a border 2 px wide. Border is a grouped QML property, so it is fetched as
    // an object first and its width read from that.
    EXPECT_EQ(focused_row->property("border").value<QObject*>()->property("width").toInt(), 2);
    EXPECT_EQ(qml(QStringLiteral("menuOverlay.focus_holder.activeFocus")).toBool(), true);
    QQuickItem* value = find_in(focused_row, QStringLiteral("menuRowValue"));
    ASSERT_NE(value, nullptr);
    // The arrows stand around the value while its row has the focus and can be adjusted. They are
    // part of the text, so the whole string is compared.
    EXPECT_EQ(value->property("text").toString(), QStringLiteral("◀ No ▶"));
    // A click on a row chooses that row of the whole menu: the never-played rule flips.
    QTest::mouseClick(&window->quick_window(), Qt::LeftButton, {}, scene_rect("menuRow7").center().toPoint());
    EXPECT_EQ(s.menu.selected, 7u);
    EXPECT_TRUE(s.library_query.rules.never_played);
    EXPECT_EQ(value->property("text").toString(), QStringLiteral("◀ Yes ▶"));
    // Another row focused: the value stands bare, and one row only is marked.
    dispatch_input_action(s, Action::Up);
    // The row and value items found before the click are read again here, so the window has to
    // keep them over a refresh and change their properties in place.
    EXPECT_EQ(value->property("text").toString(), QStringLiteral("Yes"));
    EXPECT_EQ(focused_row->property("border").value<QObject*>()->property("width").toInt(), 0);
}

TEST_F(MenuOverlayTest, KeysMoveChooseAndClose) {
    ui::UiState& s = ui_state();
    // Each closing action gets a freshly opened menu, since the one before was closed by the round
    // before.
    for (Action closing : {Action::Back, Action::Filter, Action::Menu, Action::Quick}) {
        open_menu(s, "Numbers", {"B closes.", "Escape closes."}, numbered(5));
        // Up on the first row stays there and does not wrap to the last.
        dispatch_input_action(s, Action::Up);
        EXPECT_EQ(s.menu.selected, 0u);
        dispatch_input_action(s, Action::Down);
        dispatch_input_action(s, Action::Down);
        EXPECT_EQ(state().menu_index(), 2);
        // From row 2 of 5, PageDown and one more Down end on row 4 however long a page is, because
        // both moves stop at the last row.
        dispatch_input_action(s, Action::PageDown);
        dispatch_input_action(s, Action::Down);
        EXPECT_EQ(s.menu.selected, 4u);
        dispatch_input_action(s, Action::First);
        EXPECT_EQ(s.menu.selected, 0u);
        dispatch_input_action(s, closing);
        EXPECT_EQ(s.overlay.tag, OverlayKind::None);
        EXPECT_FALSE(state().menu_open());
        EXPECT_EQ(s.menu.rows.size(), 5u);  // the rows stay until the next menu replaces them
    }
}

TEST_F(MenuOverlayTest, ClosingClearsEveryOverlayAndGivesTheGridTheFocus) {
    ui::UiState& s = ui_state();
    open_main_menu(s);
    ui::MainWindowState& p = state();
    // The flags are raised by hand while the state knows of the main menu alone. close_overlay
    // therefore has to lower every one of them, whatever overlay.tag says.
    p.set_details_open(true);
    p.set_screenshot_viewer_open(true);
    p.set_keyboard_open(true);
    p.set_panel_open(true);
    p.set_settings_open(true);
    p.set_found_programs_open(true);
    p.set_cover_picker_open(true);
    // Kept from before the call, because closing counts the generation up by exactly one.
    const std::uint64_t generation = s.screenshot_generation;
    close_overlay(s);
    EXPECT_EQ(s.overlay.tag, OverlayKind::None);
    EXPECT_EQ(s.screenshot_generation, generation + 1);
    for (bool open : {p.details_open(), p.screenshot_viewer_open(), p.keyboard_open(), p.panel_open(), p.settings_open(),
                      p.found_programs_open(), p.menu_open(), p.cover_picker_open()})
        EXPECT_FALSE(open);
    // The keyboard focus has to end on the grid list, or the next keys would go to an item of a
    // closed overlay.
    EXPECT_EQ(window->quick_window().activeFocusItem(), item("gameGridList"));
}

TEST_F(MenuOverlayTest, TheMainMenuNamesTheOtherMode) {
    ui::UiState& s = ui_state();
    for (const bool play : {true, false}) {
        s.play_mode = play;
        dispatch_input_action(s, Action::Hub);
        EXPECT_EQ(state().menu_title(), QStringLiteral("Menu"));
        // Manage mode names the keys, as its footer does.
        EXPECT_EQ(state().menu_hint(), play ? QStringLiteral("A: choose · B: close")
                                            : QStringLiteral("Enter: choose · Escape: close"));
        // Seven rows match the main menu entries 0 to 6.
        ASSERT_EQ(state().menu_items()->rows().size(), 7u);
        EXPECT_EQ(state().menu_items()->rows().front().label, play ? QStringLiteral("Switch to Manage")
                                                                   : QStringLiteral("Switch to Play"));
        // Its first entry switches mode and closes the menu.
        dispatch_input_action(s, Action::Confirm);
        EXPECT_EQ(s.play_mode, !play);
        EXPECT_FALSE(state().menu_open());
    }
}

TEST_F(MenuOverlayTest, TheEditMenuAlwaysOpensOnItsFirstRow) {
    ui::UiState& s = ui_state();
    // Confirm opens the edit menu from this state: Manage mode, a game in the editor and input
    // from a controller.
    s.play_mode = false;
    s.editor_has_game = true;
    s.input_from_controller = true;
    state().set_editor_game_title(QStringLiteral("Alpha Station"));
    // Sixty characters are more than the notes row shows, so the value read below has to be cut to
    // the first 40.
    state().set_editor_notes_text(QString(60, QLatin1Char('n')));
    state().set_editor_stars_index(5);
    dispatch_input_action(s, Action::Confirm);
    EXPECT_EQ(state().menu_title(), QStringLiteral("Alpha Station"));
    // The indices below count on these ten rows: 1 is the year, 7 the notes and 9 the stars.
    EXPECT_EQ(s.menu.rows.size(), 10u);
    EXPECT_EQ(value(7), std::string(40, 'n'));
    // Right on the stars at 5 wraps to none.
    s.menu.selected = 9;
    dispatch_input_action(s, Action::Right);
    EXPECT_EQ(state().editor_stars_index(), 0);
    EXPECT_EQ(value(9), "None");
    // The Year field goes to the keyboard; the typed text comes back into the field and the menu.
    s.menu.selected = 1;
    dispatch_input_action(s, Action::Confirm);
    EXPECT_EQ(s.overlay.tag, OverlayKind::Keyboard);
    // The purpose kept with the text entry tells commit_text_entry where the text goes, here into
    // a field of the editor.
    EXPECT_TRUE(s.text_entry.as<ui::TextEntryPurpose::EditField>());
    s.entry_text = "1999";
    commit_text_entry(s);
    EXPECT_EQ(state().editor_year_text(), QStringLiteral("1999"));
    EXPECT_EQ(s.overlay.tag, OverlayKind::Menu);
    // The menu that comes back starts on row 0, not on the Year row that was left for the
    // keyboard.
    EXPECT_EQ(s.menu.selected, 0u);
    EXPECT_EQ(state().menu_index(), 0);
}

TEST_F(MenuOverlayTest, TheFiltersMenuOnAPlatformAndOnACollection) {
    ui::UiState& s = ui_state();
    const std::uint64_t platforms = s.filter_lists.platforms.size();
    // Chooser index 0 stands for all platforms, so 1 is the first platform.
    set_platform_filter(s, 1);
    open_filters_menu(s);
    EXPECT_EQ(s.menu.rows.size(), 12u);
    EXPECT_EQ(state().menu_title(), QStringLiteral("Filters"));
    close_overlay(s);
    const auto couch = std::ranges::find(s.collections, velto::testing::fixture::MY_COUCH, &storage::Collection::id);
    ASSERT_NE(couch, s.collections.end());
    // Collections follow the platforms in the chooser. With 4 platforms, the collection at
    // position 1 has the index 4 + 1 + 1 = 6.
    set_platform_filter(s, platforms + 1 + static_cast<std::uint64_t>(couch - s.collections.begin()));
    open_filters_menu(s);
    // A collection adds two rows to the 12 of a platform, at the end, so the rows before them keep
    // their indices.
    ASSERT_EQ(s.menu.rows.size(), 14u);
    EXPECT_EQ(label(12), "Rename this collection…");
    EXPECT_EQ(label(13), "Delete this collection");
    finish_jobs();
}

}  // namespace
}  // namespace velto::screens
