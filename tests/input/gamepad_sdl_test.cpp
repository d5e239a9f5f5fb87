// The controller loop on SDL with SDL's own virtual controller: plugging it in, pressing a button.
#include "input/gamepad.hpp"
#include "input/sdl_session.hpp"
#include "support/virtual_pad.hpp"

#include <SDL.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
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
