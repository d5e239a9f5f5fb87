// The store import writer.
#include "stores/import_writer.hpp"

#include "storage/named_rows.hpp"
#include "storage/text.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velto::stores {

namespace {

using storage::Connection;
using storage::Result;

// Merges a list of store copies into the games and launch_targets tables within one transaction
// and reports what changed. write_store_import prepares the "PC" row, opens the transaction and
// hands each entry to one Writer, which updates the copy if its source and key are known and
// otherwise attaches it to a matching or new game. Later entries see the rows written by earlier
// ones, so list order matters: of two new copies with the same sort title, the first may create
// the game and the second then joins it. The first error ends the run before the commit.
constexpr const char* FIND_TARGET = "SELECT id, game_id FROM launch_targets WHERE source_id = ? AND source_key = ?";
// Several games can share a sort title; taking the lowest id makes the choice repeatable.
constexpr const char* FIND_GAME = "SELECT id FROM games WHERE sort_title = ? AND platform_id = ? ORDER BY id LIMIT 1";
// A media row without a path doesn't count as art, so such a game is still offered a cover.
constexpr const char* HAS_ART =
    "SELECT EXISTS (SELECT 1 FROM media_assets WHERE game_id = ? AND path IS NOT NULL)";
constexpr const char* INSERT_GAME = "INSERT INTO games (title, sort_title, platform_id) VALUES (?, ?, ?)";
// Null parameters and a false ?1 leave the stored value alone, so an entry can add facts but not
// erase them. A copy stored as owned and later found on disk stays 'owned' and gains its state,
// program and folder. The numbers follow the argument order in Writer::write.
constexpr const char* UPDATE_TARGET =
    "UPDATE launch_targets\n"
    "                 SET entitlement = CASE WHEN ?1 THEN 'owned' ELSE entitlement END,\n"
    "                     install_state = COALESCE(?2, install_state),\n"
    "                     program = COALESCE(?3, program),\n"
    "                     folder = COALESCE(?4, folder)\n"
    "                 WHERE id = ?5";
constexpr const char* INSERT_TARGET =
    "INSERT INTO launch_targets\n"
    "                 (game_id, source_id, source_key, entitlement, install_state, program, folder)\n"
    "             VALUES (?, ?, ?, ?, ?, ?, ?)";

// None means the store couldn't tell: an update then keeps the old state, while an insert writes
// "unknown".
std::optional<std::string_view> install_text(const std::optional<bool>& installed) {
    if (!installed) return std::nullopt;
    return *installed ? "installed" : "not_installed";
}

struct FoundTarget {
    std::int64_t id;
    std::int64_t game_id;
};

// Tells three outcomes apart: an error, an empty optional when no such copy is stored, and the row
// found.
Result<std::optional<FoundTarget>> find_target(Connection& conn, std::int64_t source_id, const std::string& key) {
    auto stmt = conn.prepare(FIND_TARGET);
    if (!stmt) return std::unexpected(stmt.error());
    if (auto bound = stmt->bind_all(source_id, key); !bound) return std::unexpected(bound.error());
    auto row = stmt->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return std::optional<FoundTarget>();
    FoundTarget found{};
    if (auto read = storage::read_columns(*stmt, found.id, found.game_id); !read) return std::unexpected(read.error());
    return std::optional<FoundTarget>(found);
}

class Writer {
public:
    Writer(Connection& conn, std::int64_t pc_id) : conn_(conn), pc_id_(pc_id) {}

    storage::Status write(const StoreGame& entry, StoreImportResult& result) {
        auto source_id = source_id_of(entry.source);
        if (!source_id) return std::unexpected(source_id.error());
        const auto state = install_text(entry.installed);
        auto existing = find_target(conn_, *source_id, entry.source_key);
        if (!existing) return std::unexpected(existing.error());
        if (*existing) {
            auto updated = conn_.execute(UPDATE_TARGET, entry.owned, state, entry.program, entry.folder, (*existing)->id);
            if (!updated) return std::unexpected(updated.error());
            ++result.updated;
            // A known copy ends here, so its cover address isn't offered again.
            return {};
        }

        const std::string sort = storage::sort_title(entry.title);
        auto game = conn_.query_value<std::int64_t>(FIND_GAME, sort, pc_id_);
        if (!game) return std::unexpected(game.error());
        std::int64_t game_id = 0;
        // The outer result was checked above; this asks whether a row came back, and the double
        // star below reads its id.
        if (*game) {
            game_id = **game;
            ++result.joined;
        } else {
            auto inserted = conn_.execute(INSERT_GAME, entry.title, sort, pc_id_);
            if (!inserted) return std::unexpected(inserted.error());
            // Must be read before the next insert on this connection, which would replace it.
            game_id = conn_.last_insert_rowid();
            ++result.new_games;
        }
        auto target = conn_.execute(INSERT_TARGET, game_id, *source_id, entry.source_key,
                                    entry.owned ? "owned" : "unknown", state.value_or("unknown"), entry.program,
                                    entry.folder);
        if (!target) return std::unexpected(target.error());

        if (entry.cover_url) {
            auto has_art = conn_.query_value<bool>(HAS_ART, game_id);
            if (!has_art) return std::unexpected(has_art.error());
            // Covers are collected here, not stored. A game can be listed twice when two new
            // copies of it both bring one.
            if (!has_art->value_or(false)) result.covers.emplace_back(game_id, *entry.cover_url);
        }
        return {};
    }

private:
    // A list names one or two stores; their rows are looked up once each.
    Result<std::int64_t> source_id_of(const std::string& source) {
        if (const auto it = sources_.find(source); it != sources_.end()) return it->second;
        auto id = storage::ensure_named_row(conn_, storage::NamedList::Sources, source);
        // A failed lookup isn't remembered. New source rows belong to the open transaction, so
        // these ids, and the Writer, must not outlive a rollback.
        if (id) sources_.emplace(source, *id);
        return id;
    }

    Connection& conn_;
    std::int64_t pc_id_;
    std::unordered_map<std::string, std::int64_t> sources_;
};

}  // namespace

Result<StoreImportResult> write_store_import(Connection& conn, const std::vector<StoreGame>& entries) {
    // Done before the transaction begins, which is why this row can remain after a failed import.
    auto pc_id = storage::ensure_named_row(conn, storage::NamedList::Platforms, "PC");
    if (!pc_id) return std::unexpected(pc_id.error());
    // Immediate: the lookups decide the writes, and two imports may run side by side.
    auto tx = storage::Transaction::begin(conn);
    if (!tx) return std::unexpected(tx.error());
    Writer writer(conn, *pc_id);
    StoreImportResult result;
    for (const StoreGame& entry : entries) {
        if (auto written = writer.write(entry, result); !written) return std::unexpected(written.error());
    }
    if (auto done = tx->commit(); !done) return std::unexpected(done.error());
    return result;
}

}  // namespace velto::stores
