// Interface sounds out of the UI thread.
#include "ui/feedback.hpp"

namespace velto::ui {

void play_ui_sound(UiState& state, sound::UiSound sound) {
    if (state.sound_sender) state.sound_sender->play(sound);
}

}  // namespace velto::ui
