// The settings dialog's navigation: which section and row the cursor is on, the step one action
// makes, opening and closing the dialog, and pushing its state into the window.
#pragma once

#include "input/actions.hpp"

#include <cstdint>

namespace velto::ui {
struct UiState;
}

namespace velto::screens {

using ui::UiState;

/// The cursor: a section, a row inside it, and whether it is on the rows or on the tabs.
struct SettingsNav {
    std::uint8_t section = 0;
    std::uint64_t row = 0;
    bool in_section = false;
    bool operator==(const SettingsNav&) const = default;
};

/// What one action does to the cursor.
enum class SettingsStep { Nothing, Moved, Activate, Close };

/// Moves `nav` for one action: Up and Down walk the tabs, Right and Confirm enter a section, Back and
/// Settings close the dialog from the tabs; inside a section Up and Left go back a row (and out of
/// the section from row 0), Down and Right go on a row up to the last, Confirm activates the row and
/// Back leaves the section.
SettingsStep settings_step(SettingsNav& nav, input::Action action);

/// The line that has the focus: row + 9 inside a section, else the section (the nine tabs first).
int settings_focus_line(const SettingsNav& nav);

/// Applies one action while the settings are the open overlay.
void settings_navigate(UiState& state, input::Action action);

/// Pushes the cursor and the values the pages show into the window, then rebuilds the Controller rows.
void sync_settings_view(UiState& state);

/// A tab was clicked: that section, row 0, the cursor on the tabs. Sections outside 0 to 8 do nothing.
void settings_section_chosen(UiState& state, int section);
/// A row was clicked: the cursor goes onto it inside the section, the row runs, the view follows.
void settings_row_activated(UiState& state, int row);

/// The dialog is closing: the typed keys and sign-in codes leave the window with it, and the keys go
/// back to the grid.
void settings_closed(UiState& state);

}  // namespace velto::screens
