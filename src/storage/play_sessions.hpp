// Play time: when a game was last played and how many minutes it has been played.
#pragma once

#include "storage/db.hpp"

#include <cstdint>

namespace velto::storage {

/// Notes that game `game_id` was played at `when` (Unix seconds) for `minutes` more minutes.
/// `last_played` only moves forwards and minutes are only added (0 leaves `play_minutes` as it
/// is, empty included), so records may land in any order. A game that is gone changes nothing.
Status record_play_session(Connection& conn, std::int64_t game_id, std::int64_t when, std::uint32_t minutes);

}  // namespace velto::storage
