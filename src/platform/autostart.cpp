// The autostart entry: its path, its text and escapes, and its writing (as ".part", then moved into
// place) and removal.
#include "platform/autostart.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>
#include <unistd.h>

namespace velto::platform {

namespace {

// Turns the wish to start at log-in into one desktop-entry file and reads its command back. The
// entry path is worked out from the environment on each call, so nothing is cached. Writing runs
// the program path through two layers, Exec quoting first and then string escapes; reading undoes
// them in the opposite order, so the two sides must change together. The options here are appended
// unquoted and split at spaces when read back.
constexpr const char* MODE_OPTIONS = "--mode play --fullscreen";

// The desktop-entry escapes of a string value: backslash and the control characters that would end
// or bend the line.
std::string escape_string_value(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

// Undoes escape_string_value and also accepts \s for a space. A doubled backslash needs no case of
// its own: the default branch drops the first and keeps the second. A lone backslash at the very
// end is kept.
std::string unescape_string_value(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        switch (const char next = text[++i]) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        default: out += next;
        }
    }
    return out;
}

// Splits an Exec value (string escapes already undone) into arguments: double-quoted arguments
// take backslash escapes, "%%" is a literal percent sign.
std::vector<std::string> split_exec(const std::string& exec) {
    std::vector<std::string> args;
    std::string current;
    // Kept apart from current being empty, so that a quoted empty argument, "", still counts as
    // one while a run of spaces adds none.
    bool in_argument = false;
    bool quoted = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            if (c == '\\' && i + 1 < exec.size()) {
                current += exec[++i];
            } else if (c == '"') {
                quoted = false;
            } else {
                current += c;
            }
        } else if (c == ' ') {
            if (in_argument) args.push_back(std::move(current));
            current.clear();
            in_argument = false;
        } else if (c == '"') {
            quoted = true;
            in_argument = true;
        } else {
            current += c;
            in_argument = true;
        }
        // The first percent sign was appended above, so the second is skipped: 100%% gives 100%.
        if (c == '%' && i + 1 < exec.size() && exec[i + 1] == '%') ++i;
    }
    if (in_argument) args.push_back(std::move(current));
    return args;
}

std::string error_text(int error) { return std::error_code(error, std::generic_category()).message(); }

}  // namespace

std::optional<std::filesystem::path> autostart_entry_path() {
    std::filesystem::path config;
    // An empty or relative XDG_CONFIG_HOME is passed over as if unset, and HOME is then tried
    // under the same conditions.
    if (const char* value = std::getenv("XDG_CONFIG_HOME"); value && *value && std::filesystem::path(value).is_absolute()) {
        config = value;
    } else if (const char* home = std::getenv("HOME"); home && *home && std::filesystem::path(home).is_absolute()) {
        config = std::filesystem::path(home) / ".config";
    } else {
        return std::nullopt;
    }
    return config / "autostart" / "velto.desktop";
}

std::string autostart_command(const std::filesystem::path& program) {
    std::string quoted = "\"";
    for (const char c : program.string()) {
        // These four characters stay special inside double quotes. For /opt/a$b the result holds
        // a\$b; the string escapes in set_autostart then store a\\$b, and autostart_arguments
        // turns that back into a$b.
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
        // A percent sign would start a field code.
        if (c == '%') quoted += '%';
    }
    quoted += '"';
    return fmt::format("{} {}", quoted, MODE_OPTIONS);
}

std::optional<std::vector<std::string>> autostart_arguments() {
    const auto path = autostart_entry_path();
    if (!path) return std::nullopt;
    std::ifstream in(*path);
    std::string line;
    while (std::getline(in, line)) {
        // The first Exec line decides. String escapes are undone first, because they were put on
        // last, over the quoting that split_exec reads.
        if (line.starts_with("Exec=")) return split_exec(unescape_string_value(line.substr(5)));
    }
    return std::nullopt;
}

std::expected<void, std::string> set_autostart(bool enable, const std::filesystem::path& program) {
    const auto path = autostart_entry_path();
    if (!path) return std::unexpected(std::string("there is no home folder for the autostart entry"));
    if (!enable) {
        // A missing entry is what disabling wants; any other failure leaves the entry in place.
        if (::unlink(path->c_str()) != 0 && errno != ENOENT) {
            return std::unexpected(fmt::format("couldn't remove {}: {}", path->string(), error_text(errno)));
        }
        std::error_code ec;
        // Looks at the entry itself and not at a link's target, so a dangling link counts as still
        // there. So does an entry whose status can't be read.
        if (std::filesystem::symlink_status(*path, ec).type() != std::filesystem::file_type::not_found) {
            return std::unexpected(fmt::format("{} is still there", path->string()));
        }
        return {};
    }
    std::error_code ec;
    std::filesystem::create_directories(path->parent_path(), ec);
    if (ec) return std::unexpected(fmt::format("couldn't create {}: {}", path->parent_path().string(), ec.message()));
    const std::string text = fmt::format("[Desktop Entry]\nType=Application\nName=Velto\nExec={}\n",
                                         escape_string_value(autostart_command(program)));
    // The text goes to a neighbour in the same folder, so the rename below swaps the whole entry
    // in at once and a failed write leaves the old entry untouched.
    std::filesystem::path part = *path;
    part += ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << text;
        // Closing flushes the buffer, so a write that fails only at this point still shows in the
        // stream state checked next.
        out.close();
        if (!out) {
            std::filesystem::remove(part, ec);
            return std::unexpected(fmt::format("couldn't write {}", part.string()));
        }
    }
    std::filesystem::rename(part, *path, ec);
    if (ec) {
        // A separate code, so that the clean-up can't overwrite the rename error reported below.
        std::error_code ignored;
        std::filesystem::remove(part, ignored);
        return std::unexpected(fmt::format("couldn't write {}: {}", path->string(), ec.message()));
    }
    return {};
}

bool autostart_enabled() {
    const auto path = autostart_entry_path();
    std::error_code ec;
    // A link counts when its target is a regular file; a failed lookup gives false instead of
    // throwing.
    return path && std::filesystem::is_regular_file(*path, ec);
}

std::expected<std::filesystem::path, std::string> running_program_path() {
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::unexpected(fmt::format("couldn't find Velto's own program file: {}", ec.message()));
    return path;
}

}  // namespace velto::platform
