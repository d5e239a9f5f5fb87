// Known folders on Linux, from the XDG base-directory variables and $HOME.
#include "platform/known_folders.hpp"

#include <cstdlib>

namespace velto::platform {

namespace {

// An absolute folder from `variable`, else `home_relative` under $HOME. Relative values are
// ignored, as the XDG rules ask.
std::optional<std::filesystem::path> xdg_folder(const char* variable, const char* home_relative) {
    if (const char* value = std::getenv(variable); value && *value) {
        std::filesystem::path folder(value);
        if (folder.is_absolute()) return folder;
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        std::filesystem::path folder(home);
        if (folder.is_absolute()) return folder / home_relative;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> roaming_app_data_folder() { return xdg_folder("XDG_DATA_HOME", ".local/share"); }

std::optional<std::filesystem::path> local_app_data_folder() { return xdg_folder("XDG_STATE_HOME", ".local/state"); }

}  // namespace velto::platform
