// Platforms and stores by name.
#include "storage/named_rows.hpp"

#include <string>

namespace velto::storage {

Result<std::int64_t> ensure_named_row(Connection& conn, NamedList table, std::string_view name) {
    const std::string table_name = table == NamedList::Platforms ? "platforms" : "sources";
    // An insert that is ignored leaves the connection's last insert id at some earlier row, so the
    // id is read back by name in both cases.
    if (auto inserted = conn.execute("INSERT OR IGNORE INTO " + table_name + " (name) VALUES (?)", name); !inserted) {
        return std::unexpected(inserted.error());
    }
    auto id = conn.query_value<std::int64_t>("SELECT id FROM " + table_name + " WHERE name = ?", name);
    if (!id) return std::unexpected(id.error());
    // Reached when the insert was ignored yet no row has the name.
    if (!*id) return std::unexpected(DbError{SQLITE_NOTFOUND, "the " + table_name + " row " + std::string(name) + " is missing"});
    return **id;
}

}  // namespace velto::storage
