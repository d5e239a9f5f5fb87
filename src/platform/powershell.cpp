// PowerShell through the process helper.
#include "platform/powershell.hpp"

#include "platform/process.hpp"

namespace velto::platform {

std::optional<std::string> run_powershell(std::string_view command) {
    return capture_program_output({"powershell", "-NoProfile", "-Command", std::string(command)});
}

}  // namespace velto::platform
