// Opening the library file: the two openers, their connection settings and the schema version.
#pragma once

#include "storage/db.hpp"

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace velto::storage {

/// The library file's name inside the data folder.
inline constexpr std::string_view LIBRARY_FILE_NAME = "library.db";

/// The schema version this build writes; a file's `user_version` moves up to it one migration at a time.
inline constexpr int LIBRARY_VERSION = 9;

/// The current profile, evaluated by SQLite inside every statement that reads or writes a person's data.
inline constexpr std::string_view CURRENT_PROFILE_SQL =
    "COALESCE((SELECT CAST(value AS INTEGER) FROM settings WHERE key = 'profile'), 1)";

/// Opens the library read-write, creating it when missing, and brings its schema up to version 9.
/// An older library (versions 1 to 8) is first copied to "<file>.before-v<next version>" unless that
/// backup already exists. A library with a newer or a negative version is opened as it is. The query
/// indexes are not made here (see `create_query_indexes`). When the library can't be opened because
/// its folder is read-only, its disk is full or the file is read-only, the error's message says so,
/// naming the folder or file, and what to do; SQLite's code is kept.
Result<Connection> open_library_db(const std::filesystem::path& path);

/// Opens an existing library read-only, with the same connection settings and no version check.
Result<Connection> open_library_read_only(const std::filesystem::path& path);

/// Folds the write-ahead log into the library file and empties it, for a normal close: called once
/// every other connection of the program is closed, so that the file alone holds everything that run
/// wrote. Its own connection is then the last one, whose close also removes the log. Fails when
/// another connection (another process) still holds part of the log, or the file cannot be opened.
Status checkpoint_library(const std::filesystem::path& path);

/// Reads the schema version ("PRAGMA user_version").
Result<std::int64_t> query_user_version(Connection& conn);

}  // namespace velto::storage
