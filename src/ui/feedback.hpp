// The UI thread's side of the sound thread: interface sounds sent out.
#pragma once

#include "sound/effects.hpp"
#include "ui/ui_state.hpp"

#include <cstdint>

namespace velto::ui {

/// Sends the sound to the sound thread when there is one; nothing happens otherwise.
void play_ui_sound(UiState& state, sound::UiSound sound);

}  // namespace velto::ui
