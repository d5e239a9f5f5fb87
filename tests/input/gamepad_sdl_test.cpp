// The controller loop on SDL with SDL's own virtual controller: plugging it in, pressing a button,
// holding one, a rumble, and how often the loop wakes while nothing happens.
#include "input/gamepad.hpp"
#include "input/sdl_session.hpp"
#include "support/virtual_pad.hpp"

#include <SDL.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <thread>

namespace velto::input {
namespace {

using std::chrono::seconds;

// Events from the loop thread, waited for with a bound.
class EventQueue {
public:
    void push(std::uint8_t kind, std::uint8_t code) {
        std::lock_guard guard(lock_);
        events_.push_back({kind, code});
        ready_.notify_all();
    }
    std::optional<ControllerEvent> next() {
        std::unique_lock guard(lock_);
        if (!ready_.wait_for(guard, seconds(10), [&] { return !events_.empty(); })) return std::nullopt;
        const ControllerEvent event = events_.front();
        events_.pop_front();
        return event;
    }

private:
    std::mutex lock_;
    std::condition_variable ready_;
    std::deque<ControllerEvent> events_;
};

bool wait_for(const std::function<bool()>& done) {
    for (int n = 0; n < 1000; ++n) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

TEST(GamepadSdl, VirtualControllerOpensAndConfirms) {
    auto session = SdlSession::start({SDL_INIT_GAMECONTROLLER, SDL_INIT_EVENTS});
    ASSERT_TRUE(session) << session.error();

    EventQueue events;
    GamepadShared shared{std::make_shared<std::atomic<bool>>(true), std::make_shared<SharedButtonMap>(),
                         std::make_shared<std::atomic<bool>>(false)};
    auto [rumble_sender, rumble_receiver] = RumbleChannel::open();
    std::string loop_error;
    std::jthread loop([&](std::stop_token stop) {
        loop_error = gamepad_loop([&](std::uint8_t kind, std::uint8_t code) { events.push(kind, code); }, shared,
                                  rumble_receiver, stop);
    });

    testing::VirtualPad pad;
    ASSERT_TRUE(pad.ready()) << pad.error();

    EXPECT_EQ(events.next(), (ControllerEvent{controller_event::OPENED, 0}));
    rumble_sender.send(25);  // rumble on a virtual pad fails quietly; the loop goes on
    ASSERT_EQ(pad.set_button(SDL_CONTROLLER_BUTTON_A, true), "");
    EXPECT_EQ(events.next(), (ControllerEvent{controller_event::ACTION, static_cast<std::uint8_t>(Action::Confirm)}));

    loop.request_stop();
    loop.join();
    EXPECT_EQ(loop_error, "");
}

// The loop wakes for what happens and otherwise sleeps: a loop that looks every few milliseconds
// would count dozens of passes in each quiet stretch below, where a faster or slower machine counts
// none. Each wait below is for a state; the quiet stretches only give a polling loop time to show.
TEST(GamepadSdl, TheLoopWakesOnlyForWhatHappens) {
    auto session = SdlSession::start({SDL_INIT_GAMECONTROLLER, SDL_INIT_EVENTS});
    ASSERT_TRUE(session) << session.error();

    EventQueue events;
    EventQueue rumbles;  // kind 1 while the motors run, 0 when they stop
    GamepadShared shared{std::make_shared<std::atomic<bool>>(true), std::make_shared<SharedButtonMap>(),
                         std::make_shared<std::atomic<bool>>(false)};
    auto [rumble_sender, rumble_receiver] = RumbleChannel::open();
    std::atomic<std::uint64_t> wakes = 0;
    std::jthread loop([&](std::stop_token stop) {
        (void)gamepad_loop([&](std::uint8_t kind, std::uint8_t code) { events.push(kind, code); }, shared, rumble_receiver,
                           stop, &wakes);
    });
    const auto quiet_wakes = [&] {
        const std::uint64_t before = wakes.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        return wakes.load() - before;
    };
    ASSERT_TRUE(wait_for([&] { return wakes.load() > 0; }));
    EXPECT_LE(quiet_wakes(), 1U) << "with no controller";

    testing::VirtualPad pad([&](std::uint16_t low, std::uint16_t high) { rumbles.push(low != 0 || high != 0, 0); });
    ASSERT_TRUE(pad.ready()) << pad.error();
    EXPECT_EQ(events.next(), (ControllerEvent{controller_event::OPENED, 0}));
    EXPECT_LE(quiet_wakes(), 1U) << "with a controller untouched";

    // A held direction repeats: the loop wakes when each repeat is due, and about only then.
    const auto down = ControllerEvent{controller_event::ACTION, static_cast<std::uint8_t>(Action::Down)};
    const std::uint64_t before_hold = wakes.load();
    ASSERT_EQ(pad.set_button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true), "");
    for (int n = 0; n < 4; ++n) EXPECT_EQ(events.next(), down) << "press and repeat " << n;
    ASSERT_EQ(pad.set_button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false), "");
    ASSERT_TRUE(wait_for([&] { return wakes.load() >= before_hold + 5; }));
    const std::uint64_t held_wakes = wakes.load() - before_hold;
    EXPECT_LE(held_wakes, 12U) << "for a press, three repeats and a release";
    EXPECT_LE(quiet_wakes(), 1U) << "after the release";

    // A rumble request wakes the loop, and so does the rumble's end, when SDL stops the motors.
    ASSERT_TRUE(rumble_sender.send(30));
    EXPECT_EQ(rumbles.next(), (ControllerEvent{1, 0}));
    EXPECT_EQ(rumbles.next(), (ControllerEvent{0, 0}));
    EXPECT_LE(quiet_wakes(), 1U) << "after the rumble";

    // A stop wakes the loop too: the join returns.
    loop.request_stop();
    loop.join();
}

TEST(GamepadSdl, FamiliesAndButtons) {
    EXPECT_EQ(controller_family(SDL_CONTROLLER_TYPE_PS5), ControllerFamily::PlayStation);
    EXPECT_EQ(controller_family(SDL_CONTROLLER_TYPE_PS3), ControllerFamily::PlayStation);
    EXPECT_EQ(controller_family(SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO), ControllerFamily::Nintendo);
    EXPECT_EQ(controller_family(SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_PAIR), ControllerFamily::Nintendo);
    EXPECT_EQ(controller_family(SDL_CONTROLLER_TYPE_XBOXONE), ControllerFamily::Xbox);
    EXPECT_EQ(controller_family(SDL_CONTROLLER_TYPE_VIRTUAL), ControllerFamily::Xbox);
    EXPECT_EQ(controller_family(SDL_CONTROLLER_TYPE_UNKNOWN), ControllerFamily::Xbox);
    EXPECT_EQ(pad_button(SDL_CONTROLLER_BUTTON_RIGHTSTICK), PadButton::RightStick);
    EXPECT_EQ(pad_button(SDL_CONTROLLER_BUTTON_DPAD_UP), PadButton::DpadUp);
    EXPECT_EQ(pad_button(SDL_CONTROLLER_BUTTON_GUIDE), PadButton::Other);
    EXPECT_EQ(pad_button(SDL_CONTROLLER_BUTTON_PADDLE1), PadButton::Other);
    EXPECT_EQ(pad_button(SDL_CONTROLLER_BUTTON_TOUCHPAD), PadButton::Other);
}

}  // namespace
}  // namespace velto::input
