// Scanning Steam's library folders and app manifests on this computer, without asking Steam.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto::steam {

/// One app manifest.
struct ScannedSteamApp {
    std::uint32_t app_id = 0;
    std::string name;  ///< empty when the manifest has none
    bool installed = false;  ///< `StateFlags` has the bit of value 4 (fully installed)
    std::optional<std::filesystem::path> folder;  ///< <library>/steamapps/common/<installdir>
    std::optional<std::uint64_t> size_on_disk;
};

/// The result of one scan. A caller that found no Steam folder makes an empty scan with `found`
/// false, which keeps "no Steam here" apart from "Steam without apps".
struct SteamLibraryScan {
    std::vector<ScannedSteamApp> apps;  ///< one per app id, sorted by app id
    std::vector<std::string> errors;    ///< "<path>: <reason>", in the order met
    bool found = false;
};

/// Reads "steamapps/libraryfolders.vdf" under `steam_root` and every app manifest of the listed
/// libraries. Never fails: each problem adds a line to `errors` and the scan goes on.
SteamLibraryScan scan_steam_libraries(const std::filesystem::path& steam_root);

/// Whether two library paths name the same folder: "\" and "/" both separate components, empty
/// and "." components are ignored, a drive letter compares without regard to case, and every
/// other component compares exactly.
bool same_library_path(std::string_view a, std::string_view b);

}  // namespace velto::steam
