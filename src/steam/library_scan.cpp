// The Steam library scan: the library list, then each library's app manifests.
#include "steam/library_scan.hpp"

#include "steam/vdf.hpp"
#include "storage/text.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <expected>
#include <limits>
#include <system_error>
#include <unordered_set>

namespace velto::steam {

namespace {

namespace fs = std::filesystem;

// Manifests and the library list are a few kilobytes; anything past this is not one of them.
constexpr std::size_t MAX_TEXT_FILE_BYTES = 16 * 1024 * 1024;

// The whole file as UTF-8 text; text that is not UTF-8 fails as an illegal byte sequence, and a
// file over 16 MiB as too large.
std::expected<std::string, std::error_code> read_text_file(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(std::error_code(errno, std::generic_category()));
    std::string text;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int failure = errno;
            ::close(fd);
            return std::unexpected(std::error_code(failure, std::generic_category()));
        }
        if (n == 0) break;
        if (text.size() + static_cast<std::size_t>(n) > MAX_TEXT_FILE_BYTES) {
            ::close(fd);
            return std::unexpected(std::make_error_code(std::errc::file_too_large));
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!storage::is_valid_utf8(text)) return std::unexpected(std::make_error_code(std::errc::illegal_byte_sequence));
    return text;
}

std::string problem(const fs::path& path, std::string_view reason) {
    std::string line = path.string();
    line += ": ";
    line += reason;
    return line;
}

// Digits with at most one leading "+" and nothing else, at most `max`.
std::optional<std::uint64_t> parse_number(std::string_view text, std::uint64_t max) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (max - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// The text of a manifest key; a block where a text is expected counts as missing.
const std::string* text_of(const VdfValue* value) { return value != nullptr ? value->text() : nullptr; }

std::vector<std::string_view> path_components(std::string_view path) {
    std::vector<std::string_view> parts;
    // A leading separator is a component of its own: it keeps "/a" and "a" apart.
    if (!path.empty() && (path.front() == '/' || path.front() == '\\')) parts.push_back("/");
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(start, end - start);
        if (!part.empty() && part != ".") parts.push_back(part);
        start = end + 1;
    }
    return parts;
}

bool is_drive(std::string_view part) {
    return part.size() == 2 && part[1] == ':' && ((part[0] >= 'A' && part[0] <= 'Z') || (part[0] >= 'a' && part[0] <= 'z'));
}

// The libraries listed in libraryfolders.vdf, after the Steam folder itself.
std::vector<std::string> library_folders(const fs::path& steam_root, std::vector<std::string>& errors) {
    std::vector<std::string> folders = {steam_root.string()};
    const fs::path list_path = steam_root / "steamapps" / "libraryfolders.vdf";
    auto text = read_text_file(list_path);
    if (!text) {
        if (text.error() != std::errc::no_such_file_or_directory) errors.push_back(problem(list_path, text.error().message()));
        return folders;
    }
    auto tree = parse_vdf(*text);
    if (!tree) {
        errors.push_back(problem(list_path, tree.error()));
        return folders;
    }
    const VdfValue* list = vdf_find_key(*tree, "libraryfolders");
    const VdfBlock* children = list != nullptr ? list->block() : nullptr;
    if (children == nullptr) return folders;
    for (const VdfNode& child : *children) {
        const std::string* path = text_of(vdf_find_key(child.value, "path"));
        if (path == nullptr) continue;
        const bool listed = std::ranges::any_of(folders, [&](const std::string& f) { return same_library_path(f, *path); });
        if (!listed) folders.push_back(*path);
    }
    return folders;
}

class ManifestReader {
public:
    explicit ManifestReader(SteamLibraryScan& scan) : scan_(scan) {}

