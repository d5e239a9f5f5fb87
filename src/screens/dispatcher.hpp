// Every input action (keys, controller, the window's commands) runs here: what stands in front of
// everything (screensaver, button capture, launch overlay), rumble and sound, then the table of the
// overlay that is open, or the grid when none is.
#pragma once

#include "input/actions.hpp"

#include <cstdint>
#include <functional>

namespace velto::ui {
struct UiState;
}

namespace velto::screens {

using input::Action;
using ui::UiState;

/// Runs one action on the UI thread with the state borrowed.
void dispatch_input_action(UiState& state, Action action);

/// Switches between Play and Manage mode.
void set_play_mode(UiState& state, bool play);
/// The top bar's mode switch: to the other mode, when no overlay is open.
void switch_mode(UiState& state);

/// Selects a game at random (any position can come up) and opens its details.
void surprise_me(UiState& state);
/// The same with the position drawn by `draw` from [0, count).
void surprise_me(UiState& state, const std::function<std::uint64_t(std::uint64_t count)>& draw);

/// How long a controller move rumbles, in milliseconds.
inline constexpr std::uint32_t MOVE_RUMBLE_MS = 25;

}  // namespace velto::screens
