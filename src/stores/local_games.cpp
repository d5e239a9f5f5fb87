// Local games: the program filter, the title rule, the bounded walk and the import.
#include "stores/local_games.hpp"

#include "platform/process.hpp"
#include "storage/library.hpp"
#include "storage/lower_case.hpp"
#include "storage/named_rows.hpp"
#include "storage/text.hpp"
#include "stores/store_text.hpp"

#include <algorithm>
#include <array>
#include <fstream>
#include <string_view>

namespace velto::stores {

namespace {

// Finds programs on disk that look like games, names them, tells why one can't be started, and
// adds chosen ones to the library as "Local" copies. find_programs checks the folder, lets
// scan_folder_for_programs walk it with is_game_program as the filter and title_from_program_path
// for the names, then fills in the start problems and sorts by title. import_local_programs stores
// a list in one transaction, keyed by path, and add_found_programs does so on a connection of its
// own. The notice functions at the end turn the outcomes into text. The walk shares one result
// list and one stop flag across its recursion.
constexpr std::array<std::string_view, 22> NOT_GAME_PREFIXES = {
    "unins",        "setup",       "install",          "dotnet",          "physx",        "update",
    "helper",       "redist",      "vc_redist",        "vcredist",        "dxsetup",      "dxwebsetup",
    "crashhandler", "crashreport", "unitycrashhandler", "ue4prereqsetup", "ueprereqsetup", "oalinst",
    "easyanticheat", "battleye",   "cefprocess",       "notification_helper",
};
// Lower case and without the dot, as they are compared with extension_of on a lowered name.
constexpr std::array<std::string_view, 4> PROGRAM_EXTENSIONS = {"exe", "x86", "x86_64", "appimage"};
// The kinds among them that the system starts itself, which it does only with an execute bit.
constexpr std::array<std::string_view, 3> LINUX_EXTENSIONS = {"x86", "x86_64", "appimage"};
// Compared with the whole lower-case stem, so "game" is generic and "game2" is not.
constexpr std::array<std::string_view, 10> GENERIC_STEMS = {"run",  "app",   "x64",   "game",   "play",
                                                            "main", "start", "win64", "client", "launcher"};

constexpr const char* FIND_TARGET = "SELECT id FROM launch_targets WHERE source_id = ? AND source_key = ?";
constexpr const char* INSERT_GAME = "INSERT INTO games (title, sort_title, platform_id) VALUES (?, ?, ?)";
// The states are fixed because the entry comes from a program found on this computer.
constexpr const char* INSERT_TARGET =
    "INSERT INTO launch_targets (game_id, source_id, source_key, entitlement, install_state)\n"
    "             VALUES (?, ?, ?, 'owned', 'installed')";

// The text after the last ".", none for names without one, starting with their only one, or "..".
std::optional<std::string> extension_of(const std::string& name) {
    const auto dot = name.rfind('.');
    // The ".." test is needed because its last dot is at position 1, which would otherwise pass as
    // an empty extension.
    if (dot == std::string::npos || dot == 0 || name == "..") return std::nullopt;
    return name.substr(dot + 1);
}

std::string stem_of(const std::string& name) {
    if (!extension_of(name)) return name;
    return name.substr(0, name.rfind('.'));
}

// None for a path ending in a separator, which has no file name, and for names that aren't UTF-8
// and so can't be shown as text.
std::optional<std::string> valid_name(const std::filesystem::path& path) {
    std::string name = path.filename().string();
    if (name.empty() || !storage::is_valid_utf8(name)) return std::nullopt;
    return name;
}

bool is_separator(char32_t c) { return c == '-' || c == '_' || storage::is_white_space(c); }

std::string collect_title_words(std::string_view text) {
    std::string title;
    std::string word;
    // Runs one step past the last character so that the final word is added too. Runs of
    // separators make no empty words: "My__Cool-Game" gives "My Cool Game".
    for (std::size_t at = 0; at <= text.size();) {
        char32_t c = 0;
        const std::size_t length = at < text.size() ? storage::decode_utf8_at(text, at, c) : 0;
        if (at == text.size() || is_separator(c)) {
            if (!word.empty()) {
                if (!title.empty()) title += ' ';
                title += word;
                word.clear();
            }
            if (at == text.size()) break;
            at += length;
        } else {
            // A length of zero from the decoder is taken as one byte, so the loop moves on
            // whatever the text holds.
            word.append(text.substr(at, length == 0 ? 1 : length));
            at += length == 0 ? 1 : length;
        }
    }
    return title;
}

// Any of the three bits is enough; it isn't checked whether the current user is the one who may
// run the file.
bool has_execute_bit(const std::filesystem::file_status& status) {
    using std::filesystem::perms;
    return (status.permissions() & (perms::owner_exec | perms::group_exec | perms::others_exec)) != perms::none;
}

// A Linux program: a regular file with an execute bit whose content starts as an ELF program or a
// script does. Shared libraries are ELF files with the bit too; their names give them away.
bool is_linux_program(const std::filesystem::path& path, std::string_view lower_name) {
    // The second test catches versioned libraries such as "libfoo.so.1".
    if (lower_name.ends_with(".so") || lower_name.find(".so.") != std::string_view::npos) return false;
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::is_regular_file(status) || !has_execute_bit(status)) return false;
    std::ifstream file(path, std::ios::binary);
    std::array<char, 4> start{};
    file.read(start.data(), start.size());
    // A file shorter than four bytes gives a shorter view, so the zeros left in the buffer are not
    // compared.
    const std::string_view read(start.data(), static_cast<std::size_t>(std::max<std::streamsize>(file.gcount(), 0)));
    // The literal is split because "E" is a hex digit and would otherwise be read as part of the
    // escape.
    return read == "\x7f" "ELF" || read.starts_with("#!");
}

// A file named as a Linux program ("x86", "x86_64", "AppImage") that the system would refuse to
// start, as it has no execute bit. Velto leaves the bit to the person: it never changes a game's files.
bool lacks_execute_bit(const std::filesystem::path& path, const std::string& lower_name) {
    const auto extension = extension_of(lower_name);
    // An "exe" isn't among these kinds, so a missing bit is no obstacle for it here.
    if (!extension || std::ranges::find(LINUX_EXTENSIONS, *extension) == LINUX_EXTENSIONS.end()) return false;
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    return !ec && std::filesystem::is_regular_file(status) && !has_execute_bit(status);
}

std::string lower_file_name(const std::filesystem::path& path) {
    // A name that is not text still names a file that can start; only its kind counts here.
    const std::string name = path.filename().string();
    return storage::is_valid_utf8(name) ? storage::lower_case(name) : name;
}

struct ReadableEntry {
    std::filesystem::path path;
    std::string name;
};

// The kinds of file the scan lists: a program by its extension, an "app" folder, or a Linux program.
// `lower_name` is the file's name in lower case.
bool is_program_kind(const std::filesystem::path& path, const std::string& lower_name) {
    const auto extension = extension_of(lower_name);
    // The name alone decides here. A Linux program without its execute bit is therefore still
    // listed, and program_start_problem then tells the person why it can't start.
    if (extension && std::ranges::find(PROGRAM_EXTENSIONS, *extension) != PROGRAM_EXTENSIONS.end()) return true;
    std::error_code ec;
    if (extension == "app" && std::filesystem::is_directory(path, ec)) return true;
    return is_linux_program(path, lower_name);
}

}  // namespace

