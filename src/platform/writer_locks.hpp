// Whether the process that named a file is still running, whatever copy of the program it runs:
// each writing process holds a lock file of its own in a folder, under a name that no other process
// has had or will have (a process id is reused, so it is not one), for as long as it runs. The
// system lets go of the lock when the process ends, however it ends. A lock file can also go while
// its writer runs (removed by hand, or by a tool that prunes the folder), and some file systems
// refuse locks altogether: a missing or untestable lock is never taken for an ended writer.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace velto::platform {

/// This process's name among the writers: 16 hexadecimal digits drawn at random once.
const std::string& writer_token();

/// Whether `text` has the form of a writer_token: 16 digits 0-9, a-f.
bool is_writer_token(std::string_view text);

/// Makes sure this process holds its lock in `folder` (made when missing): the file named after
/// writer_token() with ".lock", locked shared until the process ends, never handed to a program it
/// starts. Each call checks that the file at that name is still the one it holds, and makes it
/// again when it was removed or replaced; the file only ever appears already locked. Where the
/// lock is refused (a file system without locks), no lock file is left behind, so that nobody
/// takes this process for ended. The error's text when it cannot be made or locked.
std::expected<void, std::string> hold_writer_lock(const std::filesystem::path& folder);

/// What a lock file in a folder tells of its writer.
enum class WriterState {
    Running,  ///< its lock is held: the writer runs (or it is this process)
    Ended,    ///< its lock file is there and nobody holds it: the writer has ended
    Unknown,  ///< no lock file, or one whose lock can't be tested: it may still run
};

/// What the lock of the writer `token` in `folder` tells of it.
WriterState writer_state(const std::filesystem::path& folder, std::string_view token);

/// Removes the lock files in `folder` whose processes have ended, and the half-made ones they
/// left; how many lock files went.
std::size_t remove_ended_writer_locks(const std::filesystem::path& folder);

}  // namespace velto::platform
