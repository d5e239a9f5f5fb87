// The overlays that exist (About, the settings view's opening and closing, the status line) and
// the logged entries of the screens still to come.
#include "screens/screen_entries.hpp"

#include "logging/logging.hpp"
#include "screens/keyboard/keyboard.hpp"
#include "ui/ui_state.hpp"

#include <array>
#include <chrono>

namespace velto::screens {

namespace {

constexpr auto STATUS_TIME = std::chrono::seconds(10);

constexpr std::array<std::string_view, 9> SETTINGS_SECTIONS{
    "Appearance", "Accessibility", "Library", "Steam", "Downloads", "More art", "Sound", "Controller", "Other stores"};

void not_yet(std::string_view entry) {
    logging::target("velto::ui").debug("{} is not part of Velto yet; nothing opens", entry);
}

}  // namespace

void close_overlay(UiState& state) {
    close_text_entry(state);
    state.overlay = {};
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

std::uint8_t settings_section_of(std::string_view name) {
    // Section 1 is reached by its tab only: no request names it.
    for (std::size_t i = 0; i < SETTINGS_SECTIONS.size(); ++i)
        if (i != 1 && SETTINGS_SECTIONS[i] == name) return static_cast<std::uint8_t>(i);
    return 0;
}

void open_play_settings(UiState& state) { open_settings_at(state, SETTINGS_SECTIONS[0]); }

void open_settings_at(UiState& state, std::string_view section_name) {
    state.overlay = {ui::OverlayKind::Settings, 0};
    state.settings_section = settings_section_of(section_name);
    state.settings_row = 0;
    state.settings_in_section = false;
    if (ui::MainWindow* window = state.window.upgrade()) {
        ui::MainWindowState& props = window->state();
        props.set_settings_section(state.settings_section);
        props.set_settings_in_section(false);
        props.set_settings_row(0);
        props.set_settings_focus_line(state.settings_section);
        props.set_settings_open(true);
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

void open_game_details(UiState&, std::uint64_t) { not_yet("the details screen"); }
void open_filters_menu(UiState&) { not_yet("the Filters menu"); }
void open_main_menu(UiState&) { not_yet("the main menu"); }
void open_edit_menu(UiState&) { not_yet("the edit menu"); }
void request_game_menu(UiState&, std::uint64_t) { not_yet("the game menu"); }
void focus_search_field(UiState&) { not_yet("moving the focus into the search field"); }
void load_recent_games(UiState&) { not_yet("the recently played row"); }
void refresh_button_hints(UiState&) { not_yet("the button hints"); }
void refresh_play_options_rows(UiState&) { not_yet("the Controller settings page"); }
void show_screenshot(UiState&) { not_yet("the screenshot viewer"); }
void choose_cover(UiState&, std::int64_t) { not_yet("the cover picker"); }
void toggle_found_program(UiState&, std::int64_t) { not_yet("the found programs list"); }
void activate_menu_row(UiState&, std::int64_t) { not_yet("the menus"); }
void run_details_action(UiState&, std::int64_t) { not_yet("the details screen's actions"); }
void submit_key_field(UiState&, std::int64_t, std::string) { not_yet("the settings key fields"); }
void activate_settings_row(UiState&, std::int64_t, std::int64_t) { not_yet("the settings rows"); }
void start_or_install_game(UiState&) { not_yet("starting a game"); }
void create_collection_job(UiState&, std::string, std::optional<storage::Rules>, std::optional<std::int64_t>) {
    not_yet("making a collection");
}
void rename_collection_job(UiState&, std::int64_t, std::string) { not_yet("renaming a collection"); }
void add_profile_job(UiState&, std::string) { not_yet("adding a person"); }
void rename_profile_job(UiState&, std::int64_t, std::string) { not_yet("renaming a person"); }

}  // namespace velto::screens