bool is_game_program(const std::filesystem::path& path) {
    const auto name = valid_name(path);
    if (!name) return false;
    const std::string lower = storage::lower_case(*name);
    // Cut at the first dot and matched by prefix: "UnityCrashHandler64.exe" becomes
    // "unitycrashhandler64" and is refused. Any name that merely begins with one of the prefixes
    // is refused as well.
    const std::string_view base = std::string_view(lower).substr(0, lower.find('.'));
    if (std::ranges::any_of(NOT_GAME_PREFIXES, [&](std::string_view prefix) { return base.starts_with(prefix); })) {
        return false;
    }
    return is_program_kind(path, lower);
}

// The list of refused prefixes isn't applied here, so a program named "setup.exe" is judged by its
// kind alone. Wine is considered last, once the file is known to be a program.
std::optional<std::string_view> program_start_problem(const std::filesystem::path& path, bool wine_available) {
    const std::string lower = lower_file_name(path);
    if (!is_program_kind(path, lower) || lacks_execute_bit(path, lower)) return NOT_A_PROGRAM_TEXT;
    if (!wine_available && platform::is_windows_program(path)) return NEEDS_WINE_TEXT;
    return std::nullopt;
}

std::string title_from_program_path(const std::filesystem::path& path) {
    std::string stem;
    if (const auto name = valid_name(path)) stem = stem_of(*name);
    if (std::ranges::find(GENERIC_STEMS, storage::lower_case(stem)) != GENERIC_STEMS.end()) {
        // Looks one level up and no further: "Sky_Quest/launcher.exe" becomes "Sky Quest", but
        // "Sky_Quest/x64/game.exe" becomes "x64".
        if (const auto parent = valid_name(path.parent_path()); parent && path.has_parent_path()) stem = *parent;
    }
    std::string title = collect_title_words(stem);
    // Reached with an empty title when the name isn't valid text or holds nothing but separators,
    // as in "---.exe".
    return title.empty() ? "Unnamed game" : title;
}

