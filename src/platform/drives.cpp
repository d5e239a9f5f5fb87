// Drive letters through the Wine prefix.
#include "platform/drives.hpp"


#include <cstdlib>
#include <string>

namespace velto::platform {

namespace {

// Maps Windows paths onto folders of a Wine prefix. For a full path, windows_path takes the drive
// letter, drive_root finds that drive's folder under the prefix, and join_windows_relative adds
// the rest piece by piece. A missing prefix or drive ends the chain with none.
std::optional<std::filesystem::path> wine_prefix() {
    if (const char* prefix = std::getenv("WINEPREFIX"); prefix != nullptr && *prefix != '\0') {
        return std::filesystem::path(prefix);
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return std::filesystem::path(home) / ".wine";
    }
    return std::nullopt;
}

char lower_letter(char letter) { return letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter; }

}  // namespace

std::optional<std::filesystem::path> drive_root(char letter) {
    letter = lower_letter(letter);
    if (letter < 'a' || letter > 'z') return std::nullopt;
    auto prefix = wine_prefix();
    if (!prefix) return std::nullopt;
    std::filesystem::path root = *prefix / "dosdevices" / (std::string(1, letter) + ":");
    std::error_code ec;
    if (!std::filesystem::is_directory(root, ec)) return std::nullopt;
    return root;
}

std::filesystem::path join_windows_relative(const std::filesystem::path& root, std::string_view relative) {
    std::filesystem::path joined = root;
    while (!relative.empty()) {
        const auto end = relative.find_first_of("\\/");
        const std::string_view part = relative.substr(0, end);
        // Empty parts come from a leading separator or doubled ones. No part holds a "/", so none
        // is absolute and able to replace root.
        if (!part.empty()) joined /= std::string(part);
        if (end == std::string_view::npos) break;
        relative.remove_prefix(end + 1);
    }
    return joined;
}

std::optional<std::filesystem::path> windows_path(std::string_view path) {
    if (path.size() < 2 || path[1] != ':') return std::nullopt;
    auto root = drive_root(path[0]);
    if (!root) return std::nullopt;
    // For C:\Games\a the rest is \Games\a, giving dosdevices/c:/Games/a in the prefix.
    return join_windows_relative(*root, path.substr(2));
}

}  // namespace velto::platform
