// SDL's side of the controller loop: set-up, hot-plug, event translation and rumble.
#include "input/gamepad.hpp"

#include "input/sdl_session.hpp"
#include "logging/logging.hpp"

#include <SDL.h>

#include <pthread.h>

#include <system_error>
#include <unordered_map>

namespace velto::input {

namespace {

constexpr int ACTIVE_WAIT_MS = 8;
constexpr int INACTIVE_WAIT_MS = 100;
constexpr std::uint16_t RUMBLE_STRENGTH = 0x2800;

struct ControllerCloser {
    void operator()(SDL_GameController* controller) const { SDL_GameControllerClose(controller); }
};
using Controller = std::unique_ptr<SDL_GameController, ControllerCloser>;

std::optional<PadAxis> pad_axis(std::uint8_t axis) {
    switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX: return PadAxis::LeftX;
    case SDL_CONTROLLER_AXIS_LEFTY: return PadAxis::LeftY;
    case SDL_CONTROLLER_AXIS_RIGHTX: return PadAxis::RightX;
    case SDL_CONTROLLER_AXIS_RIGHTY: return PadAxis::RightY;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: return PadAxis::LeftTrigger;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: return PadAxis::RightTrigger;
    default: return std::nullopt;
    }
}

}  // namespace

ControllerFamily controller_family(int sdl_controller_type) {
    switch (sdl_controller_type) {
    case SDL_CONTROLLER_TYPE_PS3:
    case SDL_CONTROLLER_TYPE_PS4:
    case SDL_CONTROLLER_TYPE_PS5: return ControllerFamily::PlayStation;
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_PAIR: return ControllerFamily::Nintendo;
    default: return ControllerFamily::Xbox;
    }
}

PadButton pad_button(int sdl_button) {
    switch (sdl_button) {
    case SDL_CONTROLLER_BUTTON_A: return PadButton::South;
    case SDL_CONTROLLER_BUTTON_B: return PadButton::East;
    case SDL_CONTROLLER_BUTTON_X: return PadButton::West;
    case SDL_CONTROLLER_BUTTON_Y: return PadButton::North;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return PadButton::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return PadButton::RightShoulder;
    case SDL_CONTROLLER_BUTTON_START: return PadButton::Start;
    case SDL_CONTROLLER_BUTTON_BACK: return PadButton::Back;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return PadButton::LeftStick;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return PadButton::RightStick;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadButton::DpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadButton::DpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadButton::DpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadButton::DpadRight;
    default: return PadButton::Other;
    }
}

std::string gamepad_loop(const GamepadState::Sink& sink, const GamepadShared& shared, RumbleChannel::Receiver& rumble,
                         std::stop_token stop) {
    // Nintendo pads report positions (south, east) as the other families do, and there is no SDL
    // window to hold focus: Velto follows the main window's focus itself.
    auto session = SdlSession::start({SDL_INIT_GAMECONTROLLER, SDL_INIT_EVENTS},
                                     {{SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0"},
                                      {SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1"}});
    if (!session) return session.error();

    auto& log = logging::target("velto::input::gamepad");
    std::unordered_map<SDL_JoystickID, Controller> controllers;
    GamepadState state(sink, shared.button_map, shared.remap_capture);

    while (!stop.stop_requested()) {
        const bool active = shared.input_active->load();
        SDL_Event event;
        const bool got = SDL_WaitEventTimeout(&event, active ? ACTIVE_WAIT_MS : INACTIVE_WAIT_MS) == 1;
        const Instant now = GamepadClock::now();
        while (const auto request = rumble.try_receive()) {
            for (const auto& [id, controller] : controllers) {
                SDL_GameControllerRumble(controller.get(), RUMBLE_STRENGTH, RUMBLE_STRENGTH, *request);
            }
        }
        std::optional<PadEvent> input;
        if (got) {
            switch (event.type) {
            case SDL_CONTROLLERDEVICEADDED: {
                // The added event carries a device index; everything after it uses the instance id.
                Controller controller(SDL_GameControllerOpen(event.cdevice.which));
                if (!controller) {
                    log.warn("could not open controller: {}", SDL_GetError());
                    break;
                }
                const char* name = SDL_GameControllerName(controller.get());
                log.info("controller connected: {}", name ? name : "");
                sink(controller_event::OPENED,
                     static_cast<std::uint8_t>(controller_family(SDL_GameControllerGetType(controller.get()))));
                const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller.get()));
                controllers[id] = std::move(controller);
                break;
            }
            case SDL_CONTROLLERDEVICEREMOVED:
                controllers.erase(event.cdevice.which);
                input = ControllerRemoved{};
                break;
            case SDL_CONTROLLERBUTTONDOWN: input = ButtonDown{pad_button(event.cbutton.button)}; break;
            case SDL_CONTROLLERBUTTONUP: input = ButtonUp{pad_button(event.cbutton.button)}; break;
            case SDL_CONTROLLERAXISMOTION:
                if (const auto axis = pad_axis(event.caxis.axis)) input = AxisMotion{*axis, event.caxis.value};
                break;
            default: break;
            }
        }
        state.pass(input, active, now);
    }
    return {};
}

std::expected<std::unique_ptr<GamepadThread>, std::string> GamepadThread::start(GamepadState::Sink sink, GamepadShared shared,
                                                                                RumbleChannel::Receiver rumble) {
    try {
        std::jthread thread([sink = std::move(sink), shared = std::move(shared),
                             rumble = std::move(rumble)](std::stop_token stop) mutable {
            pthread_setname_np(pthread_self(), "velto-gamepad");
            if (const std::string error = gamepad_loop(sink, shared, rumble, stop); !error.empty()) {
                logging::target("velto::input::gamepad").error("controller input is unavailable: {}", error);
            }
        });
        return std::make_unique<GamepadThread>(std::move(thread));
    } catch (const std::system_error& error) {
        return std::unexpected(std::string(error.what()));
    }
}

}  // namespace velto::input
