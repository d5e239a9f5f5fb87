// Ten queries over the current profile's visible games, plus the wishlist count.
#include "storage/stats.hpp"

#include "storage/library.hpp"

namespace velto::storage {

namespace {

// Gathers the figures of the statistics screen by running ten fixed queries one after another on
// one connection. Nine of them grow from the shared FROM and WHERE text built here, which keeps a
// game without a profile_game row, since its missing `hidden` counts as 0. That text ends inside a
// WHERE clause, so a query adds conditions with AND, and stats_from_clause puts further joins in
// front of the LEFT JOIN. stats_sql builds the statements once, and library_stats runs them
// through stats_count, stats_grouped and a small reader for the achievement pair.
const std::string& stats_base_from() {
    static const std::string base = "games g LEFT JOIN profile_game pg ON pg.profile_id = " +
                                    std::string(CURRENT_PROFILE_SQL) +
                                    " AND pg.game_id = g.id WHERE COALESCE(pg.hidden, 0) = 0";
    return base;
}

// The statements in the order library_stats runs them; only fixed text goes into them.
struct StatsSql {
    std::string games, installed, played, play_minutes, most_played, platforms, stores, statuses, achievements;
};

// The lambda runs on the first call only. Initialization of a local static is thread-safe, so
// later calls just return the finished strings.
const StatsSql& stats_sql() {
    static const StatsSql sql = [] {
        const std::string& base = stats_base_from();
        // A join has to stand before the WHERE of the base text, so it cannot simply be appended.
        // Being an inner join, it leaves out a game whose platform_id matches no platform.
        const std::string platform_from =
            stats_from_clause(base, "games g JOIN platforms p ON p.id = g.platform_id LEFT JOIN");
        // This join gives one row per launch target, so a game with two targets in one store
        // appears twice. The stores query counts distinct g.id for that reason.
        const std::string store_from = stats_from_clause(
            base, "games g JOIN launch_targets lt ON lt.game_id = g.id JOIN sources s ON s.id = lt.source_id LEFT JOIN");
        // EXISTS counts a game once however many of its targets are installed. The COALESCE around
        // each sum is needed because sum over no rows is NULL, and an empty library has to read as
        // 0.
        return StatsSql{
            .games = "SELECT count(*) FROM " + base,
            .installed = "SELECT count(*) FROM " + base +
                         " AND EXISTS (SELECT 1 FROM launch_targets lt"
                         " WHERE lt.game_id = g.id AND lt.install_state = 'installed')",
            .played = "SELECT count(*) FROM " + base + " AND g.play_minutes > 0",
            .play_minutes = "SELECT COALESCE(sum(g.play_minutes), 0) FROM " + base,
            .most_played = "SELECT g.title, g.play_minutes FROM " + base +
                           " AND g.play_minutes > 0 ORDER BY g.play_minutes DESC, g.sort_title LIMIT 5",
            .platforms = "SELECT p.name, count(*) FROM " + platform_from +
                         " GROUP BY p.name ORDER BY count(*) DESC, p.name",
            .stores = "SELECT s.name, count(DISTINCT g.id) FROM " + store_from +
                      " GROUP BY s.name ORDER BY count(DISTINCT g.id) DESC, s.name",
            .statuses = "SELECT pg.status, count(*) FROM " + base +
                        " AND pg.status IS NOT NULL GROUP BY pg.status ORDER BY count(*) DESC",
            .achievements = "SELECT COALESCE(sum(g.achievements_unlocked), 0),"
                            " COALESCE(sum(g.achievements_total), 0) FROM " + base,
        };
    }();
    return sql;
}

// Reads the first row of `stmt`; a query without rows is an error here.
Status first_row(Statement& stmt) {
    auto row = stmt.step();
    if (!row) return std::unexpected(row.error());
    // An aggregate query without GROUP BY gives one row even over an empty library, so the counts
    // and sums above do not end here when there are no games.
    if (!*row) return std::unexpected(DbError{SQLITE_NOTFOUND, "the statistics query returned no row"});
    return {};
}

}  // namespace

// The marker's own LEFT JOIN is dropped with it, so `join` must end in "LEFT JOIN" for the
// profile_game part that follows to stay valid.
std::string stats_from_clause(std::string_view base, std::string_view join) {
    static constexpr std::string_view from = "games g LEFT JOIN";
    std::string out;
    std::size_t at = 0;
    // The search goes on behind each match in `base`, so inserted text is not searched again, even
    // though `join` may contain the marker. With the base above the match is at 0 and copying
    // resumes at 17, just before " profile_game".
    for (std::size_t found; (found = base.find(from, at)) != std::string_view::npos; at = found + from.size()) {
        out.append(base.substr(at, found - at));
        out.append(join);
    }
    // Copies what follows the last match, or the whole of `base` when nothing matched.
    out.append(base.substr(at));
    return out;
}

Result<std::int64_t> stats_count(Connection& conn, std::string_view sql) {
    auto stmt = conn.prepare(sql);
    if (!stmt) return std::unexpected(stmt.error());
    if (auto row = first_row(*stmt); !row) return std::unexpected(row.error());
    // The column is read while the statement stands on its first row; further rows are not
    // fetched.
    return stmt->get<std::int64_t>(0);
}

Result<std::vector<StatsRow>> stats_grouped(Connection& conn, std::string_view sql) {
    auto stmt = conn.prepare(sql);
    if (!stmt) return std::unexpected(stmt.error());
    // The reader goes by column position alone, so a grouped query must select its label first and
    // its number second.
    return collect_rows<StatsRow>(*stmt, [](const Statement& row) -> Result<StatsRow> {
        auto text = row.get<std::string>(0);
        if (!text) return std::unexpected(text.error());
        auto value = row.get<std::int64_t>(1);
        if (!value) return std::unexpected(value.error());
        return StatsRow{std::move(*text), *value};
    });
}

Result<LibraryStats> library_stats(Connection& conn) {
    const StatsSql& sql = stats_sql();
    LibraryStats stats;
    // Each figure in turn; the first failure is the answer.
    const auto count = [&](std::int64_t& field, const std::string& text) -> Status {
        // `field` refers into `stats` and is assigned only once the query has succeeded.
        auto value = stats_count(conn, text);
        if (!value) return std::unexpected(value.error());
        field = *value;
        return {};
    };
    const auto grouped = [&](std::vector<StatsRow>& field, const std::string& text) -> Status {
        auto rows = stats_grouped(conn, text);
        if (!rows) return std::unexpected(rows.error());
        field = std::move(*rows);
        return {};
    };
    // Both sums come from one row, so stats_count, which reads column 0 only, does not fit. The
    // two fields are set together after both reads have succeeded.
    const auto achievements = [&]() -> Status {
        auto stmt = conn.prepare(sql.achievements);
        if (!stmt) return std::unexpected(stmt.error());
        if (auto row = first_row(*stmt); !row) return row;
        auto unlocked = stmt->get<std::int64_t>(0);
        if (!unlocked) return std::unexpected(unlocked.error());
        auto total = stmt->get<std::int64_t>(1);
        if (!total) return std::unexpected(total.error());
        stats.achievements_unlocked = *unlocked;
        stats.achievements_total = *total;
        return {};
    };

    // `done` carries the first error down the chain: after a failure each later test is false and
    // its query does not run. The partly filled `stats` is then dropped and the error returned.
    Status done = count(stats.games, sql.games);
    if (done) done = count(stats.installed, sql.installed);
    if (done) done = count(stats.played, sql.played);
    if (done) done = count(stats.play_minutes, sql.play_minutes);
    if (done) done = grouped(stats.most_played, sql.most_played);
    if (done) done = grouped(stats.platforms, sql.platforms);
    if (done) done = grouped(stats.stores, sql.stores);
    if (done) done = grouped(stats.statuses, sql.statuses);
    if (done) done = achievements();
    if (done) done = count(stats.wishlist, "SELECT count(*) FROM wishlist");
    if (!done) return std::unexpected(done.error());
    return stats;
}

}  // namespace velto::storage
