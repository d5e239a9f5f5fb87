// The overlays that exist (About, closing an overlay, the status line) and the logged entries of the
// screens still to come. The settings open in settings/.
#include "screens/screen_entries.hpp"

#include "logging/logging.hpp"
#include "screens/settings/settings_nav.hpp"
#include "screens/keyboard/keyboard.hpp"
#include "ui/ui_state.hpp"

#include <chrono>

namespace velto::screens {

namespace {

constexpr auto STATUS_TIME = std::chrono::seconds(10);

void not_yet(std::string_view entry) {
    logging::target("velto::ui").debug("{} is not part of Velto yet; nothing opens", entry);
}

}  // namespace

void close_overlay(UiState& state) {
    if (state.overlay.tag == ui::OverlayKind::Settings) settings_closed(state);
    close_text_entry(state);
    state.overlay = {};
    state.launch_action.reset();
    state.watch_folder.reset();
    if (ui::MainWindow* window = state.window.upgrade()) {
        ui::MainWindowState& props = window->state();
        props.set_panel_open(false);
        props.set_settings_open(false);
    }
}

void open_about(UiState& state) {
    state.overlay = {ui::OverlayKind::About, 0};
    if (ui::MainWindow* window = state.window.upgrade()) window->state().set_panel_open(true);
}

void show_status_message(UiState& state, std::string text) {
    if (ui::MainWindow* window = state.window.upgrade()) window->state().set_status_message(QString::fromStdString(text));
    if (state.status_timer)
        state.status_timer->start(false, STATUS_TIME, [] { ui::with_ui_state(status_message_timeout); });
}

void status_message_timeout(UiState& state) {
    if (ui::MainWindow* window = state.window.upgrade()) window->state().set_status_message({});
}

void open_game_details(UiState&, std::uint64_t) { not_yet("the details screen"); }
void open_filters_menu(UiState&) { not_yet("the Filters menu"); }
void open_main_menu(UiState&) { not_yet("the main menu"); }
void open_edit_menu(UiState&) { not_yet("the edit menu"); }
void request_game_menu(UiState&, std::uint64_t) { not_yet("the game menu"); }
void focus_editor_title(UiState&) { not_yet("the editor's title field"); }
void focus_search_field(UiState&) { not_yet("moving the focus into the search field"); }
void save_details_form(UiState&) { not_yet("saving the editor"); }
void revert_details_form(UiState&) { not_yet("undoing the editor's changes"); }
void show_screenshot(UiState&) { not_yet("the screenshot viewer"); }
void choose_cover(UiState&, std::int64_t) { not_yet("the cover picker"); }
void toggle_found_program(UiState&, std::int64_t) { not_yet("the found programs list"); }
void activate_menu_row(UiState&, std::int64_t) { not_yet("the menus"); }
void run_details_action(UiState&, std::int64_t) { not_yet("the details screen's actions"); }
void submit_key_field(UiState&, std::int64_t, std::string) { not_yet("the settings key fields"); }
void create_collection_job(UiState&, std::string, std::optional<storage::Rules>, std::optional<std::int64_t>) {
    not_yet("making a collection");
}
void rename_collection_job(UiState&, std::int64_t, std::string) { not_yet("renaming a collection"); }
void add_profile_job(UiState&, std::string) { not_yet("adding a person"); }
void rename_profile_job(UiState&, std::int64_t, std::string) { not_yet("renaming a person"); }

}  // namespace velto::screens
