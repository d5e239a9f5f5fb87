// Whether the process that named a file is still running, whatever copy of the program it runs:
// each writing process holds a lock file of its own in a folder, under a name that no other process
// has had or will have (a process id is reused, so it is not one), for as long as it runs. The
// system lets go of the lock when the process ends, however it ends.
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
/// starts. Cheap once held. The error's text when it cannot be made or locked.
std::expected<void, std::string> hold_writer_lock(const std::filesystem::path& folder);

/// Whether the writer `token` still holds its lock in `folder`. False once its process has ended
/// or when it never had one there; true for this process's own token and, to keep its files safe,
/// when the lock can't be tested.
bool writer_is_running(const std::filesystem::path& folder, std::string_view token);

/// Removes the lock files in `folder` whose processes have ended; how many.
std::size_t remove_ended_writer_locks(const std::filesystem::path& folder);

}  // namespace velto::platform
