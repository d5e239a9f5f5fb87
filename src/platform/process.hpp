// Running a helper program of the system and capturing what it prints.
#pragma once

#include "platform/long_threads.hpp"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto::platform {

/// Runs `argv[0]` (looked up on PATH) with the rest of `argv` as its arguments, never through a
/// shell, with standard input and error on /dev/null; waits for it to end and returns its standard
/// output. The exit status is not looked at. Nothing when the program cannot be started.
std::optional<std::string> capture_program_output(const std::vector<std::string>& argv);

/// Starts `argv[0]` (looked up on PATH) with the rest of `argv` as its arguments, never through a
/// shell, and does not wait for it: a long thread collects its exit so no zombie is left, until
/// Velto closes.
/// Standard input is /dev/null; output and error are inherited. The error is the system's text
/// when the program cannot be started.
std::expected<void, std::string> start_detached(const std::vector<std::string>& argv);

/// Runs the program at `path` with its own path as argv[0] and then `arguments`, in `working_folder`
/// when that is not empty, with the standard handles inherited, and waits without a time-out until
/// it and every process it started have ended: a launcher that starts the real program and exits
/// is waited for until that program and its own children are gone, even those that left for a
/// session of their own. Returns the exit code of the program itself (128 + the signal's number
/// when a signal ended it), or nothing when `stop` was requested first: the program then runs on
/// unwatched. The error is the system's text when it cannot be started.
std::expected<std::optional<int>, std::string> run_program_tree(const std::filesystem::path& path,
                                                                const std::filesystem::path& working_folder,
                                                                const StopSignal& stop,
                                                                const std::vector<std::string>& arguments = {});

/// Whether the program at `path` is a Windows one (its name ends in ".exe", in any case), which
/// Linux starts through Wine.
bool is_windows_program(const std::filesystem::path& path);

/// The full path of the program `name` in the first folder of PATH that holds a regular file of
/// that name; nothing when PATH is unset or no folder has it.
std::optional<std::filesystem::path> find_on_path(std::string_view name);

}  // namespace velto::platform
