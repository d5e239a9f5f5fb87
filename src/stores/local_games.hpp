// Games that no store knows: programs found in a folder, their titles, and adding chosen ones to
// the library as "PC" games of the store "Local".
#pragma once

#include "storage/db.hpp"

#include <atomic>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto::stores {

/// Programs one folder scan finds at most.
inline constexpr std::size_t MAX_FOUND_PROGRAMS = 500;
/// The deepest level the walk enters, counting the chosen folder as 0.
inline constexpr int MAX_PROGRAM_DEPTH = 4;

struct FoundProgram {
    std::string title;
    std::filesystem::path path;
    /// Why it cannot start, in the scan's words (a Windows program where no Wine is there, a Linux
    /// program without its execute bit); none when it can.
    std::optional<std::string_view> start_problem{};

    friend bool operator==(const FoundProgram&, const FoundProgram&) = default;
};

/// Whether the entry looks like a game's program: an "exe", "x86", "x86_64" or "appimage" file, an
/// "app" folder, or a Linux program (a file with an execute bit that is an ELF program or a "#!"
/// script, shared libraries left out), whose name does not start like an installer, updater or
/// helper.
bool is_game_program(const std::filesystem::path& path);

/// What the folder scan says of a Windows program where no Wine is there to start it.
inline constexpr std::string_view NEEDS_WINE_TEXT = "Needs Wine to start, and Wine isn't installed";
/// What the folder scan says of a file that is no program it would list.
inline constexpr std::string_view NOT_A_PROGRAM_TEXT =
    "Isn't a program that can start: a Linux program or script needs its execute bit";

/// Why the program at `path` cannot start, in the folder scan's words, by the scan's own checks
/// (the file kinds of `is_game_program`, without its name rule, and Wine for a Windows program);
/// nothing when it can. Reads the file's first bytes.
std::optional<std::string_view> program_start_problem(const std::filesystem::path& path, bool wine_available);

/// The title to show: the file's stem (or its folder's name for stems like "launcher"), with "-"
/// and "_" read as spaces and white space collapsed; "Unnamed game" when nothing is left.
std::string title_from_program_path(const std::filesystem::path& path);

/// Appends the programs in `folder` and the folders below it, in name order, down to
/// MAX_PROGRAM_DEPTH and up to MAX_FOUND_PROGRAMS. Unreadable folders and entries are skipped.
/// Returns at the next entry once `stop` is set; false then.
bool scan_folder_for_programs(const std::filesystem::path& folder, int depth, std::vector<FoundProgram>& found,
                              const std::atomic<bool>& stop);

/// The programs of one folder scan sorted by their lower-cased titles (a stable sort), or the
/// reason the folder itself cannot be read. Each program that cannot start carries the reason
/// (`program_start_problem`). A walk that `stop` ends early (Velto closing) is the error "Velto is
/// closing".
std::expected<std::vector<FoundProgram>, std::string> find_programs(const std::filesystem::path& folder,
                                                                    bool wine_available, const std::atomic<bool>& stop);

/// Adds each program whose path is not a "Local" copy yet as a new game, in one transaction;
/// returns how many were added. The path is kept byte for byte, so any path the system gives can
/// be started again and two paths never collide. On error nothing of the list stays.
storage::Result<std::size_t> import_local_programs(storage::Connection& conn, const std::vector<FoundProgram>& programs);

/// The add job's body: opens the library at `library_path` read-write and imports the programs.
storage::Result<std::size_t> add_found_programs(const std::filesystem::path& library_path,
                                                const std::vector<FoundProgram>& programs);

/// The notice after a scan: none when it found programs (the checklist opens instead).
std::optional<std::string> folder_scan_notice(const std::filesystem::path& folder,
                                              const std::expected<std::vector<FoundProgram>, std::string>& scan);

/// The notice after a chosen program was refused for `problem`.
std::string program_refused_notice(const std::filesystem::path& program, std::string_view problem);

/// The notice after adding `asked` programs.
std::string programs_added_notice(const storage::Result<std::size_t>& added, std::size_t asked);

}  // namespace velto::stores
