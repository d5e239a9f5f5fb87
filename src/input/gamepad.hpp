// The "velto-gamepad" loop on SDL's game-controller API: it opens and closes controllers, turns SDL
// events into the pure state machine's inputs, and makes the controllers rumble on request.
#pragma once

#include "input/channel.hpp"
#include "input/gamepad_state.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>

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
/// controller event to `sink`, until `stop` is requested (a normal run never asks). Returns SDL's
/// error text when SDL cannot be started, else empty.
std::string gamepad_loop(const GamepadState::Sink& sink, const GamepadShared& shared, RumbleChannel::Receiver& rumble,
                         std::stop_token stop = {});

}  // namespace velto::input
