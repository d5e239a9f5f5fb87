// The menu overlay: opening a menu, pushing the open menu into the window with the window of rows
// around the focus, the menu's keys, and the main and edit menus.
#pragma once

#include "input/actions.hpp"
#include "screens/menus/menu_rows.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace velto::screens {

/// The most rows a menu card ever shows.
inline constexpr std::uint64_t MAX_MENU_ROWS = 12;

/// How many 46 px rows, 6 apart, fit in a menu card of this height between its title and its hint.
std::uint64_t menu_rows_on_screen(double card_height, double title_height, double hint_height);

/// The first row shown of a menu of `count` rows with row `selected` focused, when `shown` rows fit:
/// the focus stays near the middle while the list can scroll, and the window stops at both ends.
std::uint64_t menu_first_row(std::uint64_t selected, std::uint64_t count, std::uint64_t shown);

/// A menu's hint line as it names the controller's buttons in Play mode and the keys in Manage mode.
struct MenuHint {
    std::string_view buttons;
    std::string_view keys;
};

/// Replaces the open menu with these rows, opens the overlay and gives it the focus; the hint is the
/// one of the current mode.
void open_menu(UiState& state, std::string title, MenuHint hint, std::vector<MenuRow> rows);

/// Writes the open menu into the window: heading, hint, the rows on screen, their first row and
/// the focus.
void refresh_menu_overlay(UiState& state);

/// A text row with no value.
MenuRow menu_text_row(std::string label);

/// What an action does while a menu is open.
void menu_action(UiState& state, input::Action action);

/// Runs an entry of the main menu (0 to 6).
void choose_main_menu_entry(UiState& state, std::uint8_t entry);

}  // namespace velto::screens