// Returns false only when stopped. A full list, an unreadable folder and a finished walk all
// return true, so the caller can't tell those apart.
bool scan_folder_for_programs(const std::filesystem::path& folder, int depth, std::vector<FoundProgram>& found,
                              const std::atomic<bool>& stop) {
    // A folder can be as wide and as slow to read as a network share: the stop is looked at for
    // every entry, so a close never waits for the walk.
    std::vector<ReadableEntry> entries;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (stop.load()) return false;
        entries.push_back({it->path(), it->path().filename().string()});
    }
    // Directory order is unspecified; sorting makes the result repeatable, above all which
    // programs make it in before the limit cuts the walk short.
    std::ranges::sort(entries, {}, &ReadableEntry::path);
    for (const ReadableEntry& entry : entries) {
        if (stop.load()) return false;
        // `found` is shared by the whole recursion, so once it is full each outer level stops at
        // its next entry too.
        if (found.size() >= MAX_FOUND_PROGRAMS) return true;
        if (entry.name.starts_with('.') && storage::is_valid_utf8(entry.name)) continue;
        if (is_game_program(entry.path)) {
            found.push_back({title_from_program_path(entry.path), entry.path});
            // A match isn't walked into, so an "app" folder counts as one program and its contents
            // aren't listed separately.
            continue;
        }
        std::error_code type_ec;
        const bool is_folder = std::filesystem::is_directory(entry.path, type_ec);
        // The depth limit also ends walks through links that lead back to a parent folder.
        if (!type_ec && depth < MAX_PROGRAM_DEPTH && is_folder &&
            !scan_folder_for_programs(entry.path, depth + 1, found, stop))
            return false;
    }
    return true;
}

