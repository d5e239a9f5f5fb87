// Starting a game from the window: Play or Install on the details screen's game, or on the game
// focused in Play mode, the launch overlay while it starts, and what the window does when the run
// comes back. `start_or_install_game` itself is declared with the other screen entries.
#pragma once

#include "launch/start.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velto::ui {
struct UiState;
}

namespace velto::screens {

using ui::UiState;

/// Where a start was asked for, which decides where its texts are shown: the details screen while
/// it shows the game; for a start from the Play grid or home row, the status line.
enum class StartedFrom { Details, Play };

/// The game whose Play or Install runs: the one the details screen shows, else in Play mode with
/// no overlay the focused game of the home row or the grid. None when there is neither.
std::optional<std::int64_t> game_to_start(const UiState& state);

/// Carries out a start whose action and title are known: opens the link at once, or runs the
/// program in a play session; shows the overlay and the status texts and starts the recording and
/// the watch. While a session of the game runs, Play only says so.
void start_game(UiState& state, const launch::StartRequest& request, StartedFrom from);

/// "Starting {title}…" over the whole window, for 30 seconds at the most.
void show_launch_overlay(UiState& state, std::string_view title);

/// The end of a session: hides the overlay, shows a message, or, once the time played is written,
/// refreshes what shows it, brings the window back and greets the player with the minutes written.
void finish_launch(UiState& state, std::int64_t game, const launch::SessionEnd& end, StartedFrom from);

/// Shows a text of a start of `game`: on the details screen when it shows the game, on the status
/// line for a start from Play mode, and nowhere otherwise.
void show_start_text(UiState& state, std::int64_t game, StartedFrom from, std::string text);

}  // namespace velto::screens
