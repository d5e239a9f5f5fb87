// The overlays that exist (About, closing an overlay, the status line) and the search field's focus.
// The settings open in settings/.
#include "screens/screen_entries.hpp"

#include "screens/library/install_refresh.hpp"
#include "screens/library/play_hero.hpp"
#include "screens/settings/settings_nav.hpp"
#include "screens/keyboard/keyboard.hpp"
#include "ui/main_view.hpp"
#include "ui/ui_state.hpp"

#include <chrono>

namespace velto::screens {

namespace {

constexpr auto STATUS_TIME = std::chrono::seconds(10);

}  // namespace

void close_overlay(UiState& state) {
    if (state.overlay.tag == ui::OverlayKind::Settings) settings_closed(state);
    close_text_entry(state);
    state.overlay = {};
    state.launch_action.reset();
    state.watch_folder.reset();
    state.details.folder.reset();
    state.details.uninstall_link.reset();
    state.menu_overlay = 0;
    ++state.screenshot_generation;  // a screenshot still loading is dropped when it arrives
    if (ui::MainWindow* window = state.window.upgrade()) {
        ui::MainWindowState& props = window->state();
        props.set_details_open(false);
        props.set_screenshot_viewer_open(false);
        props.set_keyboard_open(false);
        props.set_panel_open(false);
        props.set_settings_open(false);
        props.set_found_programs_open(false);
        props.set_menu_open(false);
        props.set_cover_picker_open(false);
        ui::main_view_focus_grid(*window);
    }
    // The hero stood still while the overlay was open; it catches up with a selection or a library
    // that changed behind it (a menu dismissed at start-up would otherwise leave it empty).
    refresh_play_hero(state);
}

void open_about(UiState& state) {
    state.overlay = {ui::OverlayKind::About, 0};
    if (ui::MainWindow* window = state.window.upgrade()) {
        window->state().set_panel_open(true);
        ui::main_view_focus_about_panel(*window);
    }
}

void show_status_message(UiState& state, std::string text) {
    if (ui::MainWindow* window = state.window.upgrade()) window->state().set_status_message(QString::fromStdString(text));
    if (state.status_timer)
        state.status_timer->start(false, STATUS_TIME, [] { ui::with_ui_state(status_message_timeout); });
}

void status_message_timeout(UiState& state) {
    if (ui::MainWindow* window = state.window.upgrade()) window->state().set_status_message({});
}

void focus_search_field(UiState& state) {
    if (ui::MainWindow* window = state.window.upgrade()) ui::main_view_focus_search(*window);
}

}  // namespace velto::screens