std::expected<std::vector<FoundProgram>, std::string> find_programs(const std::filesystem::path& folder,
                                                                    bool wine_available, const std::atomic<bool>& stop) {
    std::error_code ec;
    // The walk skips folders it can't open without a word, so the chosen folder is tried here
    // first; otherwise an unreadable one would look like one without games.
    std::filesystem::directory_iterator probe(folder, ec);
    if (ec) return std::unexpected(ec.message());
    std::vector<FoundProgram> found;
    // A stopped walk gives an error, not the part of the list gathered so far.
    if (!scan_folder_for_programs(folder, 0, found, stop)) return std::unexpected(std::string("Velto is closing"));
    for (FoundProgram& program : found) program.start_problem = program_start_problem(program.path, wine_available);
    // Ignores case, and programs with the same title keep the order of the walk.
    std::ranges::stable_sort(found, {}, [](const FoundProgram& p) { return storage::lower_case(p.title); });
    return found;
}

storage::Result<std::size_t> import_local_programs(storage::Connection& conn, const std::vector<FoundProgram>& programs) {
    // This row and the "Local" row are made before the transaction, so they can remain when the
    // import fails.
    auto pc_id = storage::ensure_named_row(conn, storage::NamedList::Platforms, "PC");
    if (!pc_id) return std::unexpected(pc_id.error());
    auto local_id = storage::ensure_named_row(conn, storage::NamedList::Sources, "Local");
    if (!local_id) return std::unexpected(local_id.error());

    // Immediate: the lookups decide the writes.
    auto tx = storage::Transaction::begin(conn);
    if (!tx) return std::unexpected(tx.error());
    std::size_t added = 0;
    for (const FoundProgram& program : programs) {
        // The path is the key exactly as spelled, so the same file reached by another spelling
        // counts as a different program.
        const std::string key = program.path.string();
        auto existing = conn.query_value<std::int64_t>(FIND_TARGET, *local_id, key);
        if (!existing) return std::unexpected(existing.error());
        // Also catches a path repeated within the list, since its first insert is already visible
        // on this connection.
        if (*existing) continue;
        // Each new program gets its own game, even when one with the same sort title exists;
        // unlike the store import, nothing is joined.
        if (auto game = conn.execute(INSERT_GAME, program.title, storage::sort_title(program.title), *pc_id); !game) {
            return std::unexpected(game.error());
        }
        // The id is read before the insert runs, so it is still that of the game added just above.
        if (auto target = conn.execute(INSERT_TARGET, conn.last_insert_rowid(), *local_id, key); !target) {
            return std::unexpected(target.error());
        }
        ++added;
    }
    if (auto done = tx->commit(); !done) return std::unexpected(done.error());
    return added;
}

storage::Result<std::size_t> add_found_programs(const std::filesystem::path& library_path,
                                                const std::vector<FoundProgram>& programs) {
    auto conn = storage::open_library_db(library_path);
    if (!conn) return std::unexpected(conn.error());
    return import_local_programs(*conn, programs);
}

std::optional<std::string> folder_scan_notice(const std::filesystem::path& folder,
                                              const std::expected<std::vector<FoundProgram>, std::string>& scan) {
    if (!scan) return "Couldn't look in " + folder.string() + ": " + scan.error();
    if (!scan->empty()) return std::nullopt;
    return "Didn't find any games in " + folder.string() + ". Velto looks for programs up to four folders deep.";
}

std::string program_refused_notice(const std::filesystem::path& program, std::string_view problem) {
    // Adds the full stop itself, so `problem` should come without one.
    return "Couldn't add " + program.filename().string() + ": " + std::string(problem) + ".";
}

// `asked` picks between singular and plural when nothing was added; otherwise `added` does. With
// three asked and one new, the text says 1 game was added and doesn't mention the two skipped.
std::string programs_added_notice(const storage::Result<std::size_t>& added, std::size_t asked) {
    const bool one = asked == 1;
    if (!added) return (one ? "Couldn't add it, and nothing was changed: " : "Couldn't add them, and nothing was changed: ") +
                       added.error().message;
    if (*added == 0) return one ? "That game is already in your library." : "Those are already in your library.";
    if (*added == 1) return "Added 1 game. Find it under the Local store.";
    return "Added " + std::to_string(*added) + " games. Find them under the Local store.";
}

}  // namespace velto::stores
