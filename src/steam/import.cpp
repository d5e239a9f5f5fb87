// The Steam library writer: the import list, the chunked merge into the library, and the
// install-state refresh from a fresh scan.
#include "steam/import.hpp"

#include "storage/named_rows.hpp"
#include "storage/settings.hpp"
#include "storage/text.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace velto::steam {

namespace {

using storage::Connection;
using storage::DbError;
using storage::Result;
using storage::Transaction;

// Scanned apps that are Steam's own tools rather than games.
constexpr std::array<std::string_view, 5> TOOL_PREFIXES = {
    "Steamworks Common Redistributables", "Steam Linux Runtime", "Proton", "Steam VR", "SteamVR",
};

// The source and its key together identify a copy; whether this finds a row decides between insert
// and update.
constexpr const char* FIND_TARGET = "SELECT id FROM launch_targets WHERE source_id = ? AND source_key = ?";
// NULLIF stores a play time of 0 as NULL, so a new game without play time has no value rather than
// a zero.
constexpr const char* INSERT_GAME =
    "INSERT INTO games (title, sort_title, platform_id, play_minutes, last_played)\n"
    "                     VALUES (?, ?, ?, NULLIF(?, 0), ?)";
constexpr const char* INSERT_TARGET =
    "INSERT INTO launch_targets (game_id, source_id, source_key, entitlement, install_state)\n"
    "                     VALUES (?, ?, ?, ?, ?)";
// Ownership is only ever raised: an entry that is not owned leaves the stored entitlement alone. A
// NULL state likewise keeps the stored one.
constexpr const char* UPDATE_TARGET =
    "UPDATE launch_targets\n"
    "                     SET entitlement = CASE WHEN ?1 THEN 'owned' ELSE entitlement END,\n"
    "                         install_state = COALESCE(?2, install_state)\n"
    "                     WHERE id = ?3";
// Play time and last played only ever grow; NULL counts as 0 on both sides.
constexpr const char* UPDATE_PLAY =
    "UPDATE games\n"
    "                         SET play_minutes = max(COALESCE(play_minutes, 0), ?1),\n"
    "                             last_played = max(COALESCE(last_played, 0), COALESCE(?2, 0))\n"
    "                         WHERE id = (SELECT game_id FROM launch_targets WHERE id = ?3)";
// The refresh reads these columns by position, 0 to 3, so a change of their order has to be made
// there too.
constexpr const char* STEAM_TARGETS =
    "SELECT lt.id, lt.source_key, lt.install_state, lt.size_bytes FROM launch_targets lt\n"
    "             JOIN sources s ON s.id = lt.source_id WHERE s.name = 'Steam'";
constexpr const char* SET_INSTALL_STATE = "UPDATE launch_targets SET install_state = ?, size_bytes = ? WHERE id = ?";

// Compares the start of the name, with case, so "Proton 9.0" is caught by "Proton".
bool is_tool_name(std::string_view name) {
    return std::ranges::any_of(TOOL_PREFIXES, [&](std::string_view prefix) { return name.starts_with(prefix); });
}

// No text means the scan said nothing about the app. An insert then writes "unknown", and an
// update passes NULL and keeps the stored state.
std::optional<std::string_view> install_text(SteamInstall install) {
    switch (install) {
    case SteamInstall::Installed: return "installed";
    case SteamInstall::NotInstalled: return "not_installed";
    case SteamInstall::NotScanned: break;
    }
    return std::nullopt;
}

SteamInstall install_of(bool installed) { return installed ? SteamInstall::Installed : SteamInstall::NotInstalled; }

Result<std::optional<std::int64_t>> find_target(Connection& conn, std::int64_t source_id, const std::string& key) {
    return conn.query_value<std::int64_t>(FIND_TARGET, source_id, key);
}

// Both rows are looked up once per import, before the first chunk, and shared by every entry.
struct WriteIds {
    std::int64_t platform_id;
    std::int64_t source_id;
};

// Writes one entry; the new game's id when it made one.
Result<std::optional<std::int64_t>> write_entry(Connection& conn, const WriteIds& ids, const SteamImportEntry& entry) {
    // Keys are stored as plain decimal text, so app 10 is found under "10".
    const std::string key = std::to_string(entry.app_id);
    auto existing = find_target(conn, ids.source_id, key);
    if (!existing) return std::unexpected(existing.error());
    const auto state = install_text(entry.install);
    if (!*existing) {
        auto game = conn.execute(INSERT_GAME, entry.name, storage::sort_title(entry.name), ids.platform_id,
                                 static_cast<std::int64_t>(entry.play_minutes), entry.last_played);
        if (!game) return std::unexpected(game.error());
        // Must be read before the launch target is inserted, because that insert sets a new last
        // row id.
        const std::int64_t game_id = conn.last_insert_rowid();
        auto target = conn.execute(INSERT_TARGET, game_id, ids.source_id, key, entry.owned ? "owned" : "unknown",
                                   state.value_or("unknown"));
        if (!target) return std::unexpected(target.error());
        return game_id;
    }
    const std::int64_t target_id = **existing;
    // An existing game keeps its title and sort title; only the launch target and the play data
    // are updated.
    if (auto updated = conn.execute(UPDATE_TARGET, entry.owned, state, target_id); !updated) {
        return std::unexpected(updated.error());
    }
    // Without play data the update is skipped, since it would turn NULL values into 0. With 120
    // minutes stored and 90 in the entry, max keeps 120.
    if (entry.play_minutes != 0 || entry.last_played) {
        auto played = conn.execute(UPDATE_PLAY, static_cast<std::int64_t>(entry.play_minutes), entry.last_played, target_id);
        if (!played) return std::unexpected(played.error());
    }
    return std::nullopt;
}

// Writes one chunk in a transaction of its own. An early return leaves it uncommitted, and `made`
// may then hold ids of games that were not kept, so the caller must use the list only after
// success.
Result<SteamImportCounts> write_chunk(Connection& conn, const WriteIds& ids, std::span<const SteamImportEntry> chunk,
                                      NewSteamGames new_games, std::vector<std::int64_t>& made) {
    auto tx = Transaction::begin(conn);
    if (!tx) return std::unexpected(tx.error());
    SteamImportCounts counts;
    for (const SteamImportEntry& entry : chunk) {
        auto created = write_entry(conn, ids, entry);
        if (!created) return std::unexpected(created.error());
        ++(*created ? counts.new_games : counts.updated);
        if (*created) made.push_back(**created);
    }
    // The setting is written in the same transaction as the new games, so neither is committed
    // without the other. A chunk that only updates games does not touch it.
    if (counts.new_games > 0 && new_games == NewSteamGames::MarkArtPending) {
        if (auto marked = storage::put_setting(conn, "steam_art_pending", "true"); !marked)
            return std::unexpected(marked.error());
    }
    if (auto done = tx->commit(); !done) return std::unexpected(done.error());
    return counts;
}

bool is_decimal_key(std::string_view key) {
    // The empty test is needed because all_of is true for an empty text.
    return !key.empty() && std::ranges::all_of(key, [](char c) { return c >= '0' && c <= '9'; });
}

// A launch target as stored before the refresh; state and size are kept to tell whether a write is
// needed.
struct SteamTarget {
    std::int64_t id;
    std::string key;
    std::string state;
    std::optional<std::int64_t> size;
};

}  // namespace

