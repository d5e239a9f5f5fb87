// Choosing a row of the menu overlay, the Filters menu and the game menu.
#pragma once

#include "screens/menus/menu_rows.hpp"

#include <cstdint>
#include <string>

namespace velto::screens {

/// Runs row `index` of the open menu forward (Right, Confirm, a click) or backward (Left).
void choose_menu_row(UiState& state, std::uint64_t index, bool forward);

/// The rules changed: the view and the query follow at once, and the menu shows the new values.
void apply_rules_change(UiState& state);

/// Closes the menu and opens the keyboard on a Manage editor field holding `text`.
void edit_game_field_text(UiState& state, std::uint8_t field, std::string text);

/// The rows of the Filters menu: twelve, and the rename and delete rows while the platform chooser
/// shows a collection.
std::vector<MenuRow> filters_menu_rows(const UiState& state);

}  // namespace velto::screens
