// PowerShell, for the Xbox app's package list: run only when a `powershell` program is on PATH.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velto::platform {

/// Runs `powershell -NoProfile -Command <command>` (an argument vector, never a shell) and returns
/// its standard output; none when no such program can be started. The exit status is not looked at.
std::optional<std::string> run_powershell(std::string_view command);

}  // namespace velto::platform
