// The games installed through the Xbox app: each drive's ".GamingRoot", each game's
// "MicrosoftGame.config", and PowerShell's list of app packages for their launch addresses.
#pragma once

#include "stores/store_game.hpp"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velto::stores {

struct AppxPackage {
    std::string name;
    std::string family;

    friend bool operator==(const AppxPackage&, const AppxPackage&) = default;
};

struct XboxGameConfig {
    std::string identity_name;
    std::string display_name;
    std::string executable_id;

    friend bool operator==(const XboxGameConfig&, const XboxGameConfig&) = default;
};

/// The games folder of every drive from C to Z that has one, in drive order.
std::vector<std::filesystem::path> find_xbox_game_folders();

/// The games folder that drive `letter`'s ".GamingRoot" names.
std::optional<std::filesystem::path> read_gaming_root(char letter);

/// The folder name in a ".GamingRoot" file (UTF-8): "RGBX", four bytes, then UTF-16LE up to a 0
/// unit or the end. Short files, another magic, an unpaired surrogate or an empty name give none.
std::optional<std::string> parse_gaming_root(std::span<const std::byte> bytes);

/// The installed app packages by PowerShell, in its order; empty without PowerShell.
std::vector<AppxPackage> list_appx_packages();

/// One line of PowerShell's answer: "name|family", trimmed; none without a "|".
std::optional<AppxPackage> split_appx_line(std::string_view line);

/// The games under the folders (one level deep), each with its launch address when a package of
/// its identity is installed.
std::vector<StoreGame> scan_xbox_games(const std::vector<std::filesystem::path>& folders,
                                       const std::vector<AppxPackage>& packages);

/// What a "MicrosoftGame.config" says; none without an Identity Name.
std::optional<XboxGameConfig> read_microsoft_game_config(std::string_view text);

/// The value of `attribute` in the first start tag that begins with "<" `element`: a plain text
/// search, with character references left as written.
std::optional<std::string> xml_attribute_value(std::string_view text, std::string_view element, std::string_view attribute);

}  // namespace velto::stores
