// The menu overlay's opening, refresh, keys and the main and edit menus.
#include "screens/menus/menu_overlay.hpp"

#include "screens/dispatcher.hpp"
#include "screens/menus/menu_choose.hpp"
#include "screens/menus/profiles.hpp"
#include "screens/row_window.hpp"
#include "screens/screen_entries.hpp"
#include "ui/main_view.hpp"
#include "ui/ui_state.hpp"

#include <QQuickWindow>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velto::screens {

namespace {

// Keeps the menu in UiState and the menu shown in the window in step. Opening a menu replaces
// state.menu, marks the overlay as open and calls refresh_menu_overlay, which measures how many
// rows fit, picks the stretch around the focus and sends its texts to the window. Keys and clicks
// either move the focus and refresh again or pass the row to choose_menu_row. The window holds
// only a copy, so a change to the rows or the focus shows after the next refresh.
constexpr double ROW_HEIGHT = 46;
constexpr double ROW_GAP = 6;
constexpr double CARD_PADDING = 24;
constexpr double CARD_MAX_WIDTH = 640;
constexpr double CARD_MAX_HEIGHT = 700;
// Taken once from the whole width or height, so it covers both sides together: a window 600 high
// gives a card of 552, and from 748 upwards the 700 limit holds.
constexpr double CARD_MARGIN = 48;
constexpr int TITLE_PIXELS = 22;
constexpr int HINT_PIXELS = 14;

constexpr MenuHint CHOOSE_HINT{"A: choose · B: close", "Enter: choose · Escape: close"};
constexpr MenuHint FILTERS_HINT{
    "Left and right change a rule · A: choose · B: close. Changes show straight away.",
    "Left and right change a rule · Enter: choose · Escape: close. Changes show straight away."};
constexpr MenuHint EDIT_HINT{
    "A types into a box with the keyboard. Left and right change status and stars. B closes; changes save as you go.",
    "Enter types into a box. Left and right change status and stars. Escape closes; changes save as you go."};

std::string_view hint_in_mode(const MenuHint& hint, bool play_mode) { return play_mode ? hint.buttons : hint.keys; }

struct Heading {
    std::string title;
    std::string hint;
};

// A title of its own wins. Without one, the presence of a game tells the game menu from the
// Filters menu, so a menu opened with an empty title takes one of those headings. These two pick
// their hint for the mode at each refresh, while a titled menu keeps the hint chosen when it
// opened.
Heading heading_of(const ui::menus::MenuState& menu, bool play_mode) {
    if (!menu.title.empty()) return {menu.title, menu.hint};
    if (!menu.game) return {"Filters", std::string(hint_in_mode(FILTERS_HINT, play_mode))};
    return {menu.game->title, std::string(hint_in_mode(CHOOSE_HINT, play_mode))};
}

/// The rows that fit in the window's card, measured with the fonts the card draws its texts in.
std::uint64_t rows_that_fit(ui::MainWindow& window, const Heading& heading) {
    const QQuickWindow& quick = window.quick_window();
    const double card_width = std::min(quick.width() - CARD_MARGIN, CARD_MAX_WIDTH);
    const double card_height = std::min(quick.height() - CARD_MARGIN, CARD_MAX_HEIGHT);
    // The hint wraps inside the padding, so a 640 wide card measures it at 640 - 2 * 24 = 592. A
    // hint that needs more lines leaves less height for rows.
    const double hint_height =
        wrapped_text_height(QString::fromStdString(heading.hint), HINT_PIXELS, false, card_width - 2 * CARD_PADDING);
    return menu_rows_on_screen(card_height, text_line_height(TITLE_PIXELS, true), hint_height);
}

}  // namespace

std::uint64_t menu_rows_on_screen(double card_height, double title_height, double hint_height) {
    return rows_in_card({ROW_HEIGHT, ROW_GAP, MAX_MENU_ROWS}, card_height, CARD_PADDING, title_height, hint_height);
}

std::uint64_t menu_first_row(std::uint64_t selected, std::uint64_t count, std::uint64_t shown) {
    // Twelve rows keep the focus sixth from the top; fewer keep it near their middle.
    return first_row_around(selected, count, shown, 5);
}

void open_menu(UiState& state, std::string title, MenuHint hint, std::vector<MenuRow> rows) {
    // Starts from a blank state so that the game, choices and focus of the previous menu do not
    // carry over.
    state.menu = {};
    state.menu.rows = std::move(rows);
    state.menu.title = std::move(title);
    state.menu.hint = hint_in_mode(hint, state.play_mode);
    state.overlay = {ui::OverlayKind::Menu, 0};
    refresh_menu_overlay(state);
    // The focus moves only after the refresh has filled the menu and opened it in the window.
    if (ui::MainWindow* window = state.window.upgrade()) ui::main_view_focus_menu(*window);
}

