// Running a helper program of the system and capturing what it prints.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace velto::platform {

/// Runs `argv[0]` (looked up on PATH) with the rest of `argv` as its arguments, never through a
/// shell, with standard input and error on /dev/null; waits for it to end and returns its standard
/// output. The exit status is not looked at. Nothing when the program cannot be started.
std::optional<std::string> capture_program_output(const std::vector<std::string>& argv);

}  // namespace velto::platform
