// The play-time record: one UPDATE whose bounds keep both facts from going backwards.
#include "storage/play_sessions.hpp"

namespace velto::storage {

Status record_play_session(Connection& conn, std::int64_t game_id, std::int64_t when, std::uint32_t minutes) {
    auto changed = conn.execute(
        "UPDATE games SET last_played = max(COALESCE(last_played, 0), ?1),\n"
        "                 play_minutes = CASE WHEN ?2 > 0 THEN COALESCE(play_minutes, 0) + ?2 ELSE play_minutes END\n"
        " WHERE id = ?3",
        when, static_cast<std::int64_t>(minutes), game_id);
    if (!changed) return std::unexpected(changed.error());
    return {};
}

}  // namespace velto::storage
