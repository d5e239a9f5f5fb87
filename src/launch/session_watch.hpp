// The play-session watcher: how long a game started through a launcher link ran, told from the
// processes whose program lies in the game's folder.
#pragma once

#include "platform/long_threads.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace velto::launch {

using WatchClock = std::chrono::steady_clock;

/// What the watcher needs of the system; tests hand in their own.
struct WatchSystem {
    /// Reads the process list again and returns the program path of every process it could read.
    std::function<const std::vector<std::filesystem::path>&()> running_programs;
    std::function<WatchClock::time_point()> now;
    /// Waits for the duration; true when the watcher is asked to end early instead.
    std::function<bool(WatchClock::duration)> sleep;
    /// Told once, when the game is first seen. May be empty.
    std::function<void()> seen{};
    /// Asked when the game has not shown up more than the wait limit after `waiting_since`: the
    /// moment to count the wait from instead (the game was started again meanwhile), or nothing to
    /// give up. May be empty, which gives up.
    std::function<std::optional<WatchClock::time_point>(WatchClock::time_point waiting_since)> started_again{};
};

/// The real process list, the clock `now` (the monotonic clock unless a test hands in its own), and
/// a sleep that `stop` cuts short.
WatchSystem system_watch(std::function<WatchClock::time_point()> now, const platform::StopSignal& stop);

/// Whether `program` lies under `root`, compared component by component. Components match
/// exactly, except a leading drive letter ("C:") that matches in either case; "/" and "\" both
/// separate, and repeated or trailing separators make no difference. A root without components
/// matches nothing.
bool program_under_root(std::string_view root, std::string_view program);

/// The folders a game's programs may lie under: `folder`, and its canonical form when that can
/// be worked out and differs.
std::vector<std::filesystem::path> watch_roots(const std::filesystem::path& folder);

/// Looks at once for a process of the game in `folder`, then every `poll`, giving up when none
/// has shown up more than `wait_limit` after the start (or after the game was last started again,
/// as `system.started_again` tells). Once seen, it polls until two polls in a
/// row find none and returns the time from the first sighting; nothing when the game never showed
/// up. Blocks for the whole session; never fails. Asked to end early (by `system.sleep`), it returns
/// the time from the first sighting until then, or nothing when the game had not shown up yet.
std::optional<WatchClock::duration> watch_game_session(const std::filesystem::path& folder,
                                                       WatchClock::duration wait_limit, WatchClock::duration poll,
                                                       const WatchSystem& system);

}  // namespace velto::launch
