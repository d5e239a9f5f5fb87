// What the program does to the main view beyond its properties: it gives the keyboard focus to an
// overlay it has just opened (its flag is set first; these functions open and close nothing), hands the
// focus back to the game grid, tells whether the editor holds it, lays the view out at once after a
// mode switch, and scrolls the Play details screen's description.
#pragma once

namespace velto::ui {

class MainWindow;

/// Puts the details screen's description back at its top, then focuses the details screen.
void main_view_focus_details(MainWindow& window);
void main_view_focus_keyboard(MainWindow& window);
void main_view_focus_screenshot_viewer(MainWindow& window);
void main_view_focus_about_panel(MainWindow& window);
void main_view_focus_menu(MainWindow& window);
void main_view_focus_cover_picker(MainWindow& window);
void main_view_focus_found_programs(MainWindow& window);
/// Gives the keyboard focus to the settings dialog's key scope.
void main_view_focus_settings(MainWindow& window);
/// Gives the keyboard focus to the Manage search field with its text selected, to be typed over.
void main_view_focus_search(MainWindow& window);
/// Gives the keyboard focus back to the game grid.
void main_view_focus_grid(MainWindow& window);
/// Lays the main view out now, not in the next frame's layout pass, and has the grid's metrics follow
/// the grid's new size at once: the first frame after a mode switch shows the new mode's rows.
void main_view_lay_out_now(MainWindow& window);
/// Whether the keyboard focus is in the Manage editor (one of its fields or buttons).
bool main_view_editor_has_focus(MainWindow& window);

/// Scrolls the details description by `amount` px (positive towards its end), within its content.
void main_view_scroll_details_by(MainWindow& window, float amount);

/// The description's scroll offset after scrolling by `amount`: 0 at the top and negative further
/// down, never above the top nor past the end of `content` in an area `area` high. NaN counts as 0.
double scrolled_offset(double offset, double amount, double area, double content);

}  // namespace velto::ui
