// Profile rows and the `profile` setting that names the current one.
#include "storage/profiles.hpp"

#include "storage/library.hpp"
#include "storage/text.hpp"

namespace velto::storage {

namespace {

// The column numbers follow the SELECT in `list_profiles`: id first, then name.
Result<Profile> read_profile_row(const Statement& stmt) {
    auto id = stmt.get<std::int64_t>(0);
    if (!id) return std::unexpected(id.error());
    auto name = stmt.get<std::string>(1);
    if (!name) return std::unexpected(name.error());
    return Profile{*id, std::move(*name)};
}

// Whether another profile than `except` holds exactly `name`.
Result<bool> profile_name_taken(Connection& conn, const std::string& name, std::optional<std::int64_t> except) {
    auto holder = conn.query_value<std::int64_t>("SELECT id FROM profiles WHERE name = ?", name);
    if (!holder) return std::unexpected(holder.error());
    // Both sides are optionals: with no `except`, a holder always differs from it and counts as a
    // clash. When profile 3 is renamed to the name it already has, holder and `except` are both 3
    // and the name is free.
    return holder->has_value() && *holder != except;
}

}  // namespace

Result<std::vector<Profile>> list_profiles(Connection& conn) {
    auto stmt = conn.prepare("SELECT id, name FROM profiles ORDER BY id");
    if (!stmt) return std::unexpected(stmt.error());
    return collect_rows<Profile>(*stmt, read_profile_row);
}

Result<std::int64_t> current_profile_id(Connection& conn) {
    // The same SQL expression picks the profile in the library query's conditions, so both agree
    // on whose data is shown.
    static const std::string sql = "SELECT " + std::string(CURRENT_PROFILE_SQL);
    auto id = conn.query_value<std::int64_t>(sql);
    if (!id) return std::unexpected(id.error());
    return id->value_or(1);
}

Status set_current_profile(Connection& conn, std::int64_t id) {
    // One row keyed `profile` holds the choice: the first call inserts it, later calls overwrite
    // its value. The id is stored as decimal text.
    auto written = conn.execute("INSERT INTO settings (key, value) VALUES ('profile', ?1)\n"
                                "ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                                std::to_string(id));
    if (!written) return std::unexpected(written.error());
    return {};
}

Result<std::string> unique_profile_name(Connection& conn, std::string_view name, std::optional<std::int64_t> except) {
    // With "Guest" held by profile 1 and "Guest 2" by profile 2, a new "Guest" becomes "Guest 3",
    // while renaming profile 2 to "Guest" gives "Guest 2" again.
    return first_free_name(name, "Player",
                           [&](const std::string& candidate) { return profile_name_taken(conn, candidate, except); });
}

Result<Profile> add_profile(Connection& conn, std::string_view name) {
    auto unique = unique_profile_name(conn, name);
    if (!unique) return std::unexpected(unique.error());
    if (auto added = conn.execute("INSERT INTO profiles (name) VALUES (?)", *unique); !added) {
        return std::unexpected(added.error());
    }
    // The row id is that of the connection's latest insert, so no other insert may come between
    // the two.
    return Profile{conn.last_insert_rowid(), std::move(*unique)};
}

Result<std::string> rename_profile(Connection& conn, std::int64_t id, std::string_view name) {
    auto unique = unique_profile_name(conn, name, id);
    if (!unique) return std::unexpected(unique.error());
    if (auto renamed = conn.execute("UPDATE profiles SET name = ? WHERE id = ?", *unique, id); !renamed) {
        return std::unexpected(renamed.error());
    }
    return unique;
}

Result<std::int64_t> first_profile_id(Connection& conn) {
    // min() over an empty table still yields one row, holding NULL, so having no profile shows up
    // as an empty value and not as a failed query.
    auto id = conn.query_value<std::int64_t>("SELECT min(id) FROM profiles");
    if (!id) return std::unexpected(id.error());
    if (!id->has_value()) return std::unexpected(DbError{SQLITE_NOTFOUND, "the library has no profile"});
    return **id;
}

Result<bool> remove_profile(Connection& conn, std::int64_t id) {
    // The count, the delete and the move of "current" share one write transaction, so two removals
    // at the same time can never take the library down to no profile at all.
    auto tx = Transaction::begin(conn);
    if (!tx) return std::unexpected(tx.error());
    auto count = conn.query_value<std::int64_t>("SELECT count(*) FROM profiles");
    if (!count) return std::unexpected(count.error());
    // Nothing has been written yet, so leaving without a commit loses nothing.
    if (count->value_or(0) <= 1) return false;

    auto current = current_profile_id(conn);
    if (!current) return std::unexpected(current.error());
    auto removed = conn.execute("DELETE FROM profiles WHERE id = ?", id);
    if (!removed) return std::unexpected(removed.error());
    if (id == *current) {
        // Looked up after the delete, or removing the lowest profile would choose that same
        // profile again. With profiles 1, 2 and 5 and 1 current, removing 1 makes 2 current;
        // removing 5 leaves the setting alone.
        auto first = first_profile_id(conn);
        if (!first) return std::unexpected(first.error());
        if (auto moved = set_current_profile(conn, *first); !moved) return std::unexpected(moved.error());
    }
    // An error return above skips this commit, so the delete and the new current profile take
    // effect together or not at all.
    if (auto committed = tx->commit(); !committed) return std::unexpected(committed.error());
    // False here means that no row had this id.
    return *removed > 0;
}

}  // namespace velto::storage
