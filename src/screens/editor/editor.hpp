// The Manage editor's screen logic: filling the form when the picked game's details arrive, filling
// it again when the game's record changes under it, reading it back, saving and undoing. A save
// writes only the fields the person changed, for the person whose values the form shows. Save and
// Revert act only on the game whose values fill the form, and only while no other game's details
// are on their way.
#pragma once

#include "screens/editor/editor_form.hpp"

#include <cstdint>
#include <expected>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velto::backend::db_result {
struct Details;
}

namespace velto::ui {
struct UiState;
class MainWindowState;
}  // namespace velto::ui

namespace velto::screens {

using ui::UiState;

/// A checked form waiting for its turn to be saved: the values as typed and what the save writes.
struct PendingSave {
    EditorForm form;
    storage::GameEdits edits;
};

/// A save that runs: what it writes, and its outcome, which shut-down waits for.
struct RunningSave {
    PendingSave save;
    std::shared_future<std::expected<int, std::string>> done;
};

/// The saves of one game: at most one runs; the forms saved meanwhile wait as one, the newest
/// value of each field winning.
struct GameSaves {
    std::optional<RunningSave> running;
    std::vector<PendingSave> queued;  ///< oldest first; one per person
    bool revert_after = false;  ///< a Revert asked for while a save ran, done when the saves end
};

/// A save that failed after the form had let go of its values (the person switched, or the editor
/// moved to another game): kept, so that what was typed is written at the next save or at close,
/// or comes back into the form when it shows that game for that person again.
struct UnwrittenSave {
    std::int64_t game = 0;
    PendingSave save;
    std::string reason;  ///< why it failed last
};

/// The form as it was when a profile switch saved it for the person leaving, and the fields whose
/// text could not be saved.
struct HandedOver {
    EditorForm form;
    GameFields refused;
};

/// What the editor keeps between events.
struct EditorState {
    /// The game whose values fill the form; 0 while none does (before the first, and while the
    /// picked game's details are on their way).
    std::int64_t form_game = 0;
    /// The game's record as the form was filled from it, with the saves that committed since: the
    /// fields that differ from it (and from the saves under way) are the person's unsaved edits.
    std::optional<EditorForm> stored;
    /// The person whose own fields `stored` holds; the form's saves write that person's.
    std::int64_t stored_profile = 1;
    /// Raised by each fresh read of the record; an older read's answer is dropped.
    std::uint64_t reads = 0;
    /// Set by a profile switch until the new person's record fills the form.
    std::optional<HandedOver> handed_over;
    std::map<std::int64_t, GameSaves> saves;
    std::vector<UnwrittenSave> unwritten;  ///< oldest first
};

/// The editor's state in the UI state, made on first use.
EditorState& editor_state(UiState& state);

/// Writes the form into the editor's controls.
void fill_editor_form(const EditorForm& form, ui::MainWindowState& window);
/// The form as the editor's controls hold it.
EditorForm read_editor_form(const ui::MainWindowState& window);

/// The editor is bound to another game: the form holds no game until its details arrive, and Save
/// stays off.
void editor_game_bound(UiState& state);

/// Asks for the details of the game the editor is bound to. While a held key's repeat moves the
/// selection on, the form waits until the repeat rests and reads only the game it stopped on: the
/// game of each repeat would be read and filled in for a frame or two, for nobody to see.
void read_editor_game(UiState& state);

/// A game's details have arrived from the database thread: when they are the picked game's and the
/// form does not hold that game yet, they fill it; a later arrival for the same game leaves the edits
/// alone (a fresh read, below, brings changes in).
void editor_details_arrived(UiState& state, const backend::db_result::Details& details);

/// A game's details could not be read: when it is the picked game, the editor says so in its status
/// line, shows no other game's values and keeps Save off.
void editor_details_failed(UiState& state, std::int64_t game_id, const std::string& message);

/// The picked game's record may have changed under the form (a profile switch, a change from the
/// game menu, a store-information or art run, an import): reads it afresh in the background and fills
/// the form again, keeping the fields the person has typed in.
void refresh_editor_record(UiState& state);

/// Save: checks the changed fields and saves them in the background, or shows why it can't.
void save_details_form(UiState& state);
/// Before the editor leaves its game for another: the fields that differ from the stored values are
/// saved. False when they can't be: the status line then says why ("Not saved yet: …") and the
/// editor must stay on its game.
bool save_edits_before_leaving(UiState& state);
/// Before a profile switch: the changed fields that pass the check are saved for the person whose
/// values the form shows; one that doesn't stays in the form with its reason in the status line.
void hand_over_editor_edits(UiState& state);
/// A save of `game_id` failed: what of it the form no longer holds is kept as an unwritten save.
void keep_unwritten_save(UiState& state, std::int64_t game_id, const PendingSave& save, const std::string& reason);
/// At shut-down, after the event loop has ended and before the database thread stops: waits for
/// the saves under way, then writes the unwritten saves, the saves that waited and the form's
/// changed fields on the calling thread. A field that fails the check or cannot be written is not;
/// its field and reason are logged.
void save_editor_edits_before_exit(UiState& state);
/// Revert: shows the stored values again (while a save of the game runs, once it has answered) and
/// lets the editor follow the table's selection.
void revert_details_form(UiState& state);
/// Moves the keyboard focus into the editor's Title field.
void focus_editor_title(UiState& state);

}  // namespace velto::screens
