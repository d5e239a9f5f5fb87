// The Steam check behind the Steam page's button and the quiet sync at start-up: what Steam's
// folders on this computer hold, and, with a profile and a key, what the account owns; and the
// sentences that sum a check up. Blocking; runs on job threads only.
#pragma once

#include "steam/import.hpp"
#include "storage/settings.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto::screens {

/// What one check found.
struct SteamCheckResult {
    std::optional<std::uint64_t> owned_count{};  ///< games in Steam's owned-games answer, when it was asked
    std::vector<steam::SteamImportEntry> found{};  ///< owned games and apps on disk, merged
    std::uint64_t unreadable_files = 0;          ///< problems of the library scan
    bool steam_found = false;                    ///< a Steam folder was found on this computer
    bool missing_profile = false;                ///< the profile text is empty
    bool missing_key = false;                    ///< no key typed and none stored
    bool operator==(const SteamCheckResult&) const = default;
};

/// A check's outcome, with what the credential store is known to hold afterwards: true once a typed
/// key was written or a stored one was read, false when the store was read and held none, nothing
/// when the store could not be written or read. A key written before Steam refused the check still
/// counts as stored.
struct SteamCheckOutcome {
    std::expected<SteamCheckResult, std::string> result;
    std::optional<bool> key_stored;
};

/// Accepts exactly 32 characters, each a digit or a letter a to f in either case.
bool is_steam_web_api_key(std::string_view key);

/// Scans Steam's folders, stores a typed key (or reads the stored one) and, with a profile and a
/// key, asks Steam for the owned games. Scan problems are logged and counted, never fatal.
SteamCheckOutcome steam_connect(std::string_view profile, const std::optional<std::string>& typed_key);

/// The estimated art size of `games` games for the wanted kinds: "{} KB", "{} MB" or "{:.1} GB".
std::string art_size_estimate(std::uint64_t games, const storage::ArtKinds& kinds);

/// Up to four sentences: what the account owns (or what is missing to see it), what is installed,
/// how many Steam files could not be read, and what an import would add.
std::string steam_check_summary(const SteamCheckResult& result, bool installed_only, const storage::ArtKinds& kinds);

}  // namespace velto::screens
