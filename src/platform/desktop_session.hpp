// What the desktop session offers the window: whether a display can be reached, whether a window
// manager keeps a window full screen, and a clean end when the session asks the program to stop.
#pragma once

#include <optional>
#include <string>

namespace velto::platform {

/// Why no window can be shown, or none when one can: checked before the toolkit starts, which
/// would otherwise abort the process when it finds no display.
std::optional<std::string> missing_display();

/// Whether the display's window manager puts a window asking for the full-screen state over the
/// whole screen itself: a Wayland compositor, or an X window manager that says it supports the
/// full-screen state (a live _NET_SUPPORTING_WM_CHECK window and _NET_WM_STATE_FULLSCREEN in
/// _NET_SUPPORTED). False on an X display without one and on platforms without a display. Call on
/// the UI thread once the application object exists.
bool window_manager_keeps_full_screen();

/// Makes SIGTERM, SIGINT and SIGHUP end the event loop as closing the window does, so everything
/// queued is still written. Call once on the UI thread after the application object exists.
void quit_on_termination_signals();

}  // namespace velto::platform
