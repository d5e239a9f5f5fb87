// Where Steam is installed: the registry value Steam keeps, or the usual per-user folders.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto::platform {

/// Steam's install folder: the value of VELTO_STEAM_ROOT when that variable is set (even empty),
/// taken unchecked; otherwise the first of `steam_install_candidates()` that is a folder (links
/// followed); nothing when none is. Never fails and logs nothing.
std::optional<std::filesystem::path> find_steam_root();

/// The places Steam may be installed, in order: the SteamPath value that `reg query` prints when
/// a `reg` program can be started, then ~/.local/share/Steam and ~/.steam/steam.
std::vector<std::filesystem::path> steam_install_candidates();

/// The SteamPath value in the output of `reg query HKCU\Software\Valve\Steam /v SteamPath`: on
/// the first line holding "SteamPath", the text after "REG_SZ" (up to a second "REG_SZ"), trimmed,
/// with every "/" turned into "\". Invalid UTF-8 is read as U+FFFD.
std::optional<std::string> steam_path_from_reg_output(std::string_view output);

}  // namespace velto::platform
