// The "velto-gamepad" loop on SDL's game-controller API: it opens and closes controllers, turns SDL
// events into the pure state machine's inputs, and makes the controllers rumble on request.
#pragma once

#include "input/channel.hpp"
#include "input/gamepad_state.hpp"

#include <atomic>
#include <expected>
#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>

namespace velto::input {

/// A rumble request: how long both motors run, in milliseconds.
using RumbleRequest = std::uint32_t;
using RumbleChannel = Channel<RumbleRequest>;

/// The family of an SDL game-controller type (an SDL_GameControllerType value).
ControllerFamily controller_family(int sdl_controller_type);

/// The pad button of an SDL game-controller button (an SDL_GameControllerButton value).
PadButton pad_button(int sdl_button);

/// What the loop shares with the rest of the program.
struct GamepadShared {
    std::shared_ptr<std::atomic<bool>> input_active;
    std::shared_ptr<SharedButtonMap> button_map;
    std::shared_ptr<std::atomic<bool>> remap_capture;
};

/// Starts SDL's controller and event subsystems and runs the controller loop, sending every
/// controller event to `sink`, until `stop` is requested (a normal run never asks). The loop sleeps
/// until something happens: a device's input or hot-plug, a rumble request, an event another thread
/// pushes into SDL (which is how a change of SDL's virtual controller is told), a stop, or a repeat
/// that is due. Each pass adds one to `wakes`, when given. Returns SDL's error text when SDL cannot be
/// started, else empty.
std::string gamepad_loop(const GamepadState::Sink& sink, const GamepadShared& shared, RumbleChannel::Receiver& rumble,
                         std::stop_token stop = {}, std::atomic<std::uint64_t>* wakes = nullptr);

/// The running "velto-gamepad" thread. It runs for as long as the program does; dropping it at
/// shut-down stops the loop within one wait and joins it, so that nothing runs while the process's
/// static objects are destroyed.
class GamepadThread {
public:
    /// Starts the thread; its body logs "controller input is unavailable: " and ends when SDL
    /// cannot be started. Fails with the system's text when the thread cannot be created.
    static std::expected<std::unique_ptr<GamepadThread>, std::string> start(GamepadState::Sink sink, GamepadShared shared,
                                                                             RumbleChannel::Receiver rumble);
    explicit GamepadThread(std::jthread thread) : thread_(std::move(thread)) {}

private:
    std::jthread thread_;
};

}  // namespace velto::input
