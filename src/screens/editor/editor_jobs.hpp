// The editor's save in the background: the job that writes a checked form on its own connection,
// and its continuation, which reports the outcome and starts the form that waited meanwhile.
#pragma once

#include "storage/game_data.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace velto::ui {
struct UiState;
}

namespace velto::screens {

struct PendingSave;

/// Opens the library read-write and saves the edits: the number of games changed (1, or 0 when the
/// game is gone), or the database's error text.
std::expected<int, std::string> save_game_edits_job(const std::filesystem::path& library, std::int64_t game_id,
                                                    const storage::GameEdits& edits);

/// Saves `save` for `game_id` now, or, while a save of that game runs, keeps it to save next
/// (joined with a form of the same person that waited already, the newer values winning).
void submit_game_edits(ui::UiState& state, std::int64_t game_id, PendingSave save);

/// The text the editor shows for a save's outcome.
std::string save_outcome_message(const std::expected<int, std::string>& outcome);

}  // namespace velto::screens
