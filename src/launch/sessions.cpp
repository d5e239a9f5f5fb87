// Recording play time and following play sessions to their end.
#include "launch/sessions.hpp"

#include "logging/logging.hpp"
#include "storage/library.hpp"
#include "storage/play_sessions.hpp"

#include <algorithm>
#include <vector>

namespace velto::launch {

namespace {

// Follows each started game on its own thread and records the minutes played when it ends. Both
// watch() and run() wrap their way of measuring into a Measure; start() registers a session and
// launches the thread, and follow() measures, writes the record, marks the session ended and
// reports back. The session list and its flags are shared between those threads and the callers
// under lock_, while stop_ wakes whatever is still waiting. Closing forbids new sessions first,
// then raises the signal, then joins.
spdlog::logger& log() { return logging::target("velto::ui::sessions"); }

// A busy library has already been waited for through the busy time-out; between such tries the
// record rests a moment, and a closing Velto waits this much longer at the most.
constexpr auto RECORD_RETRY = std::chrono::seconds(1);
constexpr auto SHUTDOWN_WRITE_LIMIT = std::chrono::seconds(10);

bool busy(const storage::DbError& error) {
    // SQLite keeps the primary code in the low byte and details above it: SQLITE_BUSY_SNAPSHOT is
    // 517, and 517 & 0xff is 5, SQLITE_BUSY.
    const int primary = error.code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

storage::Status write_record(const std::filesystem::path& library_path, std::int64_t when, std::uint32_t minutes,
                             std::int64_t game_id) {
    // Each try opens the library anew, and a failure to open is returned like a failed write, so a
    // busy library is retried in either case.
    auto conn = storage::open_library_db(library_path);
    if (!conn) return std::unexpected(conn.error());
    return storage::record_play_session(*conn, game_id, when, minutes);
}

}  // namespace

std::uint32_t session_minutes(WatchClock::duration played) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(played).count();
    if (seconds < 0) return 0;
    // Rounds to the nearest minute after dropping fractions of a second: 29 s gives 0, 30 s gives
    // 1, 89 s gives 1 and 90 s gives 2.
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(seconds) + 30) / 60);
}

std::int64_t unix_seconds_now() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    return std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count());
}

bool record_play_session_job(const std::filesystem::path& library_path, std::int64_t when, std::uint32_t minutes,
                             std::int64_t game_id, const platform::StopSignal* stop) {
    // Without a signal of its own, the job listens to the one for the whole program.
    if (stop == nullptr) stop = &platform::program_closing();
    std::optional<std::chrono::steady_clock::time_point> give_up_at;
    bool told = false;
    for (;;) {
        storage::Status written = write_record(library_path, when, minutes, game_id);
        if (written) return true;
        if (busy(written.error())) {
            // The deadline is set once, at the first busy try after a stop request; until then a
            // busy library is retried without limit. The caller fixed the time of play beforehand,
            // so a long wait doesn't shift it.
            if (stop->requested() && !give_up_at) give_up_at = std::chrono::steady_clock::now() + SHUTDOWN_WRITE_LIMIT;
            if (!give_up_at || std::chrono::steady_clock::now() < *give_up_at) {
                if (!told) log().info("the library is busy; game {}'s play is written once it is free", game_id);
                told = true;
                // A stop raised during the pause starts the last few seconds of tries.
                stop->sleep_for(RECORD_RETRY);
                continue;
            }
        }
        // Reached at once for an error other than busy, and for busy only when the closing
        // deadline has passed.
        log().warn("couldn't note that game {} was played: {}", game_id, written.error().message);
        return false;
    }
}

PlaySessions::PlaySessions(SessionTiming timing, platform::LongThreads& threads)
    : timing_(std::move(timing)), threads_(threads) {}

// The session threads hold a pointer to this object, so they must be joined before its members are
// destroyed.
PlaySessions::~PlaySessions() { stop(); }

bool PlaySessions::running(std::int64_t game) const {
    std::lock_guard guard(lock_);
    // A watch that has not yet seen its game counts as running too, as does one that gave up,
    // until follow() marks it ended.
    return std::ranges::any_of(sessions_, [&](const Session& s) { return s.game == game && !s.ended; });
}

// Call with lock_ held. A session that gave up is excluded even before it ends, because its thread
// will no longer look for a new start.
bool PlaySessions::Session::waits_for(std::int64_t id) const { return game == id && !ended && !seen && !gave_up; }

bool PlaySessions::waiting(std::int64_t game) const {
    std::lock_guard guard(lock_);
    return std::ranges::any_of(sessions_, [&](const Session& s) { return s.waits_for(game); });
}

