// The blocking message box that tells a person why Velto could not start.
#pragma once

#include <string_view>

namespace velto::platform {

/// Shows a blocking error box with one OK button. Does nothing where no screen can show it (the
/// offscreen and minimal platforms, or no display at all); callers always write the error to
/// standard error too.
void show_fatal_message(std::string_view title, std::string_view text);

}  // namespace velto::platform
