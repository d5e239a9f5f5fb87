// The shared head of the queries that list Steam copies, and the reading of their rows.
#include "steam/game_rows.hpp"

#include "steam/web.hpp"

namespace velto::steam {

namespace {

// The aliases g, lt and s are there for the caller's WHERE and ORDER BY, and the closing line
// break lets that text follow directly. A game with two Steam launch targets gives two rows.
constexpr std::string_view HEAD =
    "SELECT g.id, lt.source_key FROM games g\n"
    "         JOIN launch_targets lt ON lt.game_id = g.id\n"
    "         JOIN sources s ON s.id = lt.source_id AND s.name = 'Steam'\n";

}  // namespace

storage::Result<std::vector<SteamGameRef>> steam_game_rows(storage::Connection& conn,
                                                           std::string_view where_and_order) {
    auto stmt = conn.prepare(std::string(HEAD) + std::string(where_and_order));
    if (!stmt) return std::unexpected(stmt.error());
    std::vector<SteamGameRef> games;
    for (;;) {
        auto row = stmt->step();
        if (!row) return std::unexpected(row.error());
        if (!*row) return games;
        std::int64_t game_id = 0;
        std::string key;
        if (auto read = storage::read_columns(*stmt, game_id, key); !read) return std::unexpected(read.error());
        // A key that does not parse is passed over without an error, so the list can be shorter
        // than the query's result.
        if (const auto app_id = parse_decimal_u32(key)) games.push_back({game_id, *app_id});
    }
}

}  // namespace velto::steam