void refresh_menu_overlay(UiState& state) {
    const ui::menus::MenuState& menu = state.menu;
    const Heading heading = heading_of(menu, state.play_mode);
    state.menu_overlay = 1;
    ui::MainWindow* window = state.window.upgrade();
    if (!window) return;
    const std::uint64_t count = menu.rows.size();
    // Counted again at each refresh, because the window's size and the hint's height both affect
    // it.
    const std::uint64_t shown = rows_that_fit(*window, heading);
    const std::uint64_t first = menu_first_row(menu.selected, count, shown);
    QList<MenuItem> items;
    // Only the visible stretch is sent: with 20 rows, first 4 and shown 12, these are rows 4 to
    // 15. The test against count ends the list early when fewer remain.
    for (std::uint64_t i = first; i < count && i < first + shown; ++i) items.push_back(menu_row_texts(menu.rows[i], state));
    ui::MainWindowState& props = window->state();
    props.set_menu_title(QString::fromStdString(heading.title));
    props.set_menu_hint(QString::fromStdString(heading.hint));
    props.set_menu_items(std::move(items));
    props.set_menu_first_row(static_cast<int>(first));
    // This is the position in the whole menu, not among the items sent; with first row 4, index 9
    // is the sixth item.
    props.set_menu_index(static_cast<int>(menu.selected));
    props.set_menu_open(true);
}

MenuRow menu_text_row(std::string label) { return row::Info{std::move(label), {}}; }

void menu_action(UiState& state, input::Action action) {
    using input::Action;
    ui::menus::MenuState& menu = state.menu;
    // An empty menu gives 0, which keeps the moves below from wrapping under zero; choose_menu_row
    // then rejects that index.
    const std::uint64_t last = menu.rows.empty() ? 0 : menu.rows.size() - 1;
    switch (action) {
    // Stops at the top instead of going round. The limit also brings back a focus left beyond a
    // shortened list: from 9 with last 4, it lands on 4.
    case Action::Up: menu.selected = menu.selected > 0 ? std::min(menu.selected - 1, last) : 0; break;
    case Action::Down: menu.selected = std::min(menu.selected + 1, last); break;
    case Action::PageUp:
    case Action::First: menu.selected = 0; break;
    case Action::PageDown:
    case Action::Last: menu.selected = last; break;
    // Choosing returns without the refresh at the end, because the row may have closed the menu
    // and a refresh would set it open again. Rows that stay open refresh themselves.
    case Action::Left: return choose_menu_row(state, menu.selected, false);
    case Action::Right:
    case Action::Confirm: return choose_menu_row(state, menu.selected, true);
    case Action::Back:
    case Action::Filter:
    case Action::Menu:
    case Action::Quick: return close_overlay(state);
    default: return;
    }
    refresh_menu_overlay(state);
}

void open_main_menu(UiState& state) {
    std::vector<MenuRow> rows;
    // The numbers must agree with the cases of choose_main_menu_entry and with the order of
    // MAIN_MENU_LABELS.
    for (std::uint8_t entry = 0; entry < 7; ++entry) rows.emplace_back(row::MainMenuEntry{entry});
    open_menu(state, "Menu", CHOOSE_HINT, std::move(rows));
}

void open_edit_menu(UiState& state) {
    std::vector<MenuRow> rows;
    // The field number is both the index of the label and the case read in editor_field_text.
    for (std::uint8_t field = 0; field < EDIT_FIELD_LABELS.size(); ++field) rows.emplace_back(row::EditField{field});
    rows.emplace_back(row::EditStatus{});
    rows.emplace_back(row::EditStars{});
    std::string heading;
    if (ui::MainWindow* window = state.window.upgrade()) heading = window->state().editor_game_title().toStdString();
    open_menu(state, std::move(heading), EDIT_HINT, std::move(rows));
}

void activate_menu_row(UiState& state, std::int64_t row) {
    // The row number comes in signed, so negative values are turned away before the cast to
    // unsigned. A click that arrives when no menu is open is ignored.
    if (state.overlay.tag != ui::OverlayKind::Menu || row < 0) return;
    const auto index = static_cast<std::uint64_t>(row);
    if (index >= state.menu.rows.size()) return;
    // The focus follows the click, so a refresh made by the row draws around it.
    state.menu.selected = index;
    choose_menu_row(state, index, true);
}

void choose_main_menu_entry(UiState& state, std::uint8_t entry) {
    // Closed before the entry runs; closing afterwards would act on whatever the entry had just
    // opened.
    close_overlay(state);
    switch (entry) {
    case 0: return set_play_mode(state, !state.play_mode);
    case 1: return start_profiles_load_job(state);
    case 2:
    case 3:
    case 4: return open_steam_panel(state, entry);
    case 5: return open_play_settings(state);
    case 6: return open_about(state);
    default: return;
    }
}

}  // namespace velto::screens
