// The Steam library writer: turns owned games and scanned apps into library rows.
#pragma once

#include "steam/library_scan.hpp"
#include "steam/steam_app.hpp"
#include "storage/db.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velto::steam {

/// What is known about a copy being installed.
enum class SteamInstall : std::uint8_t { NotInstalled = 0, Installed = 1, NotScanned = 2 };

/// One app to write.
struct SteamImportEntry {
    std::uint32_t app_id = 0;
    std::string name;  ///< the title of a new game, stored unchanged
    std::uint32_t play_minutes = 0;
    std::optional<std::int64_t> last_played{};
    bool owned = false;
    SteamInstall install = SteamInstall::NotScanned;

    friend bool operator==(const SteamImportEntry&, const SteamImportEntry&) = default;
};

/// What `write_steam_library` did; every entry counts exactly once.
struct SteamImportCounts {
    std::size_t new_games = 0;  ///< games and launch targets created
    std::size_t updated = 0;    ///< existing launch targets updated

    friend bool operator==(const SteamImportCounts&, const SteamImportCounts&) = default;
};

/// Entries are written in transactions of at most this many.
inline constexpr std::size_t STEAM_IMPORT_CHUNK = 250;

/// The owned games (nothing when they were not asked for or could not be had), then every scanned
/// app that is not owned, a tool or nameless, as one list sorted by app id.
std::vector<SteamImportEntry> steam_import_skip(const std::optional<std::vector<SteamApp>>& owned,
                                                const SteamLibraryScan& scan);

/// All entries in order, or with `installed_only` only those that are installed.
std::vector<SteamImportEntry> steam_import_list(const std::vector<SteamImportEntry>& entries, bool installed_only);

/// Merges `entries` into the library in chunks of STEAM_IMPORT_CHUNK, each in a transaction of its
/// own: new games and launch targets; for existing targets the entitlement is raised to "owned",
/// a known install state is set, and play time and last played only ever grow. Titles are never
/// changed. On failure the chunks committed before stay, and the error's message says how many
/// entries they held; running the import again completes it.
/// What a chunk that adds games does besides: the quiet sync and the manual import mark the art
/// run pending in the same transaction, so the games they add get their store information (and
/// pictures) at the next start even when Velto is closed or killed before the end is seen, or a
/// run under way never looked at them.
enum class NewSteamGames { Written, MarkArtPending };

/// Once `stop` is set (Velto closing) no further chunk is begun: the import ends with an error that
/// says how many entries were written and kept, and running it again completes it. The ids of the
/// games it made are appended to `created` when given, those of failed chunks left out.
storage::Result<SteamImportCounts> write_steam_library(storage::Connection& conn,
                                                       const std::vector<SteamImportEntry>& entries,
                                                       NewSteamGames new_games = NewSteamGames::Written,
                                                       const std::atomic<bool>* stop = nullptr,
                                                       std::vector<std::int64_t>* created = nullptr);

/// Sets the install state and size of every Steam launch target from `scan`, in one transaction;
/// "not_installed" is written only after a scan without problems. Returns the targets changed.
storage::Result<std::size_t> refresh_steam_install_state(storage::Connection& conn, const SteamLibraryScan& scan);

}  // namespace velto::steam