std::expected<void, std::string> PlaySessions::watch(std::int64_t game, std::filesystem::path folder,
                                                     std::filesystem::path library, Done done) {
    {
        // A watch that still waits takes the new start over, under the lock its give-up is decided in.
        std::lock_guard guard(lock_);
        const auto waiting = std::ranges::find_if(sessions_, [&](const Session& s) { return s.waits_for(game); });
        if (waiting != sessions_.end()) {
            // The waiting session keeps its own folder, library and callback; those passed with
            // this start are dropped, and one record covers both starts.
            waiting->started_again = timing_.now();
            return {};
        }
    }
    Measure measure = [this, folder = std::move(folder)](Session& session) -> LaunchResult {
        WatchSystem system = system_watch(timing_.now, stop_);
        system.seen = [this, &session] {
            std::lock_guard guard(lock_);
            session.seen = true;
        };
        system.started_again = [this, &session](WatchClock::time_point since) -> std::optional<WatchClock::time_point> {
            std::lock_guard guard(lock_);
            // Suppose the wait began at second 0 with a limit of 60 and the game was started again
            // at 40: expiry hands back 40, so the wait now runs to 100. A second expiry finds
            // nothing newer than 40 and gives up. Deciding and setting gave_up under one lock
            // means a new start either prolongs this watch or opens another, and is never lost
            // between them.
            if (session.started_again > since) return session.started_again;
            session.gave_up = true;
            return std::nullopt;
        };
        return watch_game_session(folder, timing_.wait_limit, timing_.poll, system);
    };
    return start(game, false, std::move(measure), std::move(library), std::move(done));
}

std::expected<void, std::string> PlaySessions::run(std::int64_t game, std::filesystem::path program, RunProgram runner,
                                                   std::filesystem::path library, Done done) {
    Measure measure = [this, program = std::move(program), runner](Session&) -> LaunchResult {
        // The runner gets the address of stop_, which stays valid because stop() joins the thread
        // before this object goes away.
        auto ran = runner(program, RunControl{.now = timing_.now, .stop = &stop_});
        if (!ran) return std::unexpected(std::move(ran.error()));
        return *ran;
    };
    // Marked as seen from the outset, so waiting() is false for it and a later watch() of the same
    // game doesn't merge into it.
    return start(game, true, std::move(measure), std::move(library), std::move(done));
}

std::expected<void, std::string> PlaySessions::start(std::int64_t game, bool seen, Measure measure,
                                                     std::filesystem::path library, Done done) {
    // The threads of sessions that ended are joined as the next one starts (they are done, or
    // about to be).
    std::vector<platform::LongThreads::Id> finished;
    {
        std::lock_guard guard(lock_);
        for (const Session& s : sessions_)
            if (s.ended) finished.push_back(s.thread);
        std::erase_if(sessions_, [](const Session& s) { return s.ended; });
    }
    // Joined outside the lock: a thread that has marked its session ended may still be in its
    // callback, and that callback may ask running() or waiting(), which take lock_.
    for (const auto id : finished) threads_.join(id);

    std::lock_guard guard(lock_);
    // Checked under the same lock in which stop() sets it, so no session can be added after stop()
    // has taken the list.
    if (stopped_) return std::unexpected(std::string("Velto is closing"));
    // The thread keeps a reference to this element, which a list leaves in place as others are
    // added or erased.
    Session& session = sessions_.emplace_back();
    session.game = game;
    session.seen = seen;
    // The lock is held across the start, so the new thread cannot mark its session ended before
    // the thread id is stored below. Otherwise a cleanup could read an id that was not yet set.
    auto started = threads_.start(
        "velto-watch-game",
        [this, &session, measure = std::move(measure), library = std::move(library), done = std::move(done)]() mutable {
            follow(session, measure, library, done);
        },
        [this] { stop_.request(); });
    if (!started) {
        sessions_.pop_back();
        log().warn("couldn't watch the game: {}", started.error());
        return std::unexpected(std::move(started.error()));
    }
    session.thread = *started;
    return {};
}

void PlaySessions::follow(Session& session, Measure& measure, const std::filesystem::path& library, Done& done) {
    const LaunchResult measured = measure(session);
    // Stays an empty optional when the game never showed up or its play could not be recorded,
    // which tells the callback apart from an error.
    SessionEnd end = std::optional<std::uint32_t>();
    if (!measured) {
        end = std::unexpected(measured.error());
    } else if (*measured) {
        // The time played and the moment it ended go in together, or not at all.
        const std::uint32_t minutes = session_minutes(**measured);
        if (record_play_session_job(library, unix_seconds_now(), minutes, session.game, &stop_)) end = minutes;
    }
    {
        std::lock_guard guard(lock_);
        // Set before the callback, so running() no longer counts this session there. From here on
        // another start may erase the session, so it must not be touched again.
        session.ended = true;
    }
    // Once closing has begun the callback is skipped, though the record above has still been
    // attempted.
    if (!stop_.requested()) done(std::move(end));
}

void PlaySessions::stop() {
    std::list<Session> all;
    {
        std::lock_guard guard(lock_);
        stopped_ = true;
        // Splicing moves the elements without copying them, so references held by the threads stay
        // valid. It also leaves the list empty, so a second call, as from the destructor, has
        // nothing to join.
        all.splice(all.end(), sessions_);
    }
    // Must come before the joins, which would otherwise last until the games end. The joins run
    // without lock_ because follow() needs it to finish.
    stop_.request();
    for (const Session& s : all) threads_.join(s.thread);
}

}  // namespace velto::launch
