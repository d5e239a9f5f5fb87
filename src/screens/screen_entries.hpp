// The ways into the screens that the dispatcher and the callbacks reach: opening an overlay, closing
// it, and the steps that run inside one. Screens that are not part of the program yet have an entry
// here that only notes the request in the debug log; each moves into its screen's folder with it.
#pragma once

#include "storage/rules.hpp"
#include "ui/text_entry.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velto::ui {
struct UiState;
}

namespace velto::screens {

using ui::TextEntryPurpose;
using ui::UiState;

/// Closes the open overlay and gives the input back to the grid.
void close_overlay(UiState& state);

/// Opens the About panel.
void open_about(UiState& state);

/// Opens the settings at their first section, or at the section of this name ("Steam", "Sound"…;
/// an unknown name gives the first).
void open_play_settings(UiState& state);
void open_settings_at(UiState& state, std::string_view section_name);
/// The settings section of a name: "Appearance" 0, "Library" 2, "Steam" 3 … "Other stores" 8.
std::uint8_t settings_section_of(std::string_view name);
/// Runs one row of a settings section (settings/).
void activate_settings_row(UiState& state, std::int64_t section, std::int64_t row);
/// Rebuilds the Controller page's rows from the button map and the options (settings/).
void refresh_play_options_rows(UiState& state);

/// Opens the on-screen keyboard to type a text for `purpose`, starting from `initial_text` (the
/// search starts from the current search text instead). Done hands the text to the purpose's owner.
void open_text_entry(UiState& state, TextEntryPurpose purpose, std::string initial_text);
/// Closes the keyboard and hands the typed text to what it was typed for.
void commit_text_entry(UiState& state);
/// Presses on-screen key `key` (an index into the keyboard's keys; any other number is ignored).
void press_keyboard_key(UiState& state, std::int64_t key);

/// Opens the status line for 10 seconds; a second message restarts the time.
void show_status_message(UiState& state, std::string text);
/// The status line's time-out.
void status_message_timeout(UiState& state);

/// Play or Install: the details screen's game when it shows one, else the game focused in Play mode.
void start_or_install_game(UiState& state);

/// Opens the details screen of the game at `index` of the current result (details/).
void open_game_details(UiState& state, std::uint64_t index);

/// Manage mode's search: the search field takes the keyboard focus with its text selected.
void focus_search_field(UiState& state);

// Entries of screens still to come: each logs the request and changes nothing.
void open_filters_menu(UiState& state);
void open_main_menu(UiState& state);
void open_edit_menu(UiState& state);
void request_game_menu(UiState& state, std::uint64_t index);
void choose_cover(UiState& state, std::int64_t index);
void activate_menu_row(UiState& state, std::int64_t row);
void submit_key_field(UiState& state, std::int64_t field, std::string text);
void activate_settings_row(UiState& state, std::int64_t section, std::int64_t row);
void create_collection_job(UiState& state, std::string name, std::optional<storage::Rules> rules,
                           std::optional<std::int64_t> game_id);
void rename_collection_job(UiState& state, std::int64_t collection_id, std::string name);
void add_profile_job(UiState& state, std::string name);
void rename_profile_job(UiState& state, std::int64_t profile_id, std::string name);
/// Starts the art run (downloads off: the store information only); refused while a check, an import
/// or another run is going.
void start_art_thread(UiState& state, bool with_downloads);
/// Tests the extra-art key, stores it in a job and, with `then_search`, looks for missing art.
void save_steamgriddb_key(UiState& state, std::string key, bool then_search);
/// Opens a Steam panel of the main menu: 2 Wishlist, 3 Friends, 4 Stats.
void open_steam_panel(UiState& state, std::uint8_t entry);
/// Opens a wishlist game's store page.
void open_store_page(UiState& state, std::int32_t app_id);

}  // namespace velto::screens
