// Display detection from the environment, and termination signals turned into a normal quit.
#include "platform/desktop_session.hpp"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

namespace velto::platform {

namespace {

bool is_set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

int signal_pipe[2] = {-1, -1};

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

void quit_on_termination_signals() {
    if (signal_pipe[0] >= 0 || QCoreApplication::instance() == nullptr) return;
    if (::pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, QCoreApplication::instance(), [] {
        char drained[16];
        while (::read(signal_pipe[0], drained, sizeof drained) > 0) {
        }
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) sigaction(number, &action, nullptr);
}

}  // namespace velto::platform
