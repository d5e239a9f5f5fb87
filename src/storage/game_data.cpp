// Writes of the current profile's per-game rows and of the editor's save.
#include "storage/game_data.hpp"

#include "storage/library.hpp"
#include "storage/lower_case.hpp"
#include "storage/text.hpp"

#include <algorithm>
#include <charconv>

namespace velto::storage {

namespace {

const std::string& ensure_row_sql() {
    static const std::string sql = "INSERT INTO profile_game (profile_id, game_id) SELECT " +
                                   std::string(CURRENT_PROFILE_SQL) +
                                   ", id FROM games WHERE id = ?1 ON CONFLICT DO NOTHING";
    return sql;
}

constexpr std::string_view UPDATE_GAME_SQL =
    "UPDATE games SET title = ?2, sort_title = ?3, release_year = ?4, developer = ?5,"
    " publisher = ?6, series = ?7, tags = ?8, description = ?9 WHERE id = ?1";

const std::string& update_personal_sql() {
    static const std::string sql =
        "UPDATE profile_game SET favorite = ?2, status = ?3, stars = ?4, notes = ?5, hours_to_beat = ?6"
        " WHERE profile_id = " + std::string(CURRENT_PROFILE_SQL) + " AND game_id = ?1";
    return sql;
}

std::string set_field_sql(std::string_view column) {
    return "UPDATE profile_game SET " + std::string(column) + " = ?2 WHERE profile_id = " +
           std::string(CURRENT_PROFILE_SQL) + " AND game_id = ?1";
}

// The statement and the value of each kind of change; the column name comes only from here.
struct ChangeWriter {
    Statement* update;

    static const std::string& sql(const ProfileGameChange& change) {
        static const std::string favorite = set_field_sql("favorite");
        static const std::string hidden = set_field_sql("hidden");
        static const std::string status = set_field_sql("status");
        if (std::holds_alternative<ProfileGameChange::Favorite>(change.field)) return favorite;
        if (std::holds_alternative<ProfileGameChange::Hidden>(change.field)) return hidden;
        return status;
    }
    Status operator()(const ProfileGameChange::Favorite& change) const { return update->bind(2, change.on); }
    Status operator()(const ProfileGameChange::Hidden& change) const { return update->bind(2, change.on); }
    Status operator()(const ProfileGameChange::Status& change) const { return update->bind(2, change.status); }
};

const std::string& non_game_ids_sql() {
    static const std::string sql = [] {
        std::string kinds;
        for (const std::string_view kind : NON_GAME_KINDS) {
            if (!kinds.empty()) kinds += ',';
            kinds += '\'';
            kinds += kind;
            kinds += '\'';
        }
        return "SELECT g.id FROM games g LEFT JOIN profile_game pg ON pg.profile_id = " +
               std::string(CURRENT_PROFILE_SQL) + " AND pg.game_id = g.id" +
               " WHERE COALESCE(pg.hidden, 0) = 0 AND g.kind IN (" + kinds + ")";
    }();
    return sql;
}

}  // namespace

Status ensure_profile_game_row(Connection& conn, std::int64_t game_id) {
    auto inserted = conn.execute(ensure_row_sql(), game_id);
    if (!inserted) return std::unexpected(inserted.error());
    return {};
}

Result<int> save_game_edits(Connection& conn, std::int64_t game_id, const GameEdits& edits) {
    // The first statement writes, so the deferred transaction takes the write lock at once.
    auto tx = Transaction::begin(conn);
    if (!tx) return std::unexpected(tx.error());

    const std::string title(trim_white_space(edits.title));
    auto changed = conn.execute(UPDATE_GAME_SQL, game_id, title, lower_case(title), edits.release_year,
                                edits.developer, edits.publisher, edits.series, edits.tags, edits.description);
    if (!changed) return std::unexpected(changed.error());

    if (*changed == 1) {
        if (auto row = ensure_profile_game_row(conn, game_id); !row) return std::unexpected(row.error());
        auto personal = conn.execute(update_personal_sql(), game_id, edits.favorite, edits.status, edits.stars,
                                     edits.notes, edits.hours_to_beat);
        if (!personal) return std::unexpected(personal.error());
    }
    if (auto committed = tx->commit(); !committed) return std::unexpected(committed.error());
    return *changed;
}

Result<std::int64_t> set_profile_game_flag(Connection& conn, const std::vector<std::int64_t>& game_ids,
                                           const ProfileGameChange& change) {
    auto tx = Transaction::begin(conn);
    if (!tx) return std::unexpected(tx.error());

    auto ensure = conn.prepare(ensure_row_sql());
    if (!ensure) return std::unexpected(ensure.error());
    auto update = conn.prepare(ChangeWriter::sql(change));
    if (!update) return std::unexpected(update.error());
    if (auto bound = std::visit(ChangeWriter{&*update}, change.field); !bound) return std::unexpected(bound.error());

    std::int64_t total = 0;
    for (const std::int64_t id : game_ids) {
        if (auto bound = ensure->bind(1, id); !bound) return std::unexpected(bound.error());
        if (auto bound = update->bind(1, id); !bound) return std::unexpected(bound.error());
        if (auto inserted = ensure->run(); !inserted) return std::unexpected(inserted.error());
        ensure->reset();
        auto changed = update->run();
        if (!changed) return std::unexpected(changed.error());
        update->reset();
        total += *changed;
    }
    if (auto committed = tx->commit(); !committed) return std::unexpected(committed.error());
    return total;
}

Result<std::vector<std::int64_t>> non_game_ids(Connection& conn) {
    auto stmt = conn.prepare(non_game_ids_sql());
    if (!stmt) return std::unexpected(stmt.error());
    return collect_rows<std::int64_t>(*stmt, [](const Statement& row) { return row.get<std::int64_t>(0); });
}

std::expected<std::optional<std::int64_t>, std::string> parse_release_year(std::string_view text) {
    const std::string_view trimmed = trim_white_space(text);
    if (trimmed.empty()) return std::nullopt;

    std::string_view digits = trimmed;
    const bool negative = digits.front() == '-';
    if (negative || digits.front() == '+') digits.remove_prefix(1);
    const bool all_digits =
        !digits.empty() && std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; });

    std::uint64_t magnitude = 0;
    bool read = false;
    if (all_digits) {
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
        read = error == std::errc() && end == digits.data() + digits.size();
    }
    // A negative number (even one that fits in 64 bits) is never a year, so only the magnitude matters.
    if (!read || negative || magnitude < 1950 || magnitude > 2100) {
        return std::unexpected("\"" + std::string(trimmed) + "\" isn't a year. Use four digits, like 1998, or leave it empty.");
    }
    return static_cast<std::int64_t>(magnitude);
}

}  // namespace velto::storage
