// The file and folder pickers of the settings, as the desktop's own dialogs, and whether a dialog
// can be shown at all.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace velto::platform {

/// Whether a dialog can be shown: false on the offscreen and minimal platforms and when no
/// display can be reached.
bool screen_available();

/// Asks for one existing file; nothing when the person cancels, the picker fails or no dialog can
/// be shown. Modal: call it outside any handler's borrow of the UI state.
std::optional<std::filesystem::path> pick_file(std::string_view title);

/// Asks for one existing folder, the same way.
std::optional<std::filesystem::path> pick_folder(std::string_view title);

}  // namespace velto::platform
