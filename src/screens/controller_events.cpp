// The controller event continuation and the remap swap.
#include "screens/controller_events.hpp"

#include "input/gamepad_state.hpp"
#include "screens/dispatcher.hpp"
#include "screens/home/button_hints.hpp"
#include "screens/screen_entries.hpp"
#include "ui/ui_proxy.hpp"
#include "ui/ui_state.hpp"

#include <algorithm>
#include <mutex>

namespace velto::screens {

// A swap keeps every action on a button. If button 0 has Confirm and button 1 has Back, giving
// Confirm to button 1 leaves Back on button 0.
bool swap_button_actions(input::ButtonMap& map, input::Action action, std::uint8_t button) {
    const auto holder = std::ranges::find_if(map, [&](const input::ButtonPair& pair) { return pair.action == action; });
    const auto pressed = std::ranges::find_if(map, [&](const input::ButtonPair& pair) { return pair.button == button; });
    if (holder == map.end() || pressed == map.end()) return false;
    // The old button and action are copied before the loop, since `holder` and `pressed` point
    // into the map it rewrites.
    const std::uint8_t t = holder->button;
    const input::Action u = pressed->action;
    if (u == action) return false;
    // The loop visits the whole map, so if several pairs name one button they all change alike.
    for (input::ButtonPair& pair : map) {
        if (pair.button == button) {
            pair.action = action;
        } else if (pair.button == t) {
            pair.action = u;
        }
    }
    return true;
}

void controller_event_received(ui::UiState& state, std::uint8_t kind, std::uint8_t code) {
    if (kind == input::controller_event::OPENED) {
        state.controller_type = code;
        refresh_button_hints(state);
        refresh_play_options_rows(state);
        return;
    }
    if (kind == input::controller_event::CAPTURED) {
        // Reading the waiting action also clears it, so one remap takes one press. The capture
        // flag is lowered before the action is checked, so capturing ends even when nothing was
        // waiting.
        const std::uint8_t waiting = std::exchange(state.remap_action, input::NO_ACTION);
        if (state.remap_capture) state.remap_capture->store(false);
        const std::optional<input::Action> action = input::action_from_code(waiting);
        if (!action) return;
        if (state.button_map) {
            // The lock is held across both the swap and the formatting, so the text saved is the
            // map as this swap left it.
            std::lock_guard guard(state.button_map->lock);
            swap_button_actions(state.button_map->map, *action, code);
            // Saved also when nothing changed: the press ends the remap either way.
            if (state.db) backend::db_queue_setting(*state.db, "button_map", input::format_button_map(state.button_map->map));
        }
        refresh_button_hints(state);
        refresh_play_options_rows(state);
        return;
    }
    // Any kind other than the two above is treated as an action; a code that names none is
    // ignored.
    const std::optional<input::Action> action = input::action_from_code(code);
    if (!action) return;
    // Set before dispatching, so whatever the action runs already sees that the controller was
    // used.
    state.input_from_controller = true;
    dispatch_input_action(state, *action);
}

void post_controller_event(std::uint8_t kind, std::uint8_t code) {
    // An event that comes before the UI can take posts is dropped, not kept for later.
    if (!ui::ui_proxy_ready()) return;
    ui::post_to_ui([kind, code] {
        ui::with_ui_state([&](ui::UiState& state) { controller_event_received(state, kind, code); });
    });
}

}  // namespace velto::screens
