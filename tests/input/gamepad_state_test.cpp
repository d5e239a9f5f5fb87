// The controller logic driven by made-up events and a made-up clock.
#include "input/gamepad_state.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace velto::input {
namespace {

using std::chrono::milliseconds;

// One event as the sink received it, stamped with the made-up time of the pass that sent it.
// Comparing whole Sent values checks the kind, the code, the order and the moment in one go.
struct Sent {
    long at_ms;
    ControllerEvent event;
    bool operator==(const Sent&) const = default;
};

// A state machine with a recording sink and a clock that starts at zero.
class Pad {
public:
    // The sink reads now_ms through this, so a Pad has to stay where it was built. It runs inside
    // pass(), which is why the stamp is the time of the current pass.
    Pad() : state([this](std::uint8_t kind, std::uint8_t code) { sent.push_back({now_ms, {kind, code}}); }, map, capture) {}

    // The time is set before pass() runs, because the sink stamps events with now_ms while pass()
    // is still working. With no event given, the pass only lets time go by, which is how repeats
    // come due.
    void at(long ms, std::optional<PadEvent> event = std::nullopt, bool active = true) {
        now_ms = ms;
        state.pass(event, active, Instant{} + milliseconds(ms));
    }
    // Passes every millisecond from the current time up to `until`, as an idle loop would.
    void idle_until(long until, bool active = true) {
        // Starts one past the current time, so a moment already passed is not run twice, and an
        // `until` at or before now does nothing.
        for (long t = now_ms + 1; t <= until; ++t) at(t, std::nullopt, active);
    }
    std::vector<long> action_times(Action action) const {
        std::vector<long> times;
        for (const auto& s : sent) {
            // The kind has to match as well as the code, since another kind can carry the same
            // number with a different meaning.
            if (s.event == ControllerEvent{controller_event::ACTION, static_cast<std::uint8_t>(action)}) times.push_back(s.at_ms);
        }
        return times;
    }

