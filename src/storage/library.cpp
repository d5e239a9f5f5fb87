// The two openers of the library file and the one-time backup made before a migration.
#include "storage/library.hpp"

#include "storage/migrations.hpp"

#include <fmt/format.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <system_error>

namespace velto::storage {

namespace {

// The file is mapped up to 64 MiB, whatever its size: the pages a scan touches stay in the process
// while the map holds them, so a larger library would otherwise keep more of itself resident. Reads
// past the map go through each connection's page cache of 32 MiB.
constexpr const char* CONNECTION_SETTINGS =
    "PRAGMA foreign_keys = ON;"
    "PRAGMA synchronous = NORMAL;"
    "PRAGMA mmap_size = 67108864;"
    "PRAGMA cache_size = -32768;";

// Copies the library as it is to "<file>.before-v<next>", once: a backup that exists is kept.
// The copy is written under a ".part" name and moved into place, so a crash mid-copy never leaves
// a truncated file that would stand in for the real backup later.
Status back_up_before(Connection& conn, std::int64_t next_version) {
    const char* main_file = sqlite3_db_filename(conn.raw(), "main");
    if (main_file == nullptr || *main_file == '\0') return {};
    const std::filesystem::path backup = std::string(main_file) + ".before-v" + std::to_string(next_version);
    std::error_code ec;
    if (std::filesystem::exists(backup, ec)) return {};

    std::filesystem::path part = backup;
    part += ".part";
    std::filesystem::remove(part, ec);
    auto stmt = conn.prepare("VACUUM INTO ?");
    if (!stmt) return std::unexpected(stmt.error());
    if (auto bound = stmt->bind(1, part.string()); !bound) return bound;
    if (auto copied = stmt->run(); !copied) {
        std::filesystem::remove(part, ec);
        return std::unexpected(copied.error());
    }
    std::filesystem::rename(part, backup, ec);
    if (ec) {
        std::filesystem::remove(part, ec);
        return std::unexpected(DbError{SQLITE_CANTOPEN, "cannot write the backup " + backup.string() + ": " +
                                                            ec.message()});
    }
    return {};
}

Status set_up_read_write(Connection& conn) {
    // WAL is a property of the file; the mode SQLite reports back is not needed.
    if (auto done = conn.execute_batch("PRAGMA journal_mode = WAL;"); !done) return done;
    if (auto done = conn.execute_batch(CONNECTION_SETTINGS); !done) return done;
    auto version = query_user_version(conn);
    if (!version) return std::unexpected(version.error());
    if (*version < 0 || *version > LIBRARY_VERSION) return {};  // newer than this build: opened as it is
    if (*version < LIBRARY_VERSION) {
        if (*version >= 1) {
            if (auto done = back_up_before(conn, *version + 1); !done) return done;
        }
        if (auto done = migrate_to(conn, LIBRARY_VERSION); !done) return done;
    }
    return {};
}

constexpr std::string_view LEFT_AS_IT_WAS = " The library was left as it was.";

// What stops the library in `file` from being opened for writing, as the folder and its disk tell
// it now, in words that say what to do; none when they tell nothing. SQLite's own words for these
// ("unable to open database file", "disk I/O error") name neither the folder nor the cause.
std::optional<std::string> open_problem(const DbError& error, const std::filesystem::path& file) {
    const int primary = error.code & 0xff;
    if (primary != SQLITE_CANTOPEN && primary != SQLITE_READONLY && primary != SQLITE_IOERR && primary != SQLITE_FULL &&
        primary != SQLITE_PERM)
        return std::nullopt;
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    if (::access(folder.c_str(), W_OK) != 0 && (errno == EROFS || errno == EACCES || errno == EPERM)) {
        const char* why = errno == EROFS ? "its disk is mounted read-only" : "you may not write to it";
        return fmt::format("the library's folder {} is read-only ({}), so the library cannot be opened. Make the folder "
                           "writable, or start Velto with --data-dir and a folder it can write to.{}",
                           folder.string(), why, LEFT_AS_IT_WAS);
    }
    struct statvfs disk{};
    const bool full = ::statvfs(folder.c_str(), &disk) == 0 && disk.f_bavail == 0;
    if (primary == SQLITE_FULL || full)
        return fmt::format("the disk holding the library's folder {} is full, so the library cannot be opened. Free "
                           "some space on it, then start Velto again.{}",
                           folder.string(), LEFT_AS_IT_WAS);
    std::error_code ignored;
    if (std::filesystem::exists(file, ignored) && ::access(file.c_str(), W_OK) != 0)
        return fmt::format("the library file {} is read-only, so it cannot be opened. Make it writable, or start Velto "
                           "with --data-dir and another folder.{}",
                           file.string(), LEFT_AS_IT_WAS);
    return std::nullopt;
}

DbError explained(DbError error, const std::filesystem::path& file) {
    if (auto problem = open_problem(error, file)) error.message = std::move(*problem);
    return error;
}

}  // namespace

Result<std::int64_t> query_user_version(Connection& conn) {
    auto version = conn.query_value<std::int64_t>("PRAGMA user_version");
    if (!version) return std::unexpected(version.error());
    return version->value_or(0);
}

Result<Connection> open_library_db(const std::filesystem::path& path) {
    auto conn = Connection::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI |
                                           SQLITE_OPEN_NOMUTEX);
    if (!conn) return std::unexpected(explained(std::move(conn.error()), path));
    if (auto ready = set_up_read_write(*conn); !ready) return std::unexpected(explained(std::move(ready.error()), path));
    return conn;
}

Status checkpoint_library(const std::filesystem::path& path) {
    auto conn = Connection::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
    if (!conn) return std::unexpected(conn.error());
    auto stmt = conn->prepare("PRAGMA wal_checkpoint(TRUNCATE)");
    if (!stmt) return std::unexpected(stmt.error());
    auto row = stmt->step();
    if (!row) return std::unexpected(row.error());
    // The first column is 1 when a reader or writer elsewhere kept the log from being emptied.
    if (*row && stmt->get<std::int64_t>(0).value_or(1) != 0)
        return std::unexpected(DbError{SQLITE_BUSY, "another connection still uses the library's log"});
    return {};
}

Result<Connection> open_library_read_only(const std::filesystem::path& path) {
    auto conn = Connection::open(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
    if (!conn) return conn;
    if (auto done = conn->execute_batch(CONNECTION_SETTINGS); !done) return std::unexpected(done.error());
    return conn;
}

}  // namespace velto::storage
