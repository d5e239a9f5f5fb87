// What the desktop session offers the window: whether a display can be reached, and a clean end
// when the session asks the program to stop.
#pragma once

#include <optional>
#include <string>

namespace velto::platform {

/// Why no window can be shown, or none when one can: checked before the toolkit starts, which
/// would otherwise abort the process when it finds no display.
std::optional<std::string> missing_display();

/// Makes SIGTERM, SIGINT and SIGHUP end the event loop as closing the window does, so everything
/// queued is still written. Call once on the UI thread after the application object exists.
void quit_on_termination_signals();

}  // namespace velto::platform
