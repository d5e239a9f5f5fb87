// The drives of the pieces' Windows paths ("C:\..."). Here a drive letter is the Wine prefix's
// drive of that letter, where Windows launchers installed under Wine keep their files.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace velto::platform {

/// The root folder of drive `letter` (A to Z, either case): "dosdevices/<letter>:" in the Wine
/// prefix ($WINEPREFIX, else ~/.wine) when that is a folder (links followed); none otherwise.
std::optional<std::filesystem::path> drive_root(char letter);

/// A Windows path "X:\folder\..." (or with "/") as a path on drive X; none when the text does not
/// start with a drive letter and ":" or the drive is not there.
std::optional<std::filesystem::path> windows_path(std::string_view path);

/// `relative` (a name that may hold "\" or "/" between folders) below `root`.
std::filesystem::path join_windows_relative(const std::filesystem::path& root, std::string_view relative);

}  // namespace velto::platform
