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

}  // namespace velto::steam