// Merges both sources into one list by app id: owned games come first, then scanned apps that are
// not among them. Without an owned list the scan alone fills it.
std::vector<SteamImportEntry> steam_import_skip(const std::optional<std::vector<SteamApp>>& owned,
                                                const SteamLibraryScan& scan) {
    std::unordered_map<std::uint32_t, bool> scanned_installed;
    // When the scan lists an app twice, try_emplace keeps the first record.
    for (const ScannedSteamApp& app : scan.apps) scanned_installed.try_emplace(app.app_id, app.installed);

    std::vector<SteamImportEntry> entries;
    std::unordered_set<std::uint32_t> listed;
    if (owned) {
        for (const SteamApp& game : *owned) {
            SteamImportEntry entry{game.app_id, game.name, game.play_minutes, game.last_played, true, SteamInstall::NotScanned};
            // With a scan, an owned game that is absent from it counts as not installed. Without
            // one the entry stays NotScanned, which leaves the stored state as it is on writing.
            if (scan.found) {
                const auto it = scanned_installed.find(game.app_id);
                entry.install = install_of(it != scanned_installed.end() && it->second);
            }
            entries.push_back(std::move(entry));
            listed.insert(game.app_id);
        }
    }
    for (const ScannedSteamApp& app : scan.apps) {
        // The tool and blank-name filters apply to scanned apps only; an owned game is listed
        // whatever its name.
        if (is_tool_name(app.name) || storage::trim_white_space(app.name).empty()) continue;
        // The insert fails for an app that is owned or already taken from the scan, so the owned
        // entry with its play time wins.
        if (!listed.insert(app.app_id).second) continue;
        entries.push_back({app.app_id, app.name, 0, std::nullopt, false, install_of(app.installed)});
    }
    std::ranges::stable_sort(entries, {}, &SteamImportEntry::app_id);
    return entries;
}

std::vector<SteamImportEntry> steam_import_list(const std::vector<SteamImportEntry>& entries, bool installed_only) {
    if (!installed_only) return entries;
    std::vector<SteamImportEntry> installed;
    // NotScanned entries are left out as well, since nothing shows that they are installed.
    std::ranges::copy_if(entries, std::back_inserter(installed),
                         [](const SteamImportEntry& e) { return e.install == SteamInstall::Installed; });
    return installed;
}

