// Handing links, folders and web addresses to the desktop's opener, which starts whatever is
// registered for them.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace velto::platform {

/// The opener program: VELTO_OPENER when it is set and not empty, otherwise "xdg-open".
std::string desktop_opener();

/// Starts the opener with `target` as its only argument and returns at once; whether anything
/// handles the target is not observed. The error is the system's text when the opener cannot be
/// started.
std::expected<void, std::string> open_with_desktop(std::string_view target);

}  // namespace velto::platform