    // The state is built from map and capture, and members are initialized in the order they are
    // declared, so state has to stay last. The test and the state share both objects, so a test
    // can change them between passes.
    std::shared_ptr<SharedButtonMap> map = std::make_shared<SharedButtonMap>();
    std::shared_ptr<std::atomic<bool>> capture = std::make_shared<std::atomic<bool>>(false);
    std::vector<Sent> sent;
    long now_ms = 0;
    GamepadState state;
};

// The smallest raw stick value that reaches `fraction` of the range (rounded away from zero).
std::int16_t at_fraction(double fraction) {
    // Rounding up keeps the value at or over the limit: 0.55 * 32767 is 18021.85, and 18021 would
    // fall just short of 0.55 while 18022 reaches it. A fraction of -1 gives -32767, not the
    // lowest raw value.
    const double raw = std::ceil(std::fabs(fraction) * 32767);
    return static_cast<std::int16_t>(fraction < 0 ? -raw : raw);
}

TEST(GamepadState, HeldDpadRepeatsOnTheTimingTable) {
    Pad pad;
    pad.at(0, ButtonDown{PadButton::DpadDown});
    pad.idle_until(1700);
    pad.at(1700, ButtonUp{PadButton::DpadDown});
    pad.idle_until(2500);

    std::vector<long> expected{0};
    // The wait is chosen when a repeat is sent. The one at 1420 is still before 1.5 s, so it adds
    // 110 and the next comes at 1530; from there each adds 50, giving 1580, 1630 and 1680.
    for (long t = 320; t < 1500; t += 110) expected.push_back(t);  // 320, 430, ... 1420
    for (long t = 1530; t < 1700; t += 50) expected.push_back(t);   // fast from 1.5 s on
    EXPECT_EQ(pad.action_times(Action::Down), expected);
    // The total matches too, so neither the release nor the idle time after it sent anything of
    // another kind.
    EXPECT_EQ(pad.sent.size(), expected.size());
}

TEST(GamepadState, LateRepeatCountsFromNow) {
    // The hold began at zero and its first repeat is due at 320 ms. A pass at 400 is 80 ms late:
    // it gives one repeat and sets the next to 400 + 110 = 510, not 430, so a stalled loop does
    // not catch up with a burst.
    std::optional<HeldAction> held = HeldAction{Instant{}, Instant{} + FIRST_REPEAT, Action::Up};
    EXPECT_FALSE(repeat_next_deadline(held, Instant{} + milliseconds(319)));
    EXPECT_EQ(repeat_next_deadline(held, Instant{} + milliseconds(400)), Action::Up);
    EXPECT_EQ(held->next, Instant{} + milliseconds(510));
}

TEST(GamepadState, ButtonsSendOnceOrNothing) {
    Pad pad;
    pad.at(0, ButtonDown{PadButton::South});
    // Two seconds is far past the first repeat of a held direction, so a repeating South would
    // show here.
    pad.idle_until(2000);
    pad.at(2000, ButtonDown{PadButton::Other});
    pad.at(2001, ButtonDown{PadButton::East});
    // Kinds and codes are written as plain numbers, so renumbering the actions fails this test
    // even where the names still agree.
    EXPECT_EQ(pad.sent, (std::vector<Sent>{{0, {0, 10}}, {2001, {0, 11}}}));
}

TEST(GamepadState, StickDirectionTable) {
    struct Case {
        const char* name;
        double x, y;
        std::optional<Action> previous;
        std::optional<Action> expected;
    };
    // A direction starts at 0.55 of the range and holds down to 0.35. The smaller limit applies
    // once anything is held, even if the direction changes. The distance from the center counts:
    // 0.4 on both axes is about 0.57, enough to start. Positive y is down.
    const Case cases[] = {
        {"0.5 from rest", 0.5, 0, std::nullopt, std::nullopt},
        {"0.55 from rest", 0.55, 0, std::nullopt, Action::Right},
        {"0.35 while held", 0, -0.35, Action::Up, Action::Up},
        {"below 0.35 while held", 0, -0.34, Action::Up, std::nullopt},
        {"held zone for any direction", -0.4, 0, Action::Up, Action::Left},
        {"diagonal tie goes vertical, down", 0.6, 0.6, std::nullopt, Action::Down},
        {"diagonal tie goes vertical, up", -0.6, -0.6, std::nullopt, Action::Up},
        {"length, not each axis", 0.4, 0.4, std::nullopt, Action::Down},
        {"full left", -1, 0.1, std::nullopt, Action::Left},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(stick_direction(at_fraction(c.x), at_fraction(c.y), c.previous), c.expected);
    }
    // The lowest raw value has no positive counterpart in 16 bits, and at_fraction cannot produce
    // it, so it is tried on its own.
    EXPECT_EQ(stick_direction(-32768, 0, std::nullopt), Action::Left);
}

TEST(GamepadState, LeftStickHoldsUntilBelowTheSmallerZone) {
    Pad pad;
    pad.at(0, AxisMotion{PadAxis::LeftY, at_fraction(0.5)});
    pad.at(10, AxisMotion{PadAxis::LeftY, at_fraction(0.55)});
    // 0.36 would not start a direction but keeps one that is held; 0.30 then ends it, well before
    // the first repeat at 330.
    pad.at(20, AxisMotion{PadAxis::LeftY, at_fraction(0.36)});
    pad.at(30, AxisMotion{PadAxis::LeftY, at_fraction(0.30)});
    pad.idle_until(1000);
    EXPECT_EQ(pad.action_times(Action::Down), std::vector<long>{10});
    EXPECT_FALSE(pad.state.held());
}

TEST(GamepadState, StickAgreeingWithTheDpadSendsNothingNew) {
    Pad pad;
    pad.at(0, ButtonDown{PadButton::DpadUp});
    pad.at(100, AxisMotion{PadAxis::LeftY, at_fraction(-0.9)});
    // Releasing the D-pad ends the hold although the stick still points up. Otherwise a repeat
    // would follow at 320.
    pad.at(200, ButtonUp{PadButton::DpadUp});
    pad.idle_until(1000);
    EXPECT_EQ(pad.action_times(Action::Up), std::vector<long>{0});
}

TEST(GamepadState, TriggersAndRightStick) {
    Pad pad;
    pad.at(0, AxisMotion{PadAxis::LeftTrigger, 16000});
    pad.at(1, AxisMotion{PadAxis::RightX, 32767});
    EXPECT_TRUE(pad.sent.empty());
    // A trigger counts as pressed above 16000, so 16001 is the first value that sends. It has to
    // come back to 16000 or less before it can send again.
    pad.at(2, AxisMotion{PadAxis::LeftTrigger, 16001});
    pad.at(3, AxisMotion{PadAxis::LeftTrigger, 30000});  // still pressed: nothing new
    pad.at(4, AxisMotion{PadAxis::LeftTrigger, 16000});
    pad.at(5, AxisMotion{PadAxis::RightTrigger, 16001});
    pad.at(6, AxisMotion{PadAxis::RightTrigger, 0});
    pad.at(7, AxisMotion{PadAxis::RightY, -32767});
    pad.at(8, AxisMotion{PadAxis::RightY, 0});
    pad.at(9, AxisMotion{PadAxis::RightY, 32767});
    pad.at(10, AxisMotion{PadAxis::RightY, 0});
    pad.idle_until(300);
    EXPECT_EQ(pad.sent, (std::vector<Sent>{{2, {0, 4}}, {5, {0, 5}}, {7, {0, 8}}, {9, {0, 9}}}));
}

TEST(GamepadState, RemapCapturesTheNextMappableButtonOnly) {
    Pad pad;
    pad.capture->store(true);
    // While capture is on, a button that cannot be mapped leaves it on, and the D-pad keeps its
    // normal action.
    pad.at(0, ButtonDown{PadButton::Other});
    pad.at(1, ButtonDown{PadButton::DpadLeft});
    pad.at(2, ButtonUp{PadButton::DpadLeft});
    EXPECT_TRUE(pad.capture->load());
    pad.at(3, ButtonDown{PadButton::North});
    pad.at(4, ButtonDown{PadButton::North});
    EXPECT_FALSE(pad.capture->load());
    // The captured press is sent as kind 2 with the button's own number, 3, in place of an action.
    // Capture is then off, so the second North press sends its mapped action, 12.
    EXPECT_EQ(pad.sent, (std::vector<Sent>{{1, {0, 2}}, {3, {2, 3}}, {4, {0, 12}}}));
}

TEST(GamepadState, RemappedMapIsReadPerPress) {
    Pad pad;
    // The swap comes after the state was built, so South can only give action 11 if the map is
    // read at the time of the press.
    std::swap(pad.map->map[0].action, pad.map->map[1].action);
    pad.at(0, ButtonDown{PadButton::South});
    EXPECT_EQ(pad.sent, (std::vector<Sent>{{0, {0, 11}}}));
}

TEST(GamepadState, FocusLossStopsRepeatsAndIgnoresMovement) {
    Pad pad;
    pad.at(0, AxisMotion{PadAxis::LeftX, 32767});
    pad.idle_until(400);
    // The repeat after 320 would be due at 430, but the passes from 401 on are out of focus and
    // drop the hold.
    pad.idle_until(1000, false);
    pad.at(1001, ButtonDown{PadButton::South}, false);
    pad.at(1002, AxisMotion{PadAxis::LeftY, 32767}, false);
    // The stick was never reported back at rest, yet regaining focus alone does not resume its
    // repeats.
    pad.idle_until(1500);
    EXPECT_EQ(pad.action_times(Action::Right), (std::vector<long>{0, 320}));
    // Back in focus, the stick counts again from its next movement.
    pad.at(1600, AxisMotion{PadAxis::LeftX, 32767});
    EXPECT_EQ(pad.action_times(Action::Right), (std::vector<long>{0, 320, 1600}));
    EXPECT_EQ(pad.sent.size(), 3U);
}

TEST(GamepadState, RemovalClearsTheHold) {
    Pad pad;
    pad.at(0, ButtonDown{PadButton::DpadRight});
    // Without the clearing, a controller that is gone would keep repeating from 320 on.
    pad.at(1, ControllerRemoved{});
    pad.idle_until(1000);
    EXPECT_EQ(pad.action_times(Action::Right), std::vector<long>{0});
}

TEST(ButtonMapText, ParseAndFormat) {
    const std::string standard =
        "south=confirm,east=back,west=quick,north=search,lb=previous,rb=next,start=menu,back=filters,l3=random,r3=settings";
    EXPECT_EQ(format_button_map(DEFAULT_BUTTON_MAP), standard);
    EXPECT_EQ(parse_button_map(standard), DEFAULT_BUTTON_MAP);

    const std::string swapped =
        "east=confirm,south=back,west=quick,north=search,lb=previous,rb=next,start=menu,back=filters,l3=random,r3=settings";
    // Swapped buttons have to survive a round trip unchanged, or a saved mapping would differ
    // after being read back.
    const ButtonMap map = parse_button_map(swapped);
    EXPECT_NE(map, DEFAULT_BUTTON_MAP);
    EXPECT_EQ(format_button_map(map), swapped);
    EXPECT_EQ(action_for_button(map, button::EAST), Action::Confirm);

    // One bad entry rejects the whole text and gives the default map, not a partly filled one. The
    // cases cover missing entries, an action or a button used twice, wrong case, an entry without
    // its action, a space and a trailing comma.
    const char* invalid[] = {
        "",
        "south=confirm",
        "south=confirm,east=confirm,west=quick,north=search,lb=previous,rb=next,start=menu,back=filters,l3=random,r3=settings",
        "SOUTH=confirm,east=back,west=quick,north=search,lb=previous,rb=next,start=menu,back=filters,l3=random,r3=settings",
        "south=confirm,east=back,west=quick,north=search,lb=previous,rb=next,start=menu,back=filters,l3=random,r3",
        "south=confirm, east=back,west=quick,north=search,lb=previous,rb=next,start=menu,back=filters,l3=random,r3=settings",
        "south=confirm,east=back,west=quick,north=search,lb=previous,rb=next,start=menu,back=filters,l3=random,r3=settings,",
        "south=confirm,south=back,west=quick,north=search,lb=previous,rb=next,start=menu,back=filters,l3=random,r3=settings",
    };
    for (const char* text : invalid) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parse_button_map(text), DEFAULT_BUTTON_MAP);
    }
}

}  // namespace
}  // namespace velto::input
