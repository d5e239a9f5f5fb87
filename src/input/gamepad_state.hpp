// The controller thread's logic without SDL: physical buttons, sticks and triggers in, two-byte
// controller events out, with the held-action repeat driven by the time each pass passes in, so
// that the rhythm is tested with a made-up clock.
#pragma once

#include "input/actions.hpp"
#include "input/button_map.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

namespace velto::input {

using GamepadClock = std::chrono::steady_clock;
using Instant = GamepadClock::time_point;

/// What a controller event's code means.
namespace controller_event {
inline constexpr std::uint8_t ACTION = 0;    ///< code: an `Action`
inline constexpr std::uint8_t OPENED = 1;    ///< code: a `ControllerFamily`
inline constexpr std::uint8_t CAPTURED = 2;  ///< code: a button number 0 to 9, for remapping
}  // namespace controller_event

/// The two bytes the controller thread posts to the UI thread.
struct ControllerEvent {
    std::uint8_t kind = 0;
    std::uint8_t code = 0;
    bool operator==(const ControllerEvent&) const = default;
};

/// The kind of controller, for the button labels of the hints.
enum class ControllerFamily : std::uint8_t { Xbox = 0, PlayStation = 1, Nintendo = 2 };

/// A physical button, as the SDL adapter names it: the ten mappable ones first, by their number.
enum class PadButton : std::uint8_t {
    South, East, West, North, LeftShoulder, RightShoulder, Start, Back, LeftStick, RightStick,
    DpadUp, DpadDown, DpadLeft, DpadRight,
    Other,  ///< guide, paddles, touchpad and the rest: never an action
};

enum class PadAxis : std::uint8_t { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger };

/// The map the UI thread edits when the user remaps, copied by the controller thread per press.
struct SharedButtonMap {
    std::mutex lock;
    ButtonMap map = DEFAULT_BUTTON_MAP;
};

/// Copies the map out of its lock.
ButtonMap button_map_snapshot(SharedButtonMap& shared);

/// The action of a button: the d-pad gives Up, Down, Left, Right; a mappable button its pair's
/// action; any other button none.
std::optional<Action> map_gamepad_button(PadButton button, const ButtonMap& map);

/// The direction (Up, Down, Left or Right) of a stick at (x, y), SDL's y growing downwards. The dead
/// zone is 0.55 of the range from rest and 0.35 while the stick has any direction; a diagonal tie is
/// vertical.
std::optional<Action> stick_direction(std::int16_t x, std::int16_t y, std::optional<Action> previous);

/// The one held action that repeats.
struct HeldAction {
    Instant began;
    Instant next;
    Action action;
};

inline constexpr auto FIRST_REPEAT = std::chrono::milliseconds(320);
inline constexpr auto REPEAT = std::chrono::milliseconds(110);
inline constexpr auto FAST_REPEAT = std::chrono::milliseconds(50);
inline constexpr auto FAST_AFTER = std::chrono::milliseconds(1500);

/// The held action when its repeat is due at `now` (the next deadline then counts from `now`).
std::optional<Action> repeat_next_deadline(std::optional<HeldAction>& held, Instant now);

/// One input of a pass of the controller loop.
struct ButtonDown { PadButton button; };
struct ButtonUp { PadButton button; };
struct AxisMotion { PadAxis axis; std::int16_t value; };
struct ControllerRemoved {};
using PadEvent = std::variant<ButtonDown, ButtonUp, AxisMotion, ControllerRemoved>;

/// The loop's state between passes: the hold, the sticks and the triggers.
class GamepadState {
public:
    using Sink = std::function<void(std::uint8_t kind, std::uint8_t code)>;

    GamepadState(Sink sink, std::shared_ptr<SharedButtonMap> map, std::shared_ptr<std::atomic<bool>> remap_capture);

    /// One pass: clears the motion state while input is not active, handles `event` (presses and
    /// movement only while active), then sends a repeat that is due.
    void pass(const std::optional<PadEvent>& event, bool input_active, Instant now);

    const std::optional<HeldAction>& held() const { return held_; }

private:
    void reset_motion();
    void start_hold(Action action, Instant now);
    void release(Action action);
    void stick_moved(std::optional<Action>& current, std::optional<Action> next, Instant now);
    void trigger_moved(bool& pressed, std::int16_t value, Action action, Instant now);
    void button_down(PadButton button, Instant now);
    void axis_moved(PadAxis axis, std::int16_t value, Instant now);

    Sink sink_;
    std::shared_ptr<SharedButtonMap> map_;
    std::shared_ptr<std::atomic<bool>> remap_capture_;
    std::optional<HeldAction> held_;
    std::int16_t left_x_ = 0;
    std::int16_t left_y_ = 0;
    std::optional<Action> left_direction_;
    std::optional<Action> right_action_;
    bool left_trigger_ = false;
    bool right_trigger_ = false;
};

}  // namespace velto::input
