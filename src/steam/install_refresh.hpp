// The install-state refresh: Steam's folders scanned again and every Steam copy's install state
// and size brought in line with them, without any web access.
#pragma once

#include "steam/library_scan.hpp"
#include "storage/db.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace velto::steam {

/// What one refresh found. Both are absent when no Steam folder was found.
struct InstallRefreshResult {
    std::optional<SteamLibraryScan> scan;
    /// The number of Steam copies whose state or size changed, or the database error.
    std::optional<storage::Result<std::size_t>> outcome;
};

/// The refresh as a job runs it: finds Steam, scans it and writes the states into the library at
/// `library_path` (opened read-write only when Steam was found).
InstallRefreshResult install_states_job(const std::filesystem::path& library_path);

/// The same with Steam's folder given; none means no Steam here.
InstallRefreshResult refresh_install_states(const std::filesystem::path& library_path,
                                            const std::optional<std::filesystem::path>& steam_root);

/// The folder of every scanned app that has one, installed or not, by app id.
std::map<std::uint32_t, std::filesystem::path> install_folders_of(const SteamLibraryScan& scan);

/// What the UI thread does with a refresh's result: the new folder map (none keeps the old one),
/// whether the library is queried again, and the one log line ("velto::ui"), if any.
struct InstallRefreshEffects {
    std::optional<std::map<std::uint32_t, std::filesystem::path>> folders;
    bool query_again = false;
    std::optional<std::string> info_line;     ///< "{} games changed install state"
    std::optional<std::string> warning_line;  ///< "could not update install states: {}"
};
InstallRefreshEffects install_refresh_effects(const InstallRefreshResult& result);

}  // namespace velto::steam
