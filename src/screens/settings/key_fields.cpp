// The key fields' activation and what a submitted field text does.
#include "screens/settings/key_fields.hpp"

#include "logging/logging.hpp"
#include "screens/art/art_menu.hpp"
#include "screens/screen_entries.hpp"
#include "screens/settings/other_stores.hpp"
#include "screens/steam/steam_panel.hpp"
#include "ui/main_view.hpp"
#include "ui/ui_state.hpp"

namespace velto::screens {

// Key fields are edited in one of two ways: controller input opens the on-screen keyboard, other
// input asks the window to focus the field itself. The overlay is closed before the keyboard
// opens, because close_overlay also closes text entry. Only the Steam profile starts from its
// stored value; other fields start empty. A submitted text then goes by field number to the code
// that owns it.
void activate_key_field(UiState& state, std::uint8_t field) {
    if (state.input_from_controller) {
        close_overlay(state);
        const std::string start = field == key_field::STEAM_PROFILE ? state.app_settings.steam_profile : std::string();
        return open_text_entry(state, TextEntryPurpose::EditField{TextEntryPurpose::Field::SettingsKey, field}, start);
    }
    if (ui::MainWindow* window = state.window.upgrade()) {
        ui::MainWindowState& props = window->state();
        props.set_key_field_focus_request(field);
        // The serial changes even when the same field is requested twice, which the field number
        // alone would not show.
        props.set_key_field_focus_serial(props.key_field_focus_serial() + 1);
    }
}

void submit_key_field(UiState& state, std::int64_t field, std::string text) {
    switch (field) {
    case key_field::STEAM_PROFILE:
    case key_field::STEAM_KEY: return submit_steam_field(state, static_cast<std::uint8_t>(field), std::move(text));
    case key_field::STEAMGRIDDB_KEY:
        // False stores the key without starting a search for missing art.
        save_steamgriddb_key(state, std::move(text), false);
        if (ui::MainWindow* window = state.window.upgrade()) ui::main_view_focus_settings(*window);
        return;
    case key_field::EPIC_CODE: return submit_store_code(state, stores::Store::Epic, std::move(text));
    case key_field::GOG_ADDRESS: return submit_store_code(state, stores::Store::Gog, std::move(text));
    // An unknown number is only logged and its text is dropped.
    default: logging::target("velto::ui").debug("there is no key field {}", field);
    }
}

}  // namespace velto::screens
