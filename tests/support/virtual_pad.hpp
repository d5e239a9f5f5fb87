// SDL's own virtual game controller for the tests: plugged in on construction (SDL's game
// controller subsystem must be running), pulled out on destruction.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <string>

namespace velto::testing {

class VirtualPad {
public:
    /// What the pad is asked to rumble: the two motors' strengths, 0 and 0 when it stops.
    using Rumbled = std::function<void(std::uint16_t low, std::uint16_t high)>;

    explicit VirtualPad(Rumbled rumbled = {}) : rumbled_(std::move(rumbled)) {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "Velto test pad";
        desc.userdata = this;
        desc.Rumble = [](void* self, Uint16 low, Uint16 high) {
            const Rumbled& told = static_cast<VirtualPad*>(self)->rumbled_;
            if (told) told(low, high);
            return 0;
        };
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

    /// Presses (true) or releases a button; SDL's error text when it refuses. A virtual pad's change
    /// shows on SDL's next update, so a user event wakes whoever waits for SDL's events.
    std::string set_button(SDL_GameControllerButton button, bool down) {
        if (SDL_JoystickSetVirtualButton(joystick_, button, down ? 1 : 0) != 0) return SDL_GetError();
        SDL_Event wake{};
        wake.type = SDL_USEREVENT;
        return SDL_PushEvent(&wake) >= 0 ? std::string() : SDL_GetError();
    }

    /// Whether SDL's last update saw the button down: once the controller thread has looked at the
    /// pad since `set_button`, this is what was set.
    bool seen_down(SDL_GameControllerButton button) { return SDL_JoystickGetButton(joystick_, button) != 0; }

private:
    Rumbled rumbled_;
    int device_ = -1;
    SDL_Joystick* joystick_ = nullptr;
    std::string error_;
};

}  // namespace velto::testing
