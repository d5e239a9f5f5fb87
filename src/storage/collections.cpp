// Listing, naming and creating the current profile's collections.
#include "storage/collections.hpp"

#include "storage/library.hpp"
#include "storage/text.hpp"

namespace velto::storage {

namespace {

// Reads and writes the collections table, with the current profile spliced into the SQL as an
// expression between two pieces of text rather than bound as a parameter. The placeholders in the
// pieces therefore number from 1 as if the profile were not there. Creating and renaming both go
// through unique_collection_name, which tests candidates with collection_name_taken, and both hand
// back the name that was stored, since it can differ from the one asked for.
std::string with_profile(std::string_view before, std::string_view after = {}) {
    std::string text(before);
    text += CURRENT_PROFILE_SQL;
    text += after;
    return text;
}

}  // namespace

Result<std::vector<Collection>> list_collections(Connection& conn) {
    static const std::string SQL =
        with_profile("SELECT id, name, rules FROM collections WHERE profile_id = ", " ORDER BY name COLLATE NOCASE, id");
    auto stmt = conn.prepare(SQL);
    if (!stmt) return std::unexpected(stmt.error());
    return collect_rows<Collection>(*stmt, [](const Statement& row) -> Result<Collection> {
        auto id = row.get<std::int64_t>(0);
        if (!id) return std::unexpected(id.error());
        auto name = row.get<std::string>(1);
        if (!name) return std::unexpected(name.error());
        auto rules = row.get<std::optional<std::string>>(2);
        if (!rules) return std::unexpected(rules.error());
        Collection c{*id, std::move(*name), std::nullopt};
        // A NULL in the rules column marks a plain collection and leaves the optional empty; only
        // a stored text is parsed.
        if (*rules) c.rules = parse_collection_rules(**rules);
        return c;
    });
}

Result<bool> collection_name_taken(Connection& conn, std::string_view name, std::optional<std::int64_t> except) {
    static const std::string SQL = with_profile("SELECT id FROM collections WHERE profile_id = ", " AND name = ?");
    auto holder = conn.query_value<std::int64_t>(SQL, name);
    if (!holder) return std::unexpected(holder.error());
    // An empty `except` differs from whichever id was found, so any holder is a clash. With
    // `except` 7, a name held by row 7 counts as free.
    return holder->has_value() && *holder != except;
}

Result<std::string> unique_collection_name(Connection& conn, std::string_view name, std::optional<std::int64_t> except) {
    return first_free_name(name, "New collection",
                           [&](const std::string& candidate) { return collection_name_taken(conn, candidate, except); });
}

Result<NewCollection> create_collection(Connection& conn, std::string_view name, const std::optional<Rules>& rules) {
    static const std::string SQL =
        with_profile("INSERT INTO collections (profile_id, name, rules) VALUES (", ", ?, ?)");
    auto unique = unique_collection_name(conn, name);
    if (!unique) return std::unexpected(unique.error());
    // Stays empty for a plain collection, which list_collections later recognises by the missing
    // rules text.
    std::optional<std::string> rules_text;
    if (rules) rules_text = write_collection_rules(*rules);
    if (auto added = conn.execute(SQL, *unique, rules_text); !added) return std::unexpected(added.error());
    // The row id belongs to the connection's latest insert, so it has to be read before anything
    // else is inserted on this connection.
    return NewCollection{conn.last_insert_rowid(), std::move(*unique)};
}

Result<std::string> rename_collection(Connection& conn, std::int64_t id, std::string_view name) {
    // Passing the collection's own id lets it keep its present name; without it, that name would
    // look taken and gain a number.
    auto unique = unique_collection_name(conn, name, id);
    if (!unique) return std::unexpected(unique.error());
    // An id that matches no row is a successful update of zero rows, so the name comes back in
    // that case too.
    if (auto renamed = conn.execute("UPDATE collections SET name = ? WHERE id = ?", *unique, id); !renamed) {
        return std::unexpected(renamed.error());
    }
    return unique;
}

Result<std::vector<std::int64_t>> collections_of_game(Connection& conn, std::int64_t game_id) {
    // The profile condition is needed besides the game id, since collections of other profiles may
    // hold the same game.
    static const std::string SQL =
        with_profile("SELECT c.id FROM collections c JOIN collection_games cg ON cg.collection_id = c.id"
                     " WHERE c.profile_id = ",
                     " AND cg.game_id = ?");
    auto stmt = conn.prepare(SQL);
    if (!stmt) return std::unexpected(stmt.error());
    if (auto bound = stmt->bind(1, game_id); !bound) return std::unexpected(bound.error());
    return collect_rows<std::int64_t>(*stmt, [](const Statement& row) { return row.get<std::int64_t>(0); });
}

}  // namespace velto::storage
