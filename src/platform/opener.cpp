// The desktop opener, started through an argument vector so a link is never read by a shell.
#include "platform/opener.hpp"

#include "platform/process.hpp"

#include <cstdlib>

namespace velto::platform {

std::string desktop_opener() {
    const char* configured = std::getenv("VELTO_OPENER");
    return configured && *configured ? configured : "xdg-open";
}

std::expected<void, std::string> open_with_desktop(std::string_view target) {
    return start_detached({desktop_opener(), std::string(target)});
}

}  // namespace velto::platform
