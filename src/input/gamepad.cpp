// SDL's side of the controller loop: set-up, hot-plug, event translation and rumble.
#include "input/gamepad.hpp"

#include "input/sdl_session.hpp"
#include "logging/logging.hpp"

#include <SDL.h>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <system_error>
#include <unordered_map>
#include <vector>

namespace velto::input {

namespace {

constexpr std::uint16_t RUMBLE_STRENGTH = 0x2800;
// SDL counts a rumble's end in whole milliseconds of its own clock.
constexpr auto RUMBLE_END_MARGIN = std::chrono::milliseconds(5);
constexpr auto DEVICES_SETTLE = std::chrono::seconds(3);
constexpr auto DEVICES_SETTLE_STEP = std::chrono::milliseconds(100);
// Where the system cannot tell of new device nodes, the loop looks for controllers this often.
constexpr auto DEVICES_UNWATCHED_STEP = std::chrono::seconds(1);

struct ControllerCloser {
    void operator()(SDL_GameController* controller) const { SDL_GameControllerClose(controller); }
};
using Controller = std::unique_ptr<SDL_GameController, ControllerCloser>;

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) close(fd_);
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() {
        if (fd_ >= 0) close(fd_);
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

/// Reads whatever a non-blocking descriptor holds, so that it is not ready again for the same data.
void drain(int fd) {
    char buffer[1024];
    while (read(fd, buffer, sizeof buffer) > 0) {
    }
}

/// What lets other threads wake the loop: a stop, a rumble request, an event they pushed into SDL.
class Waker {
public:
    static std::expected<Waker, std::string> make() {
        UniqueFd fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
        if (!fd) return std::unexpected(std::string("cannot make the controller loop's wake-up: ") + std::strerror(errno));
        return Waker(std::move(fd));
    }
    void wake() const {
        const std::uint64_t one = 1;
        (void)!write(fd_.get(), &one, sizeof one);
    }
    void clear() const { drain(fd_.get()); }
    int fd() const { return fd_.get(); }

private:
    explicit Waker(UniqueFd fd) : fd_(std::move(fd)) {}
    UniqueFd fd_;
};

/// Wakes the loop for every event another thread pushes into SDL's queue (a virtual controller
/// plugged in, a user event); the loop's own pumping needs no wake.
class EventWatch {
public:
    explicit EventWatch(const Waker& waker) : waker_(waker), loop_thread_(SDL_ThreadID()) { SDL_AddEventWatch(&EventWatch::seen, this); }
    EventWatch(const EventWatch&) = delete;
    EventWatch& operator=(const EventWatch&) = delete;
    ~EventWatch() { SDL_DelEventWatch(&EventWatch::seen, this); }

private:
    static int SDLCALL seen(void* self, SDL_Event* /*event*/) {
        const auto* watch = static_cast<EventWatch*>(self);
        if (SDL_ThreadID() != watch->loop_thread_) watch->waker_.wake();
        return 0;
    }
    const Waker& waker_;
    SDL_threadID loop_thread_;
};

/// The device folders' changes, for hot-plug: SDL reads the same folders (or udev's notices of
/// them) only when the loop pumps it.
class DeviceNodes {
public:
    DeviceNodes() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (!fd_) return;
        inotify_add_watch(fd_.get(), "/dev", NODES_COME_AND_GO);
        watch_input_folder();
    }
    /// Negative where the system gives no notices.
    int fd() const { return fd_.get(); }
    void read_notices() {
        drain(fd_.get());
        // /dev/input itself comes with the first input device.
        watch_input_folder();
    }

private:
    // In /dev only the nodes that come and go (hidraw), not the changes of every terminal's times;
    // the permissions udev gives a new node come within the loop's look after it appeared.
    static constexpr std::uint32_t NODES_COME_AND_GO = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
    void watch_input_folder() { inotify_add_watch(fd_.get(), "/dev/input", NODES_COME_AND_GO | IN_ATTRIB); }
    UniqueFd fd_;
};

/// A descriptor of the controller's own device node that is ready when the device has sent
/// something; none for a controller without a node (SDL's virtual one).
UniqueFd open_to_watch(const char* path) {
    if (path == nullptr || path[0] != '/') return {};
    return UniqueFd(open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
}

struct OpenController {
    Controller controller;
    UniqueFd readable;
};

/// A poll timeout in whole milliseconds, rounded up so that the loop never wakes just before `due`;
/// none for `Instant::max()`.
int timeout_ms(Instant due, Instant now) {
    if (due == Instant::max()) return -1;
    if (due <= now) return 0;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due - now).count();
    return static_cast<int>(std::min<std::int64_t>(wait, INT_MAX));
}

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
                         std::stop_token stop, std::atomic<std::uint64_t>* wakes) {
    // Nintendo pads report positions (south, east) as the other families do, and there is no SDL
    // window to hold focus: Velto follows the main window's focus itself.
    auto session = SdlSession::start({SDL_INIT_GAMECONTROLLER, SDL_INIT_EVENTS},
                                     {{SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0"},
                                      {SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1"}});
    if (!session) return session.error();

    auto& log = logging::target("velto::input::gamepad");
    auto waker = Waker::make();
    if (!waker) return waker.error();
    const EventWatch watch(*waker);
    const std::stop_callback wake_on_stop(stop, [&] { waker->wake(); });
    rumble.on_send([&] { waker->wake(); });
    const struct RumbleUnhooked {
        RumbleChannel::Receiver& rumble;
        ~RumbleUnhooked() { rumble.on_send({}); }
    } unhook{rumble};
    DeviceNodes nodes;

    std::unordered_map<SDL_JoystickID, OpenController> controllers;
    GamepadState state(sink, shared.button_map, shared.remap_capture);
    // SDL stops a rumble on the first update after its end, so the loop wakes then.
    Instant rumble_ends{};
    // Until then a node appeared or went in /dev: SDL may hear of it from udev a little after the node
    // changed, so the loop looks again at a low rate.
    Instant devices_settle{};

    while (!stop.stop_requested()) {
        if (wakes != nullptr) wakes->fetch_add(1, std::memory_order_relaxed);
        const bool active = shared.input_active->load();
        Instant now = GamepadClock::now();
        while (const auto request = rumble.try_receive()) {
            for (const auto& [id, controller] : controllers) {
                SDL_GameControllerRumble(controller.controller.get(), RUMBLE_STRENGTH, RUMBLE_STRENGTH, *request);
            }
            if (!controllers.empty()) rumble_ends = std::max(rumble_ends, now + std::chrono::milliseconds(*request));
        }
        // SDL_PollEvent reads the devices and the hot-plug notices before it answers.
        SDL_Event event;
        while (SDL_PollEvent(&event) == 1) {
            std::optional<PadEvent> input;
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
                UniqueFd readable = open_to_watch(SDL_GameControllerPath(controller.get()));
                controllers[id] = OpenController{std::move(controller), std::move(readable)};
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
            if (input) state.pass(input, active, GamepadClock::now());
        }
        now = GamepadClock::now();
        state.pass(std::nullopt, active, now);

        // Asleep until something happens: a device's input, a node in /dev, a rumble request, an
        // event another thread pushed, a stop, or the next repeat, rumble end or look at the devices.
        Instant due = Instant::max();
        const auto sooner = [&](Instant at) { due = std::min(due, at); };
        if (active && state.held()) sooner(state.held()->next);
        if (rumble_ends + RUMBLE_END_MARGIN > now) sooner(rumble_ends + RUMBLE_END_MARGIN);
        if (devices_settle > now) sooner(now + DEVICES_SETTLE_STEP);
        if (nodes.fd() < 0) sooner(now + DEVICES_UNWATCHED_STEP);
        std::vector<pollfd> fds{{waker->fd(), POLLIN, 0}, {nodes.fd(), POLLIN, 0}};
        std::vector<SDL_JoystickID> watched;
        for (const auto& [id, controller] : controllers) {
            if (!controller.readable) continue;
            fds.push_back({controller.readable.get(), POLLIN, 0});
            watched.push_back(id);
        }
        if (poll(fds.data(), fds.size(), timeout_ms(due, now)) < 0 && errno != EINTR) {
            return std::string("cannot wait for the controllers: ") + std::strerror(errno);
        }
        if (fds[0].revents != 0) waker->clear();
        if (fds[1].revents != 0) {
            nodes.read_notices();
            devices_settle = GamepadClock::now() + DEVICES_SETTLE;
        }
        for (std::size_t n = 0; n < watched.size(); ++n) {
            const short revents = fds[n + 2].revents;
            auto& readable = controllers[watched[n]].readable;
            // A pulled-out device stays "ready" with an error; SDL's removal follows on its own.
            if ((revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
                readable = {};
            } else if ((revents & POLLIN) != 0) {
                drain(readable.get());
            }
        }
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
