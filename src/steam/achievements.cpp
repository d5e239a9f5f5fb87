// Achievement counts: one request per game, written row by row.
#include "steam/achievements.hpp"

#include "storage/library.hpp"
#include "storage/lower_case.hpp"

#include <fmt/format.h>

namespace velto::steam {

namespace {

using namespace std::chrono_literals;

// Follows the Steam games query head of steam_game_rows.
constexpr std::string_view QUEUE_WHERE =
    "         WHERE g.play_minutes > 0\n"
    "           AND (g.achievements_at IS NULL OR g.achievements_at < COALESCE(g.last_played, 0))\n"
    "         ORDER BY g.last_played DESC, g.id";

// Also used for a game without counts. The time is stamped either way, which keeps the game out of
// the queue until it is played again.
constexpr std::string_view WRITE_SQL =
    "UPDATE games SET achievements_unlocked = ?2, achievements_total = ?3,\n"
    "                achievements_at = strftime('%s', 'now')\n"
    "         WHERE id = ?1";

constexpr std::chrono::seconds DEFAULT_RATE_LIMIT_WAIT = 30s;
constexpr std::chrono::milliseconds PAUSE = 250ms;

// With exceptions turned off, a body that is not JSON comes back as a discarded value. Turning it
// into null lets steam_achievements go on and judge the answer by its status.
Json parse_or_null(const std::string& body) {
    Json value = Json::parse(body, nullptr, false);
    return value.is_discarded() ? Json() : value;
}

}  // namespace

std::uint32_t count_achieved(const Json& list) {
    std::uint32_t achieved = 0;
    for (const auto& entry : list) {
        // The type is checked first, so a malformed entry is passed over and not looked into.
        // Entries with "achieved" of 1, 0 and 1 give 2.
        if (entry.is_object() && json_integer(member(entry, "achieved")) == 1) ++achieved;
    }
    return achieved;
}

SteamResult<AchievementsAnswer> steam_achievements(HttpGet& http, std::string_view key, std::uint64_t steamid,
                                                   std::uint32_t app_id, const SteamEndpoints& endpoints) {
    auto answer = http.http_get(fmt::format("{}/ISteamUserStats/GetPlayerAchievements/v1/?key={}&steamid={}&appid={}",
                                            endpoints.web_api, url_encode(key), steamid, app_id));
    if (!answer) return std::unexpected(SteamWebError::network(answer.error()));
    const Json body = parse_or_null(answer->body);
    const Json& stats = member(body, "playerstats");
    const auto error = json_text(member(stats, "error")).value_or(std::string());
    // Tested before the status, since a 403 carrying this text would otherwise be reported as a
    // rejected key.
    if (storage::lower_case(error).find("not public") != std::string::npos) return AchievementsNotPublic{};

    switch (answer->status) {
        case 200: {
            const Json& list = member(stats, "achievements");
            // A missing or empty list is a valid answer without counts, not an error, so the
            // refresh records the game as read.
            if (!list.is_array() || list.empty()) return AchievementsRead{};
            // The total is the length of the whole list, including entries that count_achieved
            // passes over.
            return AchievementsRead{std::pair(count_achieved(list), static_cast<std::uint32_t>(list.size()))};
        }
        // Treated like an empty list, so the game is stamped and not asked about again on every
        // refresh.
        case 400: return AchievementsRead{};
        case 401:
        case 403: return std::unexpected(SteamWebError::key_rejected());
        case 429: return std::unexpected(SteamWebError::rate_limited(answer->retry_after));
        default: return std::unexpected(SteamWebError::unexpected(fmt::format("status {}", answer->status)));
    }
}

storage::Result<std::vector<AchievementsQueueEntry>> games_needing_achievements(storage::Connection& conn) {
    return steam_game_rows(conn, QUEUE_WHERE);
}

// Each game's counts are written right after its answer, so a refresh that ends early has already
// stored the games before that point. Games skipped after an error get no new time stamp, so a
// later refresh finds them in the queue again.
SteamResult<AchievementsRefresh> refresh_achievements(HttpGet& http, const std::filesystem::path& library,
                                                      std::string_view key, std::uint64_t steamid,
                                                      const Sleeper& sleep, const SteamEndpoints& endpoints) {
    auto conn = storage::open_library_db(library);
    if (!conn) return std::unexpected(SteamWebError::unexpected(conn.error().message));
    // The whole queue is read before the first write, so the updates cannot disturb the list being
    // walked.
    auto queue = games_needing_achievements(*conn);
    if (!queue) return std::unexpected(SteamWebError::unexpected(queue.error().message));

    std::size_t written = 0;
    for (const auto& entry : *queue) {
        auto answer = steam_achievements(http, key, steamid, entry.app_id, endpoints);
        if (!answer) {
            switch (answer.error().kind) {
                case SteamWebError::Kind::RateLimited:
                    // The wait is for the sake of the games that follow: this one is not tried
                    // again in the same run.
                    sleep(rate_limit_wait(answer.error(), DEFAULT_RATE_LIMIT_WAIT));
                    continue;
                case SteamWebError::Kind::Network:
                // One failed request does not end the run. The `continue` belongs to the loop, so
                // the pause is skipped as well.
                case SteamWebError::Kind::Unexpected: continue;
                // The remaining errors end the refresh, because every further request would use
                // the same key.
                default: return std::unexpected(answer.error());
            }
        }
        // The privacy of the profile is not particular to one game, so asking about the others is
        // pointless. This is returned as a result, not as an error.
        if (std::holds_alternative<AchievementsNotPublic>(*answer)) return AchievementsStoppedNotPublic{};
        const auto& counts = std::get<AchievementsRead>(*answer).counts;
        const auto unlocked = counts ? std::optional<std::int64_t>(counts->first) : std::nullopt;
        const auto total = counts ? std::optional<std::int64_t>(counts->second) : std::nullopt;
        // A failed write ends the run, unlike a failed request.
        if (auto done = conn->execute(WRITE_SQL, entry.game_id, unlocked, total); !done) {
            return std::unexpected(SteamWebError::unexpected(done.error().message));
        }
        // Spaces out the requests to Steam: 100 written games add at least 25 seconds.
        sleep(PAUSE);
        ++written;
    }
    return AchievementsDone{written};
}

}  // namespace velto::steam
