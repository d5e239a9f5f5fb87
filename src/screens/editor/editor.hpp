// The Manage editor's screen logic: filling the form when the picked game's details arrive, reading
// it back, saving and undoing. Save and Revert act only on the game whose values fill the form, and
// only while no other game's details are on their way.
#pragma once

#include "screens/editor/editor_form.hpp"

#include <cstdint>
#include <map>
#include <optional>

namespace velto::backend::db_result {
struct Details;
}

namespace velto::ui {
struct UiState;
class MainWindowState;
}  // namespace velto::ui

namespace velto::screens {

using ui::UiState;

/// A checked form waiting for its turn to be saved.
struct PendingSave {
    EditorForm form;
    storage::GameEdits edits;
};

/// The saves of one game: at most one runs; of the forms saved meanwhile only the newest waits.
struct GameSaves {
    bool running = false;
    std::optional<PendingSave> queued;
    bool revert_after = false;  ///< a Revert asked for while a save ran, done when the saves end
};

/// What the editor keeps between events.
struct EditorState {
    /// The game whose values fill the form; 0 before any has.
    std::int64_t form_game = 0;
    /// The form's values as they are stored: loaded with the game, or saved since.
    std::optional<EditorForm> stored;
    std::map<std::int64_t, GameSaves> saves;
};

/// The editor's state in the UI state, made on first use.
EditorState& editor_state(UiState& state);

/// Writes the form into the editor's controls.
void fill_editor_form(const EditorForm& form, ui::MainWindowState& window);
/// The form as the editor's controls hold it.
EditorForm read_editor_form(const ui::MainWindowState& window);

/// A game's details have arrived: when they are the picked game's and the form does not hold that
/// game yet, they fill it; a later arrival for the same game leaves the edits alone.
void editor_details_arrived(UiState& state, const backend::db_result::Details& details);

/// Save: checks the form and saves it in the background, or shows why it can't.
void save_details_form(UiState& state);
/// Before the editor leaves its game for another: edits in the form that differ from the stored
/// values are saved. False when they can't be: the status line then says why ("Not saved yet: …")
/// and the editor must stay on its game.
bool save_edits_before_leaving(UiState& state);
/// Revert: shows the stored values again; while a save of the game runs, once it has answered.
void revert_details_form(UiState& state);
/// Moves the keyboard focus into the editor's Title field.
void focus_editor_title(UiState& state);

}  // namespace velto::screens
