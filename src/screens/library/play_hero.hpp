// Play mode's home row of recently played games and the hero above the grid: when the row shows,
// which game the hero is about, and when the hero (and its trailer) must change.
#pragma once

#include "backend/db_thread.hpp"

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

/// A game's details arrived: when it is the hero's game, its trailer waits for the selection to settle.
void hero_details_arrived(UiState& state, const backend::db_result::Details& details);

}  // namespace velto::screens