    void read(const fs::path& manifest) {
        auto text = read_text_file(manifest);
        if (!text) return report(manifest, text.error().message());
        auto tree = parse_vdf(*text);
        if (!tree) return report(manifest, tree.error());
        const VdfValue* state = vdf_find_key(*tree, "AppState");
        if (state == nullptr) return report(manifest, "no AppState block");
        const std::string* id_text = text_of(vdf_find_key(*state, "appid"));
        const auto id = id_text != nullptr ? parse_number(*id_text, std::numeric_limits<std::uint32_t>::max()) : std::nullopt;
        if (!id) return report(manifest, "no app id");

        ScannedSteamApp app;
        app.app_id = static_cast<std::uint32_t>(*id);
        if (const std::string* flags = text_of(vdf_find_key(*state, "StateFlags"))) {
            const auto value = parse_number(*flags, std::numeric_limits<std::uint32_t>::max());
            app.installed = value && (*value & 4U) != 0;
        }
        // "." is refused like "..": it would make the whole "common" folder the game's folder.
        if (const std::string* dir = text_of(vdf_find_key(*state, "installdir"));
            dir != nullptr && !dir->empty() && *dir != "." && *dir != ".." && dir->find_first_of("/\\") == std::string::npos) {
            app.folder = manifest.parent_path() / "common" / *dir;
        }
        if (const std::string* name = text_of(vdf_find_key(*state, "name"))) app.name = *name;
        if (const std::string* size = text_of(vdf_find_key(*state, "SizeOnDisk"))) {
            app.size_on_disk = parse_number(*size, std::numeric_limits<std::uint64_t>::max());
        }
        // The first manifest of an app id wins: libraries in list order, files in listing order.
        if (seen_.insert(app.app_id).second) scan_.apps.push_back(std::move(app));
    }

private:
    void report(const fs::path& manifest, std::string_view reason) { scan_.errors.push_back(problem(manifest, reason)); }

    SteamLibraryScan& scan_;
    std::unordered_set<std::uint32_t> seen_;
};

bool is_manifest_name(const std::string& name) {
    constexpr std::string_view prefix = "appmanifest_";
    constexpr std::string_view suffix = ".acf";
    return name.size() >= prefix.size() + suffix.size() && name.starts_with(prefix) && name.ends_with(suffix) &&
           storage::is_valid_utf8(name);
}

}  // namespace

bool same_library_path(std::string_view a, std::string_view b) {
    const auto left = path_components(a);
    const auto right = path_components(b);
    if (left.size() != right.size()) return false;
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (left[i] == right[i]) continue;
        const bool drives = i == 0 && is_drive(left[i]) && is_drive(right[i]) && (left[i][0] | 0x20) == (right[i][0] | 0x20);
        if (!drives) return false;
    }
    return true;
}

SteamLibraryScan scan_steam_libraries(const fs::path& steam_root) {
    SteamLibraryScan scan;
    const std::vector<std::string> folders = library_folders(steam_root, scan.errors);
    ManifestReader reader(scan);
    for (const std::string& folder : folders) {
        const fs::path steamapps = fs::path(folder) / "steamapps";
        std::error_code ec;
        fs::directory_iterator it(steamapps, ec);
        if (ec) {
            const bool own_missing = ec == std::errc::no_such_file_or_directory && same_library_path(folder, steam_root.string());
            if (!own_missing) scan.errors.push_back(problem(steamapps, ec.message()));
            continue;
        }
        std::vector<fs::path> manifests;
        while (it != fs::directory_iterator()) {
            if (is_manifest_name(it->path().filename().string())) manifests.push_back(it->path());
            if (it.increment(ec); ec) {
                // The manifests past the break are unknown: the scan must not look complete, or
                // the install-state refresh would take their apps for uninstalled.
                scan.errors.push_back(problem(steamapps, "the folder listing broke off: " + ec.message()));
                break;
            }
        }
        for (const fs::path& manifest : manifests) reader.read(manifest);
    }
    std::ranges::stable_sort(scan.apps, {}, &ScannedSteamApp::app_id);
    scan.found = true;
    return scan;
}

}  // namespace velto::steam
