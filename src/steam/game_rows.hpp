// The Steam copies of the library's games that a Steam query lists, by game id and app id.
#pragma once

#include "storage/db.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace velto::steam {

/// One Steam copy: the game's id and the app id of its launch target.
struct SteamGameRef {
    std::int64_t game_id = 0;
    std::uint32_t app_id = 0;
    friend bool operator==(const SteamGameRef&, const SteamGameRef&) = default;
};

/// Lists every (game id, source key) of a Steam launch target, narrowed and ordered by
/// `where_and_order` (a fixed WHERE and ORDER BY text, no parameters), and keeps, in query order,
/// the rows whose key is an app id in decimal. A value of another type fails the whole read.
storage::Result<std::vector<SteamGameRef>> steam_game_rows(storage::Connection& conn,
                                                           std::string_view where_and_order);

}  // namespace velto::steam
