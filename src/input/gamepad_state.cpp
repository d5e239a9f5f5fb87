// The controller loop's pure logic: mapping, dead zones, triggers, remap capture and the repeat.
#include "input/gamepad_state.hpp"

#include <cmath>

namespace velto::input {

namespace {

// Turns pad input into controller events for the sink, with time taken only from the `now` each
// call receives. pass is the way in: it drops motion state while input is inactive, routes the
// event, then sends a repeat if one is due. Repeating buttons, sticks and triggers all share the
// single hold in held_ through start_hold and release, so the newest different action takes it
// over. The button map, read under its lock, and the atomic capture flag come from outside.
constexpr float DEAD_ZONE_FROM_REST = 0.55F;
constexpr float DEAD_ZONE_HELD = 0.35F;
constexpr std::int16_t TRIGGER_PRESSED_FROM = 16001;

std::uint8_t code(Action action) { return static_cast<std::uint8_t>(action); }

}  // namespace

ButtonMap button_map_snapshot(SharedButtonMap& shared) {
    std::lock_guard guard(shared.lock);
    return shared.map;
}

std::optional<Action> map_gamepad_button(PadButton button, const ButtonMap& map) {
    switch (button) {
    case PadButton::DpadUp: return Action::Up;
    case PadButton::DpadDown: return Action::Down;
    case PadButton::DpadLeft: return Action::Left;
    case PadButton::DpadRight: return Action::Right;
    case PadButton::Other: return std::nullopt;
    default: return action_for_button(map, static_cast<std::uint8_t>(button));
    }
}

std::optional<Action> stick_direction(std::int16_t x, std::int16_t y, std::optional<Action> previous) {
    const float fx = static_cast<float>(x) / 32767.0F;
    const float fy = static_cast<float>(y) / 32767.0F;
    // The smaller zone while held stops flicker at the edge: x = 15000, y = 0 has length about
    // 0.46, which gives nothing from rest but keeps Right once a direction is set.
    const float dead_zone = previous ? DEAD_ZONE_HELD : DEAD_ZONE_FROM_REST;
    if (std::sqrt(fx * fx + fy * fy) < dead_zone) return std::nullopt;
    if (std::fabs(fx) > std::fabs(fy)) return fx > 0 ? Action::Right : Action::Left;
    return fy > 0 ? Action::Down : Action::Up;
}

std::optional<Action> repeat_next_deadline(std::optional<HeldAction>& held, Instant now) {
    if (!held || now < held->next) return std::nullopt;
    // Counting from `now` means a late pass sends one repeat, not a burst. With punctual passes, a
    // press at 0 ms repeats at 320, 430 and so on up to 1530, then every 50 ms.
    held->next = now + (now - held->began < FAST_AFTER ? REPEAT : FAST_REPEAT);
    return held->action;
}

GamepadState::GamepadState(Sink sink, std::shared_ptr<SharedButtonMap> map, std::shared_ptr<std::atomic<bool>> remap_capture)
    : sink_(std::move(sink)), map_(std::move(map)), remap_capture_(std::move(remap_capture)) {}

void GamepadState::pass(const std::optional<PadEvent>& event, bool input_active, Instant now) {
    if (!input_active) reset_motion();
    if (event) {
        if (const auto* down = std::get_if<ButtonDown>(&*event)) {
            if (input_active) button_down(down->button, now);
        } else if (const auto* up = std::get_if<ButtonUp>(&*event)) {
            if (const auto action = map_gamepad_button(up->button, button_map_snapshot(*map_))) release(*action);
        } else if (const auto* motion = std::get_if<AxisMotion>(&*event)) {
            if (input_active) axis_moved(motion->axis, motion->value, now);
        } else {
            // Only ControllerRemoved is left here. A removed pad sends no release, so a remaining
            // hold would repeat on.
            reset_motion();
        }
    }
    if (input_active) {
        // A hold begun by this same event is not due yet, so a press is not sent twice.
        if (const auto action = repeat_next_deadline(held_, now)) sink_(controller_event::ACTION, code(*action));
    }
}

void GamepadState::reset_motion() {
    held_.reset();
    left_direction_.reset();
    right_action_.reset();
    left_trigger_ = false;
    right_trigger_ = false;
    left_x_ = 0;
    left_y_ = 0;
}

void GamepadState::start_hold(Action action, Instant now) {
    // The same action from a second source neither sends again nor restarts the repeat timing.
    if (held_ && held_->action == action) return;
    held_ = HeldAction{now, now + FIRST_REPEAT, action};
    sink_(controller_event::ACTION, code(action));
}

void GamepadState::release(Action action) {
    // If Down took over from Up, letting go of Up leaves Down repeating.
    if (held_ && held_->action == action) held_.reset();
}

void GamepadState::button_down(PadButton button, Instant now) {
    // The button test comes first, so a d-pad press leaves the capture request pending. The
    // exchange clears it in one step, and the captured press does not also run its mapped action.
    if (button < PadButton::DpadUp && remap_capture_->exchange(false)) {
        sink_(controller_event::CAPTURED, static_cast<std::uint8_t>(button));
        return;
    }
    const auto action = map_gamepad_button(button, button_map_snapshot(*map_));
    if (!action) return;
    if (is_repeating(*action)) {
        start_hold(*action, now);
    } else {
        sink_(controller_event::ACTION, code(*action));
    }
}

void GamepadState::stick_moved(std::optional<Action>& current, std::optional<Action> next, Instant now) {
    // Further motion in an unchanged direction does nothing, so it cannot take the hold back from
    // a later button.
    if (next == current) return;
    if (current) release(*current);
    // A d-pad button already holding the same way keeps its hold; the stick only records it.
    if (next) start_hold(*next, now);
    current = next;
}

void GamepadState::trigger_moved(bool& pressed, std::int16_t value, Action action, Instant now) {
    const bool now_pressed = value >= TRIGGER_PRESSED_FROM;
    // Only crossings count: 16001 presses and 16000 releases.
    if (now_pressed == pressed) return;
    pressed = now_pressed;
    if (pressed) {
        start_hold(action, now);
    } else {
        release(action);
    }
}

void GamepadState::axis_moved(PadAxis axis, std::int16_t value, Instant now) {
    switch (axis) {
    case PadAxis::LeftX:
    case PadAxis::LeftY:
        (axis == PadAxis::LeftX ? left_x_ : left_y_) = value;
        // Each event carries one axis, so the other comes from its last stored value.
        stick_moved(left_direction_, stick_direction(left_x_, left_y_, left_direction_), now);
        break;
    case PadAxis::RightY: {
        // Only the presence of a previous direction matters to stick_direction, so Up merely
        // selects the held dead zone. Passing x as 0 keeps the result vertical.
        const auto direction = stick_direction(0, value, right_action_ ? std::optional(Action::Up) : std::nullopt);
        std::optional<Action> jump;
        if (direction == Action::Up) jump = Action::JumpPrevious;
        if (direction == Action::Down) jump = Action::JumpNext;
        stick_moved(right_action_, jump, now);
        break;
    }
    case PadAxis::RightX: break;
    case PadAxis::LeftTrigger: trigger_moved(left_trigger_, value, Action::PageUp, now); break;
    case PadAxis::RightTrigger: trigger_moved(right_trigger_, value, Action::PageDown, now); break;
    }
}

}  // namespace velto::input
