// Writes of the current profile's per-game rows and of the editor's save.
#include "storage/game_data.hpp"

#include "storage/library.hpp"
#include "storage/lower_case.hpp"
#include "storage/text.hpp"

#include <algorithm>
#include <charconv>

namespace velto::storage {

namespace {

// The string is built on the first call and lives as long as the program, so callers may keep the
// reference. Selecting from `games` makes an unknown id insert zero rows instead of a row that
// points at no game.
const std::string& ensure_row_sql() {
    static const std::string sql = "INSERT INTO profile_game (profile_id, game_id) SELECT " +
                                   std::string(CURRENT_PROFILE_SQL) +
                                   ", id FROM games WHERE id = ?1 ON CONFLICT DO NOTHING";
    return sql;
}

// Each column is written only when its flag is set; a game that exists counts as changed all the
// same, so the count tells whether it is there.
constexpr std::string_view UPDATE_GAME_SQL =
    "UPDATE games SET title = CASE WHEN ?10 THEN ?2 ELSE title END,"
    " sort_title = CASE WHEN ?10 THEN ?3 ELSE sort_title END,"
    " release_year = CASE WHEN ?11 THEN ?4 ELSE release_year END,"
    " developer = CASE WHEN ?12 THEN ?5 ELSE developer END,"
    " publisher = CASE WHEN ?13 THEN ?6 ELSE publisher END,"
    " series = CASE WHEN ?14 THEN ?7 ELSE series END,"
    " tags = CASE WHEN ?15 THEN ?8 ELSE tags END,"
    " description = CASE WHEN ?16 THEN ?9 ELSE description END"
    " WHERE id = ?1";

// ?2 is the person: the edits' profile, else the current one.
const std::string& person_sql() {
    // An absent `profile_id` is bound as NULL, which makes COALESCE fall through to the current
    // profile. Both statements built from this text must therefore keep the profile at ?2.
    static const std::string sql = "COALESCE(?2, " + std::string(CURRENT_PROFILE_SQL) + ")";
    return sql;
}

const std::string& ensure_person_row_sql() {
    // The join needs the profile to exist as well as the game, so an id whose profile was deleted
    // inserts nothing and raises no error.
    static const std::string sql = "INSERT INTO profile_game (profile_id, game_id) SELECT p.id, g.id"
                                   " FROM games g JOIN profiles p ON p.id = " + person_sql() +
                                   " WHERE g.id = ?1 ON CONFLICT DO NOTHING";
    return sql;
}

const std::string& update_personal_sql() {
    // Each value has its flag five numbers later: ?3 is guarded by ?8, ?4 by ?9, and so on to ?7
    // by ?12. This order must match the argument list in `save_game_edits`.
    static const std::string sql =
        "UPDATE profile_game SET favorite = CASE WHEN ?8 THEN ?3 ELSE favorite END,"
        " status = CASE WHEN ?9 THEN ?4 ELSE status END,"
        " stars = CASE WHEN ?10 THEN ?5 ELSE stars END,"
        " notes = CASE WHEN ?11 THEN ?6 ELSE notes END,"
        " hours_to_beat = CASE WHEN ?12 THEN ?7 ELSE hours_to_beat END"
        " WHERE profile_id = " + person_sql() + " AND game_id = ?1";
    return sql;
}

// A column name can't be a bound parameter, so it is joined into the text. The game stays at ?1,
// as in `ensure_row_sql`, and the new value goes to ?2.
std::string set_field_sql(std::string_view column) {
    return "UPDATE profile_game SET " + std::string(column) + " = ?2 WHERE profile_id = " +
           std::string(CURRENT_PROFILE_SQL) + " AND game_id = ?1";
}

// The statement and the value of each kind of change; the column name comes only from here.
struct ChangeWriter {
    Statement* update;

