// Handing launcher links, folders and web addresses to the desktop, and running a game's own
// program until it exits.
#pragma once

#include "platform/long_threads.hpp"

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace velto::launch {

using Clock = std::chrono::steady_clock;

/// How long a program ran, or the sentence that says why it did not.
using RunResult = std::expected<Clock::duration, std::string>;

/// Opens a launcher link with the desktop opener and returns at once. A "steam:" link needs Steam
/// to be installed. The error is a sentence for the details screen.
std::expected<void, std::string> open_store_link(std::string_view link);

/// What a play session lends the program it runs: the clock that times it, and the stop request
/// of a closing Velto.
struct RunControl {
    std::function<Clock::time_point()> now = Clock::now;
    const platform::StopSignal* stop = nullptr;
};

/// Runs the program at `path` with no arguments in the folder that holds it and waits, without a
/// time-out, until it and every process it started have ended (a Windows program runs through
/// Wine from PATH, and fails with a message when there is none), or until `control.stop` is raised:
/// then the time so far counts as played and the game runs on. Blocks: call it only on a session's
/// thread.
RunResult run_program_and_wait(const std::filesystem::path& path, const RunControl& control);

/// What a finished run counts as: a non-zero exit within its first 5 whole seconds means it
/// closed straight away; anything else is a played run of `elapsed`.
RunResult program_run_result(int exit_code, Clock::duration elapsed);

/// Shows a folder in the file manager and returns at once. The error is a sentence for people.
std::expected<void, std::string> open_folder(const std::filesystem::path& folder);

/// Opens a web address in the browser and returns at once; a failure is only logged.
void open_in_browser(std::string_view address);

}  // namespace velto::launch
