// Controller events into the UI thread and interface sounds out of it.
#include "ui/feedback.hpp"

#include "logging/logging.hpp"
#include "ui/ui_proxy.hpp"

namespace velto::ui {

void post_controller_event(std::uint8_t kind, std::uint8_t code) {
    if (!ui_proxy_ready()) return;
    post_to_ui([kind, code] {
        // The screens answer controller events once their handlers exist; until then the event
        // only shows up in the debug log.
        logging::target("velto::ui").debug("controller event {} {}", kind, code);
    });
}

void play_ui_sound(UiState& state, sound::UiSound sound) {
    if (state.sound_sender) state.sound_sender->play(sound);
}

}  // namespace velto::ui
