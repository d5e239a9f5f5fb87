// SDL's own virtual game controller for the tests: plugged in on construction (SDL's game
// controller subsystem must be running), pulled out on destruction.
#pragma once

#include <SDL.h>

#include <string>

namespace velto::testing {

class VirtualPad {
public:
    VirtualPad() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "Velto test pad";
        device_ = SDL_JoystickAttachVirtualEx(&desc);
        if (device_ < 0) {
            error_ = SDL_GetError();
            return;
        }
        joystick_ = SDL_JoystickOpen(device_);
        if (joystick_ == nullptr) error_ = SDL_GetError();
    }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;
    ~VirtualPad() {
        if (joystick_ != nullptr) SDL_JoystickClose(joystick_);
        if (device_ >= 0) SDL_JoystickDetachVirtual(device_);
    }

    /// Plugged in and opened; otherwise `error()` says why not.
    bool ready() const { return joystick_ != nullptr; }
    const std::string& error() const { return error_; }

    /// Presses (true) or releases a button; SDL's error text when it refuses.
    std::string set_button(SDL_GameControllerButton button, bool down) {
        return SDL_JoystickSetVirtualButton(joystick_, button, down ? 1 : 0) == 0 ? std::string() : SDL_GetError();
    }

private:
    int device_ = -1;
    SDL_Joystick* joystick_ = nullptr;
    std::string error_;
};

}  // namespace velto::testing
