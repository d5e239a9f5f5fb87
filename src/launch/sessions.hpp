// Play sessions: turning a measured run into minutes, writing them to the library, and the
// threads that follow a started game until it ends, or until Velto closes.
#pragma once

#include "launch/links.hpp"
#include "launch/session_watch.hpp"
#include "platform/long_threads.hpp"

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <list>
#include <mutex>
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
/// never goes back) and `minutes` added to the play time, in one statement. While another
/// connection holds the library's write lock past the busy time-out, it tries again until the
/// record is written; once `stop` (Velto's own stop signal when none is given) is requested, for a
/// few seconds more at the most. Any other failure is logged and false.
bool record_play_session_job(const std::filesystem::path& library_path, std::int64_t when, std::uint32_t minutes,
                             std::int64_t game_id, const platform::StopSignal* stop = nullptr);

/// A game's own program, run through this function on the session's thread until it has ended.
using RunProgram = RunResult (*)(const std::filesystem::path& program, const RunControl& control);

/// What following a start measured: a message, or the time played (none when the watcher never saw
/// the game).
using LaunchResult = std::expected<std::optional<Clock::duration>, std::string>;

/// How a play session ended, as the window hears of it: the sentence that says why the game did
/// not run, or the minutes now written to the library (none when the game never showed up, or when
/// its time could not be written).
using SessionEnd = std::expected<std::optional<std::uint32_t>, std::string>;

/// The watcher's wait limit and poll, and the clock sessions are timed with.
struct SessionTiming {
    WatchClock::duration wait_limit = SESSION_WAIT_LIMIT;
    WatchClock::duration poll = SESSION_POLL;
    std::function<WatchClock::time_point()> now = WatchClock::now;
};

/// The play sessions running now, one long thread "velto-watch-game" each: a game started through
/// its launcher's link is watched in the process list, a game's own program is waited for. At its
/// end a session writes its minutes itself and then hands the outcome on. Closing Velto stops them
/// all, with the program's other long threads or through `stop`: each writes the time played up to
/// that moment and its thread is joined.
class PlaySessions {
public:
    using Done = std::move_only_function<void(SessionEnd)>;

    explicit PlaySessions(SessionTiming timing = {}, platform::LongThreads& threads = platform::long_threads());
    ~PlaySessions();
    PlaySessions(const PlaySessions&) = delete;
    PlaySessions& operator=(const PlaySessions&) = delete;

    /// Whether a session of `game` is running (or waiting for the game to show up).
    bool running(std::int64_t game) const;
    /// Whether a session of `game` watches for it and has not seen it yet.
    bool waiting(std::int64_t game) const;

    /// Watches the game in `folder` with the wait limit and poll; `done` gets the outcome on that
    /// thread. While a watch of the game still waits for it to show up, that watch waits on,
    /// counting its wait limit from now, and `done` is dropped: the game's time is counted once.
    /// When the thread cannot be made, the failure is logged and returned, and `done` is dropped.
    std::expected<void, std::string> watch(std::int64_t game, std::filesystem::path folder,
                                           std::filesystem::path library, Done done);
    /// Runs `program` through `runner` until it has ended; otherwise as `watch`.
    std::expected<void, std::string> run(std::int64_t game, std::filesystem::path program, RunProgram runner,
                                         std::filesystem::path library, Done done);

    /// Ends every session now: each records the time played so far and its thread is joined; no
    /// `done` is called any more. Later starts are refused.
    void stop();

private:
    struct Session {
        std::int64_t game = 0;
        bool ended = false;
        bool seen = false;     ///< the game is running (a watch has seen it; a program from the start)
        bool gave_up = false;  ///< a watch that never saw the game
        WatchClock::time_point started_again{};  ///< the latest start that a waiting watch took over
        platform::LongThreads::Id thread = 0;

        /// A watch of game `id` that has not seen it yet and still waits.
        bool waits_for(std::int64_t id) const;
    };
    using Measure = std::move_only_function<LaunchResult(Session&)>;

    std::expected<void, std::string> start(std::int64_t game, bool seen, Measure measure, std::filesystem::path library,
                                           Done done);
    void follow(Session& session, Measure& measure, const std::filesystem::path& library, Done& done);

    SessionTiming timing_;
    platform::LongThreads& threads_;
    platform::StopSignal stop_;
    mutable std::mutex lock_;
    std::list<Session> sessions_;
    bool stopped_ = false;
};

}  // namespace velto::launch
