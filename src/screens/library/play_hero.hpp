// Play mode's home row of recently played games and the hero above the grid: when the row shows,
// which game the hero is about, and when the hero (and its trailer) must change.
#pragma once

#include "backend/db_thread.hpp"
#include "storage/games.hpp"

#include <optional>
#include <string>

namespace velto::ui {
struct UiState;
}

namespace velto::screens {

using ui::UiState;

/// Shows or hides the home row (Play mode, recent games, no filter) and its focus; a hidden row
/// gives the focus back to the grid. Then refreshes the hero.
void refresh_home_rows_visibility(UiState& state);

/// In Play mode with no overlay open, points the hero at the focused home-row game or the grid
/// selection. A change of game stops the trailer and asks for the game's details with its art.
void refresh_play_hero(UiState& state);

/// Stops a trailer that is waiting to start, loading or playing.
void stop_trailer(UiState& state);

/// The hero's facts line: the release year, the developer and the platform, those known, joined
/// with "  ·  ".
std::string hero_facts(const storage::GameDetails& details, const std::optional<std::string>& platform);

/// Fills the hero from the details of the game it shows, in Play mode: title, facts, summary,
/// badges, and the background and logo that came with them. Details of another game change nothing.
void apply_hero_details(UiState& state, const backend::db_result::Details& details);

/// A game's details arrived: when it is the hero's game, its trailer waits for the selection to settle.
void hero_details_arrived(UiState& state, const backend::db_result::Details& details);

/// The details of `game` could not be read: when it is the hero's game in Play mode and its details
/// have not arrived, the hero drops the facts, badges and pictures of the game it showed before and
/// keeps the title of the game's row.
void hero_details_failed(UiState& state, std::int64_t game);

}  // namespace velto::screens
