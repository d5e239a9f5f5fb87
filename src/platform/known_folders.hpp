// The per-user folders that hold application data.
#pragma once

#include <filesystem>
#include <optional>

namespace velto::platform {

/// The roaming application-data folder: $XDG_DATA_HOME, else ~/.local/share; nothing when neither
/// can be worked out.
std::optional<std::filesystem::path> roaming_app_data_folder();

/// The local (per-machine) application-data folder: $XDG_STATE_HOME, else ~/.local/state.
std::optional<std::filesystem::path> local_app_data_folder();

}  // namespace velto::platform
