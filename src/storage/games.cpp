// Pages of game rows, recently played games, platform, store and tag lists, and game details.
#include "storage/games.hpp"

#include "storage/library.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_map>

namespace velto::storage {

namespace {

// One constant text for every page: unused id slots are bound to NULL, so the statement is
// prepared once per connection.
std::string page_sql() {
    // The ids are numbered ?1 to ?64 on purpose. The art kinds ?65 and ?66 come earlier in the
    // text, and SQLite gives a bare `?` the number after the largest one seen so far, so bare
    // marks here would begin at 67 and miss the indexes that load_game_rows binds.
    std::string placeholders;
    for (std::size_t i = 1; i <= PAGE; ++i) {
        if (i > 1) placeholders += ',';
        placeholders += fmt::format("?{}", i);
    }
    // The subqueries keep this at one row per game, where joining launch_targets or media_assets
    // would repeat a game that has several. The thumbnail falls back to kind ?66 both when the ?65
    // row is missing and when its thumb_path is NULL. The store name comes from the launch target
    // with the lowest id.
    return fmt::format(
        "SELECT g.id, g.title, p.name, g.release_year,\n"
        "                COALESCE((SELECT pg.favorite FROM profile_game pg\n"
        "                          WHERE pg.profile_id = {} AND pg.game_id = g.id), 0),\n"
        "                EXISTS (SELECT 1 FROM launch_targets lt\n"
        "                        WHERE lt.game_id = g.id AND lt.install_state = 'installed'),\n"
        "                COALESCE(\n"
        "                    (SELECT m.thumb_path FROM media_assets m\n"
        "                     WHERE m.game_id = g.id AND m.kind = ?65),\n"
        "                    (SELECT m.thumb_path FROM media_assets m\n"
        "                     WHERE m.game_id = g.id AND m.kind = ?66)),\n"
        "                g.developer, g.publisher,\n"
        "                (SELECT s.name FROM launch_targets lt JOIN sources s ON s.id = lt.source_id\n"
        "                 WHERE lt.game_id = g.id ORDER BY lt.id LIMIT 1),\n"
        "                g.play_minutes, g.last_played\n"
        "         FROM games g JOIN platforms p ON p.id = g.platform_id\n"
        "         WHERE g.id IN ({})",
        CURRENT_PROFILE_SQL, placeholders);
}

// Columns are matched by position, so this argument order has to follow the SELECT list in
// page_sql. A column added or moved there must be added or moved here too.
Result<GameRow> read_game_row(const Statement& row) {
    GameRow game;
    auto read = read_columns(row, game.id, game.title, game.platform, game.release_year, game.favorite, game.installed,
                             game.thumb, game.developer, game.publisher, game.store, game.play_minutes,
                             game.last_played);
    if (!read) return std::unexpected(read.error());
    return game;
}

// Reads by position from the launch target query in load_game_details; change the two together.
Result<LaunchTarget> read_launch_target(const Statement& row) {
    LaunchTarget target;
    auto read = read_columns(row, target.source, target.source_key, target.entitlement, target.install_state,
                             target.size_bytes, target.program, target.folder);
    if (!read) return std::unexpected(read.error());
    return target;
}

// The target is a plain string, not an optional, which fits because the screenshot query filters
// out NULL paths.
Result<std::string> read_text(const Statement& row) { return row.get<std::string>(0); }

Result<NamedId> read_named_id(const Statement& row) {
    NamedId named;
    auto read = read_columns(row, named.id, named.name);
    if (!read) return std::unexpected(read.error());
    return named;
}

}  // namespace

Result<std::vector<GameRow>> load_game_rows(Connection& conn, std::span<const std::int64_t> ids,
                                            std::uint8_t thumb_preference) {
    // The binding loop below stops at PAGE slots, so without this check a 65th id would be dropped
    // silently instead of reported.
    if (ids.size() > PAGE) return std::unexpected(DbError{SQLITE_MISUSE, "assertion failed: ids.len() <= PAGE"});
    static const std::string SQL = page_sql();
    auto stmt = conn.prepare(SQL);
    if (!stmt) return std::unexpected(stmt.error());
    // Every slot is bound on each call. With three ids, ?1 to ?3 hold them and ?4 to ?64 are NULL;
    // comparing an id with NULL is never true, so spare slots match no game. An empty `ids`
    // therefore gives an empty list, not an error.
    for (std::size_t i = 0; i < PAGE; ++i) {
        const int index = static_cast<int>(i) + 1;
        const Status bound = i < ids.size() ? stmt->bind(index, ids[i]) : stmt->bind(index, nullptr);
        if (!bound) return std::unexpected(bound.error());
    }
    // The preference only sets which kind is tried first: a game with just a cover still shows it
    // when banners are preferred.
    const bool banners_first = thumb_preference == 1;
    if (auto bound = stmt->bind(65, banners_first ? "banner" : "cover"); !bound) return std::unexpected(bound.error());
    if (auto bound = stmt->bind(66, banners_first ? "cover" : "banner"); !bound) return std::unexpected(bound.error());

    auto rows = collect_rows<GameRow>(*stmt, read_game_row);
    if (!rows) return rows;
    // SQL promises no order for IN, so the grid order is restored here. The search returns the
    // first match: for ids 7, 3, 7 the single row of game 7 gets position 0 and game 3 gets
    // position 1. The linear search is cheap because there are at most PAGE ids.
    auto position = [&](std::int64_t id) { return std::find(ids.begin(), ids.end(), id) - ids.begin(); };
    std::stable_sort(rows->begin(), rows->end(),
                     [&](const GameRow& a, const GameRow& b) { return position(a.id) < position(b.id); });
    return rows;
}

Result<std::vector<GameRow>> recently_played_games(Connection& conn, std::size_t count, std::uint8_t thumb_preference) {
    // A game with no profile_game row for this profile counts as visible through COALESCE. The
    // test `last_played > 0` drops NULL as well as 0, and the id settles ties so that equal times
    // keep a fixed order.
    static const std::string SQL = fmt::format(
        "SELECT g.id FROM games g\n"
        "                 LEFT JOIN profile_game pg ON pg.profile_id = {} AND pg.game_id = g.id\n"
        "                 WHERE COALESCE(pg.hidden, 0) = 0 AND g.last_played > 0\n"
        "                 ORDER BY g.last_played DESC, g.id DESC LIMIT ?",
        CURRENT_PROFILE_SQL);
    // Only the ids are chosen here; load_game_rows then fills in the rows and keeps this order.
    // The inner scope ends the first statement before the second one is prepared.
    std::vector<std::int64_t> ids;
    {
        auto stmt = conn.prepare(SQL);
        if (!stmt) return std::unexpected(stmt.error());
        // Capping at PAGE keeps the list within what load_game_rows accepts. It must happen before
        // the cast: a huge count could turn negative, and SQLite reads a negative LIMIT as no
        // limit.
        if (auto bound = stmt->bind(1, static_cast<std::int64_t>(std::min(count, PAGE))); !bound)
            return std::unexpected(bound.error());
        auto read = collect_rows<std::int64_t>(*stmt, [](const Statement& row) { return row.get<std::int64_t>(0); });
        if (!read) return std::unexpected(read.error());
        ids = std::move(*read);
    }
    return load_game_rows(conn, ids, thumb_preference);
}

Result<std::vector<NamedId>> list_platforms_or_sources(Connection& conn, NamedList which) {
    // A table name cannot be a bound parameter, hence two fixed texts. Both return the same two
    // columns, so read_named_id serves either.
    auto stmt = conn.prepare(which == NamedList::Platforms ? "SELECT id, name FROM platforms ORDER BY name"
                                                           : "SELECT id, name FROM sources ORDER BY name");
    if (!stmt) return std::unexpected(stmt.error());
    return collect_rows<NamedId>(*stmt, read_named_id);
}

Result<std::vector<std::string>> list_common_tags(Connection& conn, std::size_t limit) {
    // Tags are stored as one text per game, joined by a comma and a space, so they are split and
    // counted here instead of in SQL.
    auto stmt = conn.prepare("SELECT tags FROM games WHERE tags IS NOT NULL");
    if (!stmt) return std::unexpected(stmt.error());
    std::unordered_map<std::string, std::size_t> counts;
    for (;;) {
        auto row = stmt->step();
        if (!row) return std::unexpected(row.error());
        if (!*row) break;
        auto tags = stmt->get<std::string>(0);
        if (!tags) return std::unexpected(tags.error());
        const std::string_view text = *tags;
        // An empty piece (a trailing or doubled separator) names no tag, so it is not offered.
        for (std::size_t start = 0; start <= text.size();) {
            // The last piece has no separator after it, so the npos from find is clamped to the
            // text's size. For "RPG, Indie" (10 bytes) the pieces are 0 to 3 and 5 to 10; start
            // then becomes 12, past the size, and the loop ends.
            const std::size_t end = std::min(text.find(", ", start), text.size());
            if (end > start) ++counts[std::string(text.substr(start, end - start))];
            start = end + 2;
        }
    }
    // The map has no useful order, so its entries are copied out to be ranked. Comparing names on
    // equal counts makes the result the same on every run.
    std::vector<std::pair<std::string, std::size_t>> ranked(counts.begin(), counts.end());
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    std::vector<std::string> tags;
    for (std::size_t i = 0; i < std::min(limit, ranked.size()); ++i) tags.push_back(std::move(ranked[i].first));
    return tags;
}

Result<GameDetails> load_game_details(Connection& conn, std::int64_t game_id) {
    // The profile expression appears twice: in the join, and as the last column, which records in
    // `profile_id` whose fields were read. Without a profile_game row, favorite and hidden read as
    // 0 and the other personal fields as NULL.
    static const std::string SQL = fmt::format(
        "SELECT g.edition, g.description, g.summary, g.developer, g.publisher, g.series,\n"
        "                        g.release_date, g.tags, g.players, g.controller, g.runs_on, g.deck,\n"
        "                        g.review_label, g.review_percent, g.review_count, g.title,\n"
        "                        g.release_year, COALESCE(pg.favorite, 0), g.play_minutes, g.last_played,\n"
        "                        COALESCE(pg.hidden, 0), pg.status, pg.stars, pg.notes, pg.hours_to_beat,\n"
        "                        g.kind, g.achievements_unlocked, g.achievements_total, {0}\n"
        "                 FROM games g\n"
        "                 LEFT JOIN profile_game pg ON pg.profile_id = {0} AND pg.game_id = g.id\n"
        "                 WHERE g.id = ?",
        CURRENT_PROFILE_SQL);
    GameDetails d;
    {
        auto stmt = conn.prepare(SQL);
        if (!stmt) return std::unexpected(stmt.error());
        if (auto bound = stmt->bind(1, game_id); !bound) return std::unexpected(bound.error());
        auto row = stmt->step();
        if (!row) return std::unexpected(row.error());
        if (!*row) return std::unexpected(DbError{SQLITE_NOTFOUND, fmt::format("no game has the id {}", game_id)});
        // The two counts are separate columns but one field of the record, so they are read aside
        // and paired only when both are present: 12 and 50 give (12, 50), while a total alone
        // leaves `achievements` empty.
        std::optional<std::int64_t> unlocked;
        std::optional<std::int64_t> total;
        auto read = read_columns(*stmt, d.edition, d.description, d.summary, d.developer, d.publisher, d.series,
                                 d.release_date, d.tags, d.players, d.controller, d.runs_on, d.deck, d.review_label,
                                 d.review_percent, d.review_count, d.title, d.release_year, d.favorite,
                                 d.play_minutes, d.last_played, d.hidden, d.status, d.stars, d.notes,
                                 d.hours_to_beat, d.kind, unlocked, total, d.profile_id);
        if (!read) return std::unexpected(read.error());
        if (unlocked && total) d.achievements = std::pair(*unlocked, *total);
    }
    {
        // A game without launch targets gets an empty list. Ordering by id is what puts the oldest
        // target first.
        auto stmt = conn.prepare(
            "SELECT s.name, lt.source_key, lt.entitlement, lt.install_state, lt.size_bytes,\n"
            "                lt.program, lt.folder\n"
            "         FROM launch_targets lt JOIN sources s ON s.id = lt.source_id\n"
            "         WHERE lt.game_id = ? ORDER BY lt.id");
        if (!stmt) return std::unexpected(stmt.error());
        if (auto bound = stmt->bind(1, game_id); !bound) return std::unexpected(bound.error());
        auto targets = collect_rows<LaunchTarget>(*stmt, read_launch_target);
        if (!targets) return std::unexpected(targets.error());
        d.launch_targets = std::move(*targets);
    }
    {
        // A screenshot row can exist with a url but no path yet; such rows are skipped.
        auto stmt = conn.prepare("SELECT path FROM screenshots WHERE game_id = ? AND path IS NOT NULL ORDER BY ordinal");
        if (!stmt) return std::unexpected(stmt.error());
        if (auto bound = stmt->bind(1, game_id); !bound) return std::unexpected(bound.error());
        auto shots = collect_rows<std::string>(*stmt, read_text);
        if (!shots) return std::unexpected(shots.error());
        d.screenshots = std::move(*shots);
    }
    // Missing art leaves the field empty; only a database error makes the whole load fail.
    auto background = art_path_of_kind(conn, game_id, "background");
    if (!background) return std::unexpected(background.error());
    d.background = std::move(*background);
    auto logo = art_path_of_kind(conn, game_id, "logo");
    if (!logo) return std::unexpected(logo.error());
    d.logo = std::move(*logo);
    return d;
}

Result<std::optional<std::string>> art_path_of_kind(Connection& conn, std::int64_t game_id, std::string_view kind) {
    // There are two levels of optional: the outer one is empty when no row matches, the inner one
    // when the row's path is NULL. Both end up as "no art" for the caller.
    auto path = conn.query_value<std::optional<std::string>>(
        "SELECT path FROM media_assets WHERE game_id = ? AND kind = ?", game_id, kind);
    if (!path) return std::unexpected(path.error());
    if (!path->has_value()) return std::optional<std::string>();
    return std::move(**path);
}

}  // namespace velto::storage
