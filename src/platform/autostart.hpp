// Starting Velto in Play mode at log-in: an XDG autostart entry, velto.desktop, in the user's
// autostart folder, which the desktop session reads when the user logs in.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velto::platform {

/// Where the entry lives: $XDG_CONFIG_HOME/autostart/velto.desktop, else
/// ~/.config/autostart/velto.desktop; nothing when neither can be worked out.
std::optional<std::filesystem::path> autostart_entry_path();

/// The command the entry runs: the program's path in double quotes, then "--mode play --fullscreen".
/// Characters that are special inside a quoted desktop-entry argument are escaped.
std::string autostart_command(const std::filesystem::path& program);

/// The entry's command line split into arguments, undoing the desktop-entry escapes; nothing when
/// there is no entry or it has no Exec line.
std::optional<std::vector<std::string>> autostart_arguments();

/// Writes the entry for `program` (replacing one that is there) when `enable`, removes it otherwise.
/// Removing succeeds only when the entry is gone afterwards, whether or not it existed; every other
/// failure is returned as a sentence.
std::expected<void, std::string> set_autostart(bool enable, const std::filesystem::path& program);

/// Whether the entry exists.
bool autostart_enabled();

/// The path of the running program, as the system reports it.
std::expected<std::filesystem::path, std::string> running_program_path();

}  // namespace velto::platform