    // Picks the SQL before a statement exists; the call operators then bind the value to the
    // statement prepared from it. A new alternative in the variant needs its own test here, as
    // anything unmatched gets the status SQL.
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
    // An absent status binds NULL, which is how the stored one is cleared.
    Status operator()(const ProfileGameChange::Status& change) const { return update->bind(2, change.status); }
};

const std::string& non_game_ids_sql() {
    // Builds a quoted list such as 'demo','movie' from the constant array. The profile test sits
    // in the join condition, not in WHERE, so games without a row for this profile stay in the
    // result, and COALESCE counts them as not hidden.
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
    // The inserted count is dropped because zero can mean either that the row was there already or
    // that the game doesn't exist.
    auto inserted = conn.execute(ensure_row_sql(), game_id);
    if (!inserted) return std::unexpected(inserted.error());
    return {};
}

Result<int> save_game_edits(Connection& conn, std::int64_t game_id, const GameEdits& edits) {
    // The write lock is taken at the start: a title change fires the search index's trigger,
    // whose table reads the library before the first row is written, and a deferred transaction
    // that has read cannot wait for another writer (the library answers "database is locked" at
    // once instead).
    auto tx = Transaction::begin(conn);
    if (!tx) return std::unexpected(tx.error());

    const GameFields& f = edits.fields;
    const auto wants = [&](GameField field) { return f.test(bit(field)); };
    const std::string title(trim_white_space(edits.title));
    // The arguments fill ?1 to ?16 by position: id, eight values, then seven flags. If only the
    // year was edited, ?11 is 1 and the other flags are 0, so every other column is assigned its
    // own stored value. The sort title shares the title's flag, which keeps the two in step.
    auto changed = conn.execute(UPDATE_GAME_SQL, game_id, title, lower_case(title), edits.release_year,
                                edits.developer, edits.publisher, edits.series, edits.tags, edits.description,
                                wants(GameField::Title), wants(GameField::ReleaseYear), wants(GameField::Developer),
                                wants(GameField::Publisher), wants(GameField::Series), wants(GameField::Tags),
                                wants(GameField::Description));
    if (!changed) return std::unexpected(changed.error());

    // The personal part is skipped when the game wasn't found or no personal field was chosen, so
    // a purely shared edit creates no profile row.
    if (*changed == 1 && (f & PERSONAL_FIELDS).any()) {
        // The row has to come first, since the UPDATE after it can only alter an existing one.
        // Neither count is checked: a missing profile doesn't fail the save, and the shared fields
        // are still committed.
        auto row = conn.execute(ensure_person_row_sql(), game_id, edits.profile_id);
        if (!row) return std::unexpected(row.error());
        auto personal = conn.execute(update_personal_sql(), game_id, edits.profile_id, edits.favorite, edits.status,
                                     edits.stars, edits.notes, edits.hours_to_beat, wants(GameField::Favorite),
                                     wants(GameField::PlayStatus), wants(GameField::Stars), wants(GameField::Notes),
                                     wants(GameField::HoursToBeat));
        if (!personal) return std::unexpected(personal.error());
    }
    if (auto committed = tx->commit(); !committed) return std::unexpected(committed.error());
    return *changed;
}

Result<std::int64_t> set_profile_game_flag(Connection& conn, const std::vector<std::int64_t>& game_ids,
                                           const ProfileGameChange& change) {
    // Declared before the statements, so on an early return they are reset and given back to the
    // cache before the transaction rolls back.
    auto tx = Transaction::begin(conn);
    if (!tx) return std::unexpected(tx.error());

    auto ensure = conn.prepare(ensure_row_sql());
    if (!ensure) return std::unexpected(ensure.error());
    auto update = conn.prepare(ChangeWriter::sql(change));
    if (!update) return std::unexpected(update.error());
    // The value is the same for every game, so it is bound once to ?2. `reset` keeps bindings, and
    // the loop replaces only ?1.
    if (auto bound = std::visit(ChangeWriter{&*update}, change.field); !bound) return std::unexpected(bound.error());

    std::int64_t total = 0;
    for (const std::int64_t id : game_ids) {
        if (auto bound = ensure->bind(1, id); !bound) return std::unexpected(bound.error());
        if (auto bound = update->bind(1, id); !bound) return std::unexpected(bound.error());
        if (auto inserted = ensure->run(); !inserted) return std::unexpected(inserted.error());
        // SQLite refuses to bind to a statement that has been stepped and not reset, so both
        // statements are reset before the next id.
        ensure->reset();
        auto changed = update->run();
        if (!changed) return std::unexpected(changed.error());
        update->reset();
        // Only updates are counted, not inserted rows. SQLite counts a matched row even when its
        // value stays the same, so an existing game listed twice adds 2.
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
    // Success with no value inside, which callers must tell apart from the error result.
    if (trimmed.empty()) return std::nullopt;

    std::string_view digits = trimmed;
    const bool negative = digits.front() == '-';
    // At most one sign is removed, because `from_chars` takes none for an unsigned type. "+1998"
    // gives 1998, while "+" alone or "--5" fails the digit test below.
    if (negative || digits.front() == '+') digits.remove_prefix(1);
    const bool all_digits =
        !digits.empty() && std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; });

    std::uint64_t magnitude = 0;
    bool read = false;
    if (all_digits) {
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
        // A digit string too large for 64 bits sets `error`, so it is rejected like any other bad
        // input instead of wrapping into the valid range.
        read = error == std::errc() && end == digits.data() + digits.size();
    }
    // A negative number (even one that fits in 64 bits) is never a year, so only the magnitude matters.
    if (!read || negative || magnitude < 1950 || magnitude > 2100) {
        return std::unexpected("\"" + std::string(trimmed) + "\" isn't a year. Use four digits, like 1998, or leave it empty.");
    }
    return static_cast<std::int64_t>(magnitude);
}

}  // namespace velto::storage
