// The library's statistics as the current profile sees it: every game it has not hidden.
#pragma once

#include "storage/db.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velto::storage {

/// One row of a statistics list: a name (or title) and its number (games or minutes).
struct StatsRow {
    std::string text;
    std::int64_t value = 0;
    bool operator==(const StatsRow&) const = default;
};

struct LibraryStats {
    std::int64_t games = 0;         ///< visible games
    std::int64_t installed = 0;     ///< visible games with an installed store copy
    std::int64_t played = 0;        ///< visible games with play time
    std::int64_t play_minutes = 0;  ///< total over the visible games
    std::vector<StatsRow> most_played{};  ///< title and minutes, at most five, most first
    std::vector<StatsRow> platforms{};    ///< platform name and games, most first, then by name
    std::vector<StatsRow> stores{};       ///< store name and games with a copy there, most first, then by name
    std::vector<StatsRow> statuses{};     ///< stored status value and games, most first
    std::int64_t achievements_unlocked = 0;
    std::int64_t achievements_total = 0;
    std::int64_t wishlist = 0;      ///< the whole wishlist: it is the computer's, not a profile's
    bool operator==(const LibraryStats&) const = default;
};

/// Gathers every figure of the stats screen; the first database error ends it.
Result<LibraryStats> library_stats(Connection& conn);

/// The integer in column 0 of the first row of `sql`.
Result<std::int64_t> stats_count(Connection& conn, std::string_view sql);

/// Every row of `sql` as text (column 0) and integer (column 1), in the query's order.
Result<std::vector<StatsRow>> stats_grouped(Connection& conn, std::string_view sql);

/// `base` with every "games g LEFT JOIN" replaced by `join`.
std::string stats_from_clause(std::string_view base, std::string_view join);

}  // namespace velto::storage
