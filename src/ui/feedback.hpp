// The UI thread's side of the controller and sound threads: controller events posted in, interface
// sounds sent out.
#pragma once

#include "sound/effects.hpp"
#include "ui/ui_state.hpp"

#include <cstdint>

namespace velto::ui {

/// The controller thread's sink: posts the two bytes to the UI thread once posting is possible;
/// before that the event is dropped.
void post_controller_event(std::uint8_t kind, std::uint8_t code);

/// Sends the sound to the sound thread when there is one; nothing happens otherwise.
void play_ui_sound(UiState& state, sound::UiSound sound);

}  // namespace velto::ui
