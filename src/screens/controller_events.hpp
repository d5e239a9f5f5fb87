// Controller events on the UI thread: actions run like key presses, a new controller's family picks
// the button glyphs, and a raw button finishes a remap by swapping two buttons' actions.
#pragma once

#include "input/button_map.hpp"

#include <cstdint>

namespace velto::ui {
struct UiState;
}

namespace velto::screens {

/// Gives `button` the action `action` and the button that had `action` the button's old action. The
/// map is left alone when no pair has `action` or none is for `button`; true when it changed.
bool swap_button_actions(input::ButtonMap& map, input::Action action, std::uint8_t button);

/// Applies one event of the controller thread (kind 0 action, 1 connected, 2 raw button).
void controller_event_received(ui::UiState& state, std::uint8_t kind, std::uint8_t code);

/// The controller thread's sink: posts the event to the UI thread once posting is possible.
void post_controller_event(std::uint8_t kind, std::uint8_t code);

}  // namespace velto::screens
