// Display detection from the environment, the window manager's full-screen support, and termination
// signals turned into a normal quit.
#include "platform/desktop_session.hpp"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <span>
#include <string_view>
#include <unistd.h>

namespace velto::platform {

namespace {

// Checks the environment for a display, asks the window system about full-screen support, and
// turns termination signals into a quit of the event loop. The display check uses only environment
// variables, so it works before an application object exists; the other two need one. The X side
// goes from atoms to each root window, then to the manager's check window and its supported atoms.
// Signals travel through signal_pipe: the handler writes a byte and a notifier on the event loop
// reads it.
bool is_set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// The read end, then the write end. It is also the set-up mark: a read end of 0 or more means the
// pipe is already made.
int signal_pipe[2] = {-1, -1};

// XCB allocates replies with malloc and leaves them to the caller, so they are released with free
// and not delete.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

xcb_atom_t existing_atom(xcb_connection_t* x, std::string_view name) {
    // An atom no client ever made cannot be set on any window: then there is nothing to find.
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        x, xcb_intern_atom(x, 1, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

Reply<xcb_get_property_reply_t> property(xcb_connection_t* x, xcb_window_t window, xcb_atom_t name, xcb_atom_t type,
                                         std::uint32_t longs) {
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(x, xcb_get_property(x, 0, window, name, type, 0, longs), nullptr));
    // A property that isn't set comes back with type none, so this test covers absence as well as
    // a wrong type. The format must be 32 because values() reads the data as 32-bit units.
    if (!reply || reply->type != type || reply->format != 32) return nullptr;
    return reply;
}

// The span points into the reply, so the reply must outlive it. The length comes in bytes: 12
// bytes give 3 values.
std::span<const std::uint32_t> values(const xcb_get_property_reply_t& reply) {
    return {static_cast<const std::uint32_t*>(xcb_get_property_value(&reply)),
            static_cast<std::size_t>(xcb_get_property_value_length(&reply)) / sizeof(std::uint32_t)};
}

// The check window of an EWMH window manager names itself: one left behind by a manager that has
// ended is gone, or no longer carries the property.
bool live_manager_on(xcb_connection_t* x, xcb_window_t root, xcb_atom_t check) {
    const auto on_root = property(x, root, check, XCB_ATOM_WINDOW, 1);
    if (!on_root || values(*on_root).empty()) return false;
    const xcb_window_t manager = values(*on_root).front();
    const auto on_manager = property(x, manager, check, XCB_ATOM_WINDOW, 1);
    return on_manager && !values(*on_manager).empty() && values(*on_manager).front() == manager;
}

bool x_manager_keeps_full_screen(xcb_connection_t* x) {
    const xcb_atom_t check = existing_atom(x, "_NET_SUPPORTING_WM_CHECK");
    const xcb_atom_t supported = existing_atom(x, "_NET_SUPPORTED");
    const xcb_atom_t full_screen = existing_atom(x, "_NET_WM_STATE_FULLSCREEN");
    if (check == XCB_ATOM_NONE || supported == XCB_ATOM_NONE || full_screen == XCB_ATOM_NONE) return false;
    // One screen with a live manager that lists the atom is enough; a screen that fails a step is
    // passed over.
    for (auto roots = xcb_setup_roots_iterator(xcb_get_setup(x)); roots.rem > 0; xcb_screen_next(&roots)) {
        const xcb_window_t root = roots.data->root;
        if (!live_manager_on(x, root, check)) continue;
        const auto atoms = property(x, root, supported, XCB_ATOM_ATOM, 4096);
        if (!atoms) continue;
        for (const std::uint32_t atom : values(*atoms))
            if (atom == full_screen) return true;
    }
    return false;
}

void on_signal(int) {
    const char byte = 1;
    // Only async-signal-safe work here; the event loop does the rest.
    [[maybe_unused]] const auto written = ::write(signal_pipe[1], &byte, 1);
}

}  // namespace

std::optional<std::string> missing_display() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const std::string_view name = platform != nullptr ? platform : "";
    // Platforms that draw without a display server, or that Qt reports on its own.
    if (!name.empty() && !name.starts_with("xcb") && !name.starts_with("wayland")) return std::nullopt;
    if (is_set("DISPLAY") || is_set("WAYLAND_DISPLAY")) return std::nullopt;
    return std::string("there is no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)");
}

bool window_manager_keeps_full_screen() {
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return true;
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app == nullptr) return false;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) return false;
    return x_manager_keeps_full_screen(x11->connection());
}

void quit_on_termination_signals() {
    if (signal_pipe[0] >= 0 || QCoreApplication::instance() == nullptr) return;
    // Non-blocking matters at both ends: the handler can't hang on a full pipe, and the draining
    // loop ends once the pipe is empty.
    if (::pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, QCoreApplication::instance(), [] {
        char drained[16];
        // Empties the pipe, since the notifier would fire again for as long as a byte is left.
        while (::read(signal_pipe[0], drained, sizeof drained) > 0) {
        }
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // Installed last, when the pipe and notifier are in place; if the pipe can't be made, the
    // signals keep their earlier handling.
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) sigaction(number, &action, nullptr);
}

}  // namespace velto::platform
