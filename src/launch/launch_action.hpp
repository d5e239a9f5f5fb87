// What the Play or Install button of a game does: which store copy wins, and the launcher link or
// program it uses.
#pragma once

#include "storage/games.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velto::launch {

/// The Play or Install button of one game: a launcher link for the desktop to open, or a program
/// that Velto runs itself.
struct LaunchAction {
    std::string link;                              ///< empty when `program` is set
    std::optional<std::filesystem::path> program;  ///< run directly; `link` is then not used
    std::string_view label;                        ///< "Play" or "Install"

    bool operator==(const LaunchAction&) const = default;
};

inline constexpr std::string_view PLAY = "Play";
inline constexpr std::string_view INSTALL = "Install";

/// The action of a game with these copies, or nothing when no copy can be started or installed.
/// Rules, tried in this order, each over the whole list in list order: an installed Steam copy
/// with a numeric key; a "Local" copy with a key (its program); any installed copy that knows its
/// program (a "shell:" address is a link); an installed Epic copy; then, labelled "Install", any
/// Steam copy with a numeric key, any Epic copy, any GOG copy. Comparisons are case-sensitive.
std::optional<LaunchAction> launch_action_for_target(std::span<const storage::LaunchTarget> targets);

/// The folder in which a started game's process is looked for: the install folder Steam reported
/// for the first installed Steam copy (its key an app id), when it reported one; otherwise the
/// folder of the first installed copy that records one; otherwise none.
std::optional<std::filesystem::path> watch_folder_for_targets(
    std::span<const storage::LaunchTarget> targets, const std::map<std::uint32_t, std::filesystem::path>& steam_folders);

/// A game's install folder and the store whose copy names it.
struct InstallFolder {
    std::filesystem::path folder;
    std::string store;

    bool operator==(const InstallFolder&) const = default;
};

/// The folder the details screen opens for "Show files": the folder Steam reported for an installed
/// Steam copy (its key an app id, tried in list order), else the folder of the first installed copy
/// that records one; none otherwise.
std::optional<InstallFolder> install_folder_for_targets(
    std::span<const storage::LaunchTarget> targets, const std::map<std::uint32_t, std::filesystem::path>& steam_folders);

/// The Epic launcher's link for a catalogue key ("namespace:item:app"); only ":" is escaped.
std::string epic_launch_link(std::string_view key, bool install);

/// The name people know the launcher of `link` by, as the status texts say it: "Steam", "the Epic
/// Games launcher", "GOG Galaxy", or "Windows" for anything else.
std::string_view launcher_name(std::string_view link);

}  // namespace velto::launch
