// Recording play time and watching play sessions.
#include "launch/sessions.hpp"

#include "logging/logging.hpp"
#include "storage/library.hpp"
#include "storage/play_sessions.hpp"

#include <pthread.h>

#include <system_error>
#include <thread>

namespace velto::launch {

namespace {
spdlog::logger& log() { return logging::target("velto::ui::sessions"); }
}  // namespace

std::uint32_t session_minutes(WatchClock::duration played) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(played).count();
    if (seconds < 0) return 0;
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(seconds) + 30) / 60);
}

std::int64_t unix_seconds_now() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    return std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count());
}

bool record_play_session_job(const std::filesystem::path& library_path, std::int64_t when, std::uint32_t minutes,
                             std::int64_t game_id) {
    auto conn = storage::open_library_db(library_path);
    storage::Status written = conn ? storage::record_play_session(*conn, game_id, when, minutes)
                                   : storage::Status(std::unexpected(conn.error()));
    if (!written) {
        log().warn("couldn't note that game {} was played: {}", game_id, written.error().message);
        return false;
    }
    return true;
}

std::expected<void, std::string> start_session_watch_thread(
    std::filesystem::path folder, std::move_only_function<void(std::optional<WatchClock::duration>)> done) {
    try {
        std::thread([folder = std::move(folder), done = std::move(done)]() mutable {
            // The system keeps 15 bytes of a thread's name.
            pthread_setname_np(pthread_self(), std::string("velto-watch-game").substr(0, 15).c_str());
            done(watch_game_session(folder, SESSION_WAIT_LIMIT, SESSION_POLL));
        }).detach();
    } catch (const std::system_error& e) {
        log().warn("couldn't watch the game: {}", e.what());
        return std::unexpected(std::string(e.what()));
    }
    return {};
}

}  // namespace velto::launch
