// Play sessions: turning a measured run into minutes, writing them to the library, and the
// thread that watches a game started through a launcher link.
#pragma once

#include "launch/session_watch.hpp"

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace velto::launch {

/// How long the watcher waits for a game to show up, and how often it looks.
inline constexpr std::chrono::seconds SESSION_WAIT_LIMIT{120};
inline constexpr std::chrono::seconds SESSION_POLL{2};

/// A run's minutes: whole seconds rounded to the nearest minute, half a minute rounding up.
std::uint32_t session_minutes(WatchClock::duration played);

/// The wall-clock time as whole seconds since 1970 (0 for a clock set before then).
std::int64_t unix_seconds_now();

/// Writes one play record to the library at `library_path`: `when` as the last-played time (it
/// never goes back) and `minutes` added to the play time. A failure is logged and false.
bool record_play_session_job(const std::filesystem::path& library_path, std::int64_t when, std::uint32_t minutes,
                             std::int64_t game_id);

/// Starts the thread "velto-watch-game", which watches the game in `folder` with the usual wait
/// limit and poll and hands the measured time to `done` on that thread. When the thread cannot
/// be made, the failure is logged, `done` is dropped and the error is returned.
std::expected<void, std::string> start_session_watch_thread(
    std::filesystem::path folder, std::move_only_function<void(std::optional<WatchClock::duration>)> done);

}  // namespace velto::launch
