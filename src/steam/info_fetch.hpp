// The game-info fetch: every Steam game without store information is asked about once, in
// chunks of 50, and its row filled where a person left it empty.
#pragma once

#include "steam/art_progress.hpp"
#include "steam/game_rows.hpp"
#include "steam/info.hpp"
#include "steam/store_items.hpp"
#include "storage/db.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velto::steam {

/// At most this many games go into one store request.
inline constexpr std::size_t INFO_CHUNK = 50;

/// One game waiting for its store information.
using InfoQueueEntry = SteamGameRef;

/// The Steam games whose `info_fetched_at` is NULL, once per Steam launch target, by sort title;
/// targets whose key is no app id are skipped.
storage::Result<std::vector<InfoQueueEntry>> games_missing_info(storage::Connection& conn);

/// Steam's id-to-name list at `address`: the array `list` under "response", each element's
/// unsigned `id` member with its trimmed `name`. None, after a logged warning, when the list could
/// not be had.
std::optional<NameMap> steam_id_names(HttpGet& http, const std::string& address, std::string_view list,
                                      std::string_view id, std::string_view name);

/// The full store items of the given apps, keyed by app id; an answer without items gives none.
SteamResult<StoreItems> steam_info_items(HttpGet& http, std::span<const std::uint32_t> app_ids,
                                         const SteamEndpoints& endpoints = steam_endpoints());

/// The year of the UTC calendar date of a Unix time.
std::int64_t utc_year(std::int64_t unix_seconds);

/// Writes what the store said of one game, inside the caller's transaction: empty columns are
/// filled, the review columns and the kind follow the store, and the screenshot addresses are stored
/// by ordinal (a changed address keeps the row's saved file; rows past a shorter list stay). Without
/// info only `info_fetched_at` is set. With `stamp` false `info_fetched_at` stays NULL, so the game is
/// asked again.
storage::Status write_game_info(storage::Connection& conn, std::int64_t game_id, const GameInfo* info,
                                bool stamp = true);

/// The whole fetch on the calling thread; failure is the text to show after "Download stopped: ".
std::expected<void, std::string> run_info_fetch(HttpGet& http, const std::filesystem::path& library,
                                                ArtProgress& progress, const Sleeper& sleep,
                                                const SteamEndpoints& endpoints = steam_endpoints());

}  // namespace velto::steam
