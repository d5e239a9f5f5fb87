// How many achievements the person has unlocked in each played Steam game, read one game at a
// time and kept in the games table.
#pragma once

#include "steam/game_rows.hpp"
#include "steam/web.hpp"
#include "storage/db.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace velto::steam {

/// Steam said the profile is not public.
struct AchievementsNotPublic {
    friend bool operator==(const AchievementsNotPublic&, const AchievementsNotPublic&) = default;
};
/// (unlocked, total), or none when Steam lists no achievements for the game.
struct AchievementsRead {
    std::optional<std::pair<std::uint32_t, std::uint32_t>> counts;
    friend bool operator==(const AchievementsRead&, const AchievementsRead&) = default;
};
using AchievementsAnswer = std::variant<AchievementsNotPublic, AchievementsRead>;

/// The refresh stopped at a private profile.
struct AchievementsStoppedNotPublic {
    friend bool operator==(const AchievementsStoppedNotPublic&, const AchievementsStoppedNotPublic&) = default;
};
/// The refresh went through the list; `written` games got their counts.
struct AchievementsDone {
    std::size_t written = 0;
    friend bool operator==(const AchievementsDone&, const AchievementsDone&) = default;
};
using AchievementsRefresh = std::variant<AchievementsStoppedNotPublic, AchievementsDone>;

/// One game to ask about.
using AchievementsQueueEntry = SteamGameRef;

/// The entries of an achievements list that are objects whose "achieved" is 1.
std::uint32_t count_achieved(const Json& list);

/// One game's achievements. The answer's "not public" error counts before its status.
SteamResult<AchievementsAnswer> steam_achievements(HttpGet& http, std::string_view key, std::uint64_t steamid,
                                                   std::uint32_t app_id,
                                                   const SteamEndpoints& endpoints = steam_endpoints());

/// Played Steam games not read since they were last played, most recently played first.
storage::Result<std::vector<AchievementsQueueEntry>> games_needing_achievements(storage::Connection& conn);

/// Reads and stores the counts of every game that needs them, one after another, with a pause of
/// 250 ms after each written game and up to 120 s after a rate limit.
SteamResult<AchievementsRefresh> refresh_achievements(HttpGet& http, const std::filesystem::path& library,
                                                      std::string_view key, std::uint64_t steamid,
                                                      const Sleeper& sleep = sleep_for,
                                                      const SteamEndpoints& endpoints = steam_endpoints());

}  // namespace velto::steam
