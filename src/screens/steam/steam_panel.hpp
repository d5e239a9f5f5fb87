// The Steam page's work on the UI thread: its rows, its key fields, the check and import button
// with its states, and the status line and labels that the Steam and art pages show.
#pragma once

#include "screens/steam/steam_check.hpp"

#include <cstdint>
#include <string>

namespace velto::ui {
struct UiState;
}

namespace velto::screens {

using ui::UiState;

/// The check and import button's label for the panel state (and the installed-only choice).
std::string steam_check_label(const UiState& state);

// The status line and the pages' refresh are the art menu's (art/art_menu.hpp).

/// Drops a kept check result: the button starts over and the status says why.
void forget_steam_check(UiState& state);

/// Whether the art run may start now: not while a check or an import runs (their continuations
/// would otherwise find the state they started from gone) and not while it already runs.
bool art_run_may_start(const UiState& state);

/// Enter in the Steam profile field (0) or the Web API key field (1): the profile is kept whatever
/// it holds; a key is tested on the spot and stored in the credential store by a job. The field's
/// text is emptied for a key, the focus goes back to the dialog, and a kept check is dropped.
void submit_steam_field(UiState& state, std::uint8_t field, std::string text);

/// Runs one row of the Steam section (0 to 5).
void steam_settings_row(UiState& state, std::int64_t row);

/// Starts a check with the texts now in the profile and key fields, after testing them.
void connect_steam(UiState& state);

/// Starts the job that reads whether a Steam Web API key is stored; the Steam page follows.
void load_steam_key_state(UiState& state);

}  // namespace velto::screens