// Each chunk commits by itself, so a failure or a stop loses only the current chunk, and a
// repeated import updates the games already written instead of adding them again.
Result<SteamImportCounts> write_steam_library(Connection& conn, const std::vector<SteamImportEntry>& entries,
                                              NewSteamGames new_games, const std::atomic<bool>* stop,
                                              std::vector<std::int64_t>* created) {
    auto platform_id = storage::ensure_named_row(conn, storage::NamedList::Platforms, "PC");
    if (!platform_id) return std::unexpected(platform_id.error());
    auto source_id = storage::ensure_named_row(conn, storage::NamedList::Sources, "Steam");
    if (!source_id) return std::unexpected(source_id.error());
    const WriteIds ids{*platform_id, *source_id};

    SteamImportCounts counts;
    std::vector<std::int64_t> made;
    for (std::size_t start = 0; start < entries.size(); start += STEAM_IMPORT_CHUNK) {
        const std::size_t size = std::min(STEAM_IMPORT_CHUNK, entries.size() - start);
        made.clear();
        // The stop flag is read between chunks and not inside one, so a chunk that has begun is
        // carried through.
        auto chunk = stop != nullptr && stop->load()
                         ? Result<SteamImportCounts>(std::unexpected(DbError{SQLITE_INTERRUPT, "Velto is closing"}))
                         : write_chunk(conn, ids, std::span(entries).subspan(start, size), new_games, made);
        if (!chunk) {
            DbError failure = std::move(chunk.error());
            // At this point `start` is the number of entries already committed. If a chunk held
            // 100 entries, a failure in the third would report the first 200 as kept.
            if (start > 0) {
                failure.message += " (the first " + std::to_string(start) + " of " + std::to_string(entries.size()) +
                                   " games were written and are kept)";
            }
            return std::unexpected(std::move(failure));
        }
        counts.new_games += chunk->new_games;
        counts.updated += chunk->updated;
        // Ids are handed over only after their chunk has committed, so even after a later failure
        // the caller's list names games that exist.
        if (created != nullptr) created->insert(created->end(), made.begin(), made.end());
    }
    return counts;
}

Result<std::size_t> refresh_steam_install_state(Connection& conn, const SteamLibraryScan& scan) {
    // Without a Steam library to compare with, nothing is changed; going on would make every game
    // look uninstalled.
    if (!scan.found) return 0;
    std::unordered_map<std::string, std::optional<std::int64_t>> installed;
    for (const ScannedSteamApp& app : scan.apps) {
        if (!app.installed) continue;
        std::optional<std::int64_t> size;
        // A size too large for the signed database column is left empty, and the app still counts
        // as installed.
        if (app.size_on_disk && std::in_range<std::int64_t>(*app.size_on_disk)) size = static_cast<std::int64_t>(*app.size_on_disk);
        installed.try_emplace(std::to_string(app.app_id), size);
    }

    // Reading and writing share one transaction, so a failed update leaves none of the earlier
    // ones behind.
    auto tx = Transaction::begin(conn);
    if (!tx) return std::unexpected(tx.error());
    auto read = conn.prepare(STEAM_TARGETS);
    if (!read) return std::unexpected(read.error());
    // All rows are collected before the first update, so the table is not changed while the query
    // is still stepping through it.
    auto targets = storage::collect_rows<SteamTarget>(*read, [](const storage::Statement& row) -> Result<SteamTarget> {
        auto id = row.get<std::int64_t>(0);
        auto key = row.get<std::string>(1);
        auto state = row.get<std::string>(2);
        auto size = row.get<std::optional<std::int64_t>>(3);
        if (!id) return std::unexpected(id.error());
        if (!key) return std::unexpected(key.error());
        if (!state) return std::unexpected(state.error());
        if (!size) return std::unexpected(size.error());
        return SteamTarget{*id, std::move(*key), std::move(*state), *size};
    });
    if (!targets) return std::unexpected(targets.error());

    std::size_t changed = 0;
    for (const SteamTarget& target : *targets) {
        // A key that is not a number cannot be matched to a scanned app id, so its row is left
        // untouched.
        if (!is_decimal_key(target.key)) continue;
        std::string_view state;
        std::optional<std::int64_t> size;
        if (const auto it = installed.find(target.key); it != installed.end()) {
            state = "installed";
            size = it->second;
        } else if (scan.errors.empty()) {
            // A scan that met a problem may have missed the app, so absence proves nothing then.
            state = "not_installed";
        } else {
            // With scan errors, a missing app keeps both its stored state and its size. In the
            // branch above, the size stays empty and so clears the stored one.
            continue;
        }
        // Only real differences are written and counted: "installed" with 500 bytes on both sides
        // is skipped, while 500 stored and 600 scanned counts as one change.
        if (state == target.state && size == target.size) continue;
        if (auto written = conn.execute(SET_INSTALL_STATE, state, size, target.id); !written) {
            return std::unexpected(written.error());
        }
        ++changed;
    }
    if (auto done = tx->commit(); !done) return std::unexpected(done.error());
    return changed;
}

}  // namespace velto::steam
