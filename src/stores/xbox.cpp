// The Xbox app's games, read from the files it leaves on disk.
#include "stores/xbox.hpp"

#include "platform/drives.hpp"
#include "platform/powershell.hpp"
#include "storage/text.hpp"
#include "stores/store_text.hpp"

#include <algorithm>

namespace velto::stores {

namespace {

// Builds the list of Xbox app games from two sources that meet in scan_xbox_games(). On the disk
// side, each drive's ".GamingRoot" is decoded to a games folder, and each entry in that folder is
// checked for a readable config. On the PowerShell side, this command prints one "name|family"
// line per package, which split_appx_line() takes apart. The caller passes both results to the
// scan, which pairs them by identity name. No state is kept between calls, and a drive, line or
// entry that yields nothing is left out without stopping the rest.
constexpr std::string_view PACKAGES_COMMAND = "Get-AppxPackage | ForEach-Object { $_.Name + '|' + $_.PackageFamilyName }";

// Surrogates are not checked for here, so the caller has to pair or reject them first, as
// parse_gaming_root() does. U+00E9 takes the two-byte branch: 0xC0 | 3 is C3 and 0x80 | 0x29 is
// A9.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Bytes as UTF-8 with every ill-formed sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = utf8_sequence_length(bytes, at);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            // Moving on by a single byte keeps the loop advancing and lets a valid character right
            // after the bad byte be found. Each such byte grows to three in the output, so the
            // reserved size is only a first guess.
            ++at;
        } else {
            out.append(bytes.substr(at, length));
            at += length;
        }
    }
    return out;
}

}  // namespace

std::optional<std::string> parse_gaming_root(std::span<const std::byte> bytes) {
    constexpr unsigned char MAGIC[] = {'R', 'G', 'B', 'X'};
    // Covers the four magic reads below and the start at offset 8. A file of exactly 8 bytes
    // passes, then ends as an empty name.
    if (bytes.size() < 8) return std::nullopt;
    for (std::size_t i = 0; i < 4; ++i) {
        if (std::to_integer<unsigned char>(bytes[i]) != MAGIC[i]) return std::nullopt;
    }
    std::vector<char16_t> units;
    // Both bytes of a unit must be there, so an odd last byte is ignored: of 11 bytes, only 8 and
    // 9 are read.
    for (std::size_t at = 8; at + 1 < bytes.size(); at += 2) {
        const auto unit = static_cast<char16_t>(std::to_integer<unsigned>(bytes[at]) | (std::to_integer<unsigned>(bytes[at + 1]) << 8));
        if (unit == 0) break;
        units.push_back(unit);
    }
    std::string name;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        // A low surrogate seen here has no high one before it, because a proper pair is consumed
        // whole further down.
        if (unit >= 0xDC00 && unit <= 0xDFFF) return std::nullopt;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 == units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) return std::nullopt;
            // Each half carries ten bits, and the increment skips the second one. D83D DE00 gives
            // 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
            append_utf8(name, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (units[++i] - 0xDC00));
        } else {
            append_utf8(name, unit);
        }
    }
    if (name.empty()) return std::nullopt;
    return name;
}

std::optional<std::filesystem::path> read_gaming_root(char letter) {
    auto root = platform::drive_root(letter);
    if (!root) return std::nullopt;
    auto bytes = read_file_bytes(*root / ".GamingRoot");
    if (!bytes) return std::nullopt;
    auto name = parse_gaming_root(std::as_bytes(std::span(bytes->data(), bytes->size())));
    if (!name) return std::nullopt;
    return platform::join_windows_relative(*root, *name);
}

std::vector<std::filesystem::path> find_xbox_game_folders() {
    std::vector<std::filesystem::path> folders;
    for (char letter = 'C'; letter <= 'Z'; ++letter) {
        if (auto folder = read_gaming_root(letter)) folders.push_back(std::move(*folder));
    }
    return folders;
}

std::optional<AppxPackage> split_appx_line(std::string_view line) {
    line = storage::trim_white_space(line);
    // The first bar splits the line, so "a|b|c" gives the name "a" and the family "b|c".
    const auto bar = line.find('|');
    if (bar == std::string_view::npos) return std::nullopt;
    return AppxPackage{std::string(line.substr(0, bar)), std::string(line.substr(bar + 1))};
}

std::vector<AppxPackage> list_appx_packages() {
    std::vector<AppxPackage> packages;
    const auto output = platform::run_powershell(PACKAGES_COMMAND);
    if (!output) return packages;
    const std::string text = lossy_utf8(*output);
    std::string_view rest = text;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (auto package = split_appx_line(line)) packages.push_back(std::move(*package));
        // The last line may lack a line feed. Without this break, npos + 1 would wrap to 0,
        // nothing would be removed and the loop would never end.
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return packages;
}

std::optional<std::string> xml_attribute_value(std::string_view text, std::string_view element, std::string_view attribute) {
    const auto start = text.find("<" + std::string(element));
    if (start == std::string_view::npos) return std::nullopt;
    const auto close = text.find('>', start);
    if (close == std::string_view::npos) return std::nullopt;
    // The search is confined to this one tag, so an attribute of a later element is not taken for
    // a missing one.
    const std::string_view tag = text.substr(start, close - start);
    const std::string opener = std::string(attribute) + "=\"";
    const auto at = tag.find(opener);
    if (at == std::string_view::npos) return std::nullopt;
    const auto value_start = at + opener.size();
    const auto value_end = tag.find('"', value_start);
    if (value_end == std::string_view::npos) return std::nullopt;
    return std::string(tag.substr(value_start, value_end - value_start));
}

std::optional<XboxGameConfig> read_microsoft_game_config(std::string_view text) {
    auto identity = xml_attribute_value(text, "Identity", "Name");
    if (!identity) return std::nullopt;
    auto display = xml_attribute_value(text, "ShellVisuals", "DefaultDisplayName");
    // An "ms-resource" value refers to a string resource and is no readable title, so the identity
    // stands in. It is copied here, before the return below moves it away.
    if (!display || display->starts_with("ms-resource")) display = *identity;
    auto executable = xml_attribute_value(text, "Executable", "Id").value_or("Game");
    return XboxGameConfig{std::move(*identity), std::move(*display), std::move(executable)};
}

std::vector<StoreGame> scan_xbox_games(const std::vector<std::filesystem::path>& folders,
                                       const std::vector<AppxPackage>& packages) {
    std::vector<StoreGame> games;
    for (const auto& folder : folders) {
        // The error code keeps the directory walk from throwing. It is fresh for each folder, so
        // one that can't be opened or read further ends only its own walk.
        std::error_code ec;
        for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::filesystem::path content = it->path() / "Content";
            auto text = read_text_file(content / "MicrosoftGame.config");
            if (!text) continue;
            auto config = read_microsoft_game_config(*text);
            if (!config) continue;
            std::optional<std::string> program;
            // The match is exact and case-sensitive, and the first package of that name wins. A
            // game without one is still listed, but with no launch address.
            const auto package = std::ranges::find(packages, config->identity_name, &AppxPackage::name);
            if (package != packages.end()) program = "shell:AppsFolder\\" + package->family + "!" + config->executable_id;
            games.push_back(StoreGame{"Xbox", config->identity_name, config->display_name, false, true, std::move(program),
                                      content.string(), std::nullopt});
        }
    }
    return games;
}

}  // namespace velto::stores
