// The library file: creation, migration from every earlier version, backups, connections, search index.
#include "storage/library.hpp"
#include "storage/migrations.hpp"
#include "storage/query.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <random>
#include <stdexcept>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace velto::storage {
namespace {

using testing::TempDir;

// The value of a result that must have succeeded; a failure ends the test with its message.
template <class T>
T value_of(Result<T> result) {
    if (!result) throw std::runtime_error(result.error().message);
    return std::move(*result);
}

template <class T>
std::optional<T> scalar(Connection& conn, const std::string& sql) {
    return value_of(conn.query_value<T>(sql));
}

std::int64_t count(Connection& conn, const std::string& sql) { return scalar<std::int64_t>(conn, sql).value_or(-1); }

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

Connection raw_connection(const std::filesystem::path& path) {
    return value_of(Connection::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
}

void exec(Connection& conn, const std::string& sql) {
    auto done = conn.execute_batch(sql);
    ASSERT_TRUE(done.has_value()) << done.error().message << "\n" << sql;
}

// A small library as an older Velto left it at `version`: two Steam games and two GOG games with
// favourite and hidden flags, art rows, store information and a setting, in that version's schema.
void write_old_library(const std::filesystem::path& path, int version) {
    Connection conn = raw_connection(path);
    exec(conn, "PRAGMA journal_mode = WAL");
    ASSERT_TRUE(migrate_to(conn, version).has_value());
    exec(conn, "INSERT INTO platforms (id, name) VALUES (1, 'PC');"
               "INSERT INTO sources (id, name) VALUES (1, 'Steam'), (2, 'GOG');");
    const bool flags_on_games = version < 7;
    const char* games[][4] = {
        // title, sort title, favourite, hidden
        {"Éclair Quest", "éclair quest", "1", "0"},
        {"Hollow Drift", "hollow drift", "0", "1"},
        {"Pine Harbor", "pine harbor", "1", "1"},
        {"Night Signal", "night signal", "0", "0"},
    };
    for (int i = 0; i < 4; ++i) {
        const std::string id = std::to_string(i + 1);
        std::string sql = "INSERT INTO games (id, title, sort_title, platform_id, release_year";
        sql += flags_on_games ? ", favorite, hidden" : "";
        sql += std::string(") VALUES (") + id + ", '" + games[i][0] + "', '" + games[i][1] + "', 1, 2001";
        sql += flags_on_games ? std::string(", ") + games[i][2] + ", " + games[i][3] : "";
        sql += ");";
        // Games 1 and 3 are Steam copies, 2 and 4 GOG copies.
        sql += "INSERT INTO launch_targets (game_id, source_id, source_key, entitlement, install_state) VALUES (" + id +
               ", " + (i % 2 == 0 ? "1" : "2") + ", 'key" + id + "', 'owned', 'installed');";
        if (!flags_on_games && (games[i][2][0] == '1' || games[i][3][0] == '1')) {
            sql += std::string("INSERT INTO profile_game (profile_id, game_id, favorite, hidden) VALUES (1, ") + id +
                   ", " + games[i][2] + ", " + games[i][3] + ");";
        }
        exec(conn, sql);
    }
    if (version <= 2) {
        exec(conn, "INSERT INTO media_assets (game_id, kind, path) VALUES (1, 'cover', 'media/1/cover.jpg'),"
                   " (2, 'cover', 'media/2/cover.jpg');");
    } else {
        exec(conn, "INSERT INTO media_assets (game_id, kind, path, thumb_path) VALUES"
                   " (1, 'cover', 'media/1/cover.jpg', 'thumbs/1.jpg'), (1, 'banner', NULL, NULL),"
                   " (2, 'cover', 'media/2/cover.jpg', 'thumbs/2.jpg');");
    }
    if (version >= 2) exec(conn, "INSERT INTO settings (key, value) VALUES ('volume', '75');");
    if (version >= 5) exec(conn, "UPDATE games SET info_fetched_at = 1700000000;");
}

TEST(LibraryFile, NewFileIsCreatedAtTheCurrentVersion) {
    TempDir dir;
    const auto path = dir / "library.db";
    {
        Connection conn = value_of(open_library_db(path));
        EXPECT_EQ(value_of(query_user_version(conn)), 9);
        EXPECT_EQ(scalar<std::string>(conn, "PRAGMA journal_mode"), "wal");
        EXPECT_EQ(count(conn, "SELECT count(*) FROM profiles WHERE id = 1 AND name = 'Me'"), 1);
        EXPECT_EQ(count(conn, "SELECT count(*) FROM profiles"), 1);
        EXPECT_EQ(count(conn, "SELECT count(*) FROM settings"), 0);
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        EXPECT_EQ(entry.path().filename().string().find(".before-v"), std::string::npos) << entry.path();
    }
}

TEST(LibraryFile, EveryConnectionGetsTheSameSettings) {
    TempDir dir;
    const auto path = dir / "library.db";
    Connection writer = value_of(open_library_db(path));
    Connection reader = value_of(open_library_read_only(path));
    for (Connection* conn : {&writer, &reader}) {
        EXPECT_EQ(scalar<std::int64_t>(*conn, "PRAGMA foreign_keys"), 1);
        EXPECT_EQ(scalar<std::int64_t>(*conn, "PRAGMA synchronous"), 1);  // NORMAL
        EXPECT_EQ(scalar<std::int64_t>(*conn, "PRAGMA mmap_size"), 67108864);
        EXPECT_EQ(scalar<std::int64_t>(*conn, "PRAGMA cache_size"), -32768);
    }
    EXPECT_EQ(scalar<std::string>(reader, "PRAGMA journal_mode"), "wal");
}

// A connection that finds the write lock taken waits for it, noting its wait all the while, so that
// the index build can give way; told not to wait, it tries once, notes it all the same and is busy.
TEST(LibraryFile, AConnectionWaitsForATakenLockAndNotesItsWait) {
    TempDir dir;
    const auto path = dir / "library.db";
    Connection holder = value_of(open_library_db(path));
    ASSERT_TRUE(holder.execute_batch("BEGIN IMMEDIATE"));

    std::atomic<bool> written{false};
    std::thread waiting([&] {
        Connection patient = value_of(open_library_db(path));
        written = patient.execute("INSERT INTO profiles (name) VALUES ('Sam')").has_value();
    });
    // Noted again and again while it lasts (the lock is held until the commit below).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!lock_waits::recent(std::chrono::milliseconds(50)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(lock_waits::recent(std::chrono::milliseconds(50)));

    Connection hasty = value_of(open_library_db(path));
    hasty.set_lock_wait(std::chrono::milliseconds(0));
    const auto refused = hasty.execute("INSERT INTO profiles (name) VALUES ('Kim')");
    ASSERT_FALSE(refused);
    EXPECT_TRUE(is_busy(refused.error())) << refused.error().message;

    ASSERT_TRUE(holder.execute_batch("COMMIT"));
    waiting.join();
    EXPECT_TRUE(written);
    EXPECT_EQ(count(holder, "SELECT count(*) FROM profiles WHERE name = 'Sam'"), 1);
}

class MigrationFrom : public ::testing::TestWithParam<int> {};

TEST_P(MigrationFrom, EarlierLibraryReachesVersion9WithNothingLost) {
    const int version = GetParam();
    TempDir dir;
    const auto path = dir / "library.db";
    write_old_library(path, version);

    Connection conn = value_of(open_library_db(path));
    EXPECT_EQ(value_of(query_user_version(conn)), 9);

    // The one backup holds the library as it was.
    const auto backup = dir / ("library.db.before-v" + std::to_string(version + 1));
    ASSERT_TRUE(std::filesystem::exists(backup));
    {
        Connection old = value_of(open_library_read_only(backup));
        EXPECT_EQ(value_of(query_user_version(old)), version);
        EXPECT_EQ(count(old, "SELECT count(*) FROM games"), 4);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / ("library.db.before-v" + std::to_string(version + 2))));

    EXPECT_EQ(count(conn, "SELECT count(*) FROM games"), 4);
    EXPECT_EQ(count(conn, "SELECT count(*) FROM launch_targets"), 4);
    EXPECT_EQ(scalar<std::string>(conn, "SELECT title FROM games WHERE id = 1"), "Éclair Quest");

    // Favourite and hidden flags belong to profile 1, one row per game that had either.
    EXPECT_EQ(scalar<std::string>(conn, "SELECT group_concat(game_id || ':' || favorite || hidden, ' ') FROM "
                                        "(SELECT * FROM profile_game WHERE profile_id = 1 ORDER BY game_id)"),
              "1:10 2:01 3:11");

    // Covers of version 1 and 2 became their own thumbnails; art recorded as missing before
    // version 4 is asked for again, while a later "missing" record stays.
    if (version <= 2) {
        EXPECT_EQ(count(conn, "SELECT count(*) FROM media_assets WHERE thumb_path = path"), 2);
    } else {
        EXPECT_EQ(count(conn, "SELECT count(*) FROM media_assets WHERE path IS NULL"), version >= 4 ? 1 : 0);
    }

    // Libraries from before the profile change resume their Steam downloads and refetch item kinds.
    const auto pending = scalar<std::string>(conn, "SELECT value FROM settings WHERE key = 'steam_art_pending'");
    EXPECT_EQ(pending, version < 7 ? std::optional<std::string>("true") : std::nullopt);
    EXPECT_EQ(count(conn, "SELECT count(*) FROM games WHERE info_fetched_at IS NULL"),
              version < 5 ? 4 : version < 7 ? 2 : 0);
    if (version >= 2) {
        EXPECT_EQ(scalar<std::string>(conn, "SELECT value FROM settings WHERE key = 'volume'"), "75");
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, MigrationFrom, ::testing::Range(1, 9),
                         [](const auto& param_info) { return "v" + std::to_string(param_info.param); });

// Every schema object and every row of every table, one line each, to compare two files by.
std::string dump_library(Connection& conn) {
    std::string out;
    const auto dump_rows = [&](const std::string& sql) {
        auto stmt = value_of(conn.prepare(sql));
        while (value_of(stmt.step())) {
            for (int i = 0; i < sqlite3_column_count(stmt.raw()); ++i) {
                const unsigned char* text = sqlite3_column_text(stmt.raw(), i);
                out += text != nullptr ? reinterpret_cast<const char*>(text) : "NULL";
                out += '|';
            }
            out += '\n';
        }
    };
    dump_rows("SELECT type, name, tbl_name, sql FROM sqlite_schema ORDER BY type, name");
    std::vector<std::string> tables;
    {
        auto stmt = value_of(conn.prepare("SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name"));
        while (value_of(stmt.step())) tables.push_back(value_of(stmt.get<std::string>(0)));
    }
    for (const std::string& table : tables) {
        out += table + ":\n";
        dump_rows("SELECT * FROM \"" + table + "\" ORDER BY 1");
    }
    return out;
}

TEST(LibraryFile, FailedMigrationKeepsTheLastCommittedVersion) {
    TempDir dir;
    const auto path = dir / "library.db";
    // A stray index takes the name of one that migration 7 creates near its end, after it has made
    // the profile tables, moved the flags and dropped the old columns.
    const std::string stray = "CREATE INDEX collection_games_by_game ON platforms (name)";
    write_old_library(path, 5);
    {
        Connection conn = raw_connection(path);
        exec(conn, stray);
    }
    // The same library moved on by migration 6 alone, as the failed open must leave it.
    const auto expected_path = dir / "expected.db";
    write_old_library(expected_path, 5);
    std::string expected;
    {
        Connection conn = raw_connection(expected_path);
        exec(conn, stray);
        ASSERT_TRUE(migrate_to(conn, 6).has_value());
        expected = dump_library(conn);
    }

    auto failed = open_library_db(path);
    ASSERT_FALSE(failed.has_value());
    EXPECT_NE(failed.error().message.find("already exists"), std::string::npos) << failed.error().message;

    const auto backup = dir / "library.db.before-v6";
    const std::string backup_bytes = read_file(backup);
    {
        Connection conn = raw_connection(path);
        EXPECT_EQ(value_of(query_user_version(conn)), 6);
        EXPECT_EQ(dump_library(conn), expected);
        exec(conn, "DROP INDEX collection_games_by_game");
    }
    // The next open goes on from migration 7; the first backup is kept as it was.
    Connection conn = value_of(open_library_db(path));
    EXPECT_EQ(value_of(query_user_version(conn)), 9);
    EXPECT_EQ(count(conn, "SELECT count(*) FROM profile_game"), 3);
    EXPECT_EQ(read_file(backup), backup_bytes);
}

TEST(LibraryFile, ExistingBackupIsNeverOverwritten) {
    TempDir dir;
    const auto path = dir / "library.db";
    write_old_library(path, 5);
    std::ofstream(dir / "library.db.before-v6") << "an earlier backup";

    Connection conn = value_of(open_library_db(path));
    EXPECT_EQ(value_of(query_user_version(conn)), 9);
    EXPECT_EQ(read_file(dir / "library.db.before-v6"), "an earlier backup");
}

TEST(LibraryFile, BackupThatCannotBeWrittenStopsTheMigration) {
    TempDir dir;
    const auto path = dir / "library.db";
    write_old_library(path, 5);
    // A folder in the way of the backup's temporary file.
    std::filesystem::create_directories(dir / "library.db.before-v6.part" / "busy");

    EXPECT_FALSE(open_library_db(path).has_value());
    Connection conn = raw_connection(path);
    EXPECT_EQ(value_of(query_user_version(conn)), 5);
    EXPECT_FALSE(std::filesystem::exists(dir / "library.db.before-v6"));
}

TEST(LibraryFile, NewerOrNegativeVersionsOpenUntouched) {
    for (const int version : {12, -3}) {
        SCOPED_TRACE(version);
        TempDir dir;
        const auto path = dir / "library.db";
        {
            Connection conn = raw_connection(path);
            exec(conn, "CREATE TABLE future (x); PRAGMA user_version = " + std::to_string(version));
        }
        Connection conn = value_of(open_library_db(path));
        EXPECT_EQ(value_of(query_user_version(conn)), version);
        EXPECT_EQ(count(conn, "SELECT count(*) FROM sqlite_schema"), 1);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3);  // db, -wal, -shm
    }
}

TEST(LibraryFile, CurrentLibraryIsOpenedWithoutChanges) {
    TempDir dir;
    const auto path = dir / "library.db";
    std::int64_t schema_version = 0;
    {
        Connection conn = value_of(open_library_db(path));
        schema_version = value_of(conn.query_value<std::int64_t>("PRAGMA schema_version")).value_or(-1);
    }
    Connection conn = value_of(open_library_db(path));
    EXPECT_EQ(value_of(conn.query_value<std::int64_t>("PRAGMA schema_version")), schema_version);
    EXPECT_EQ(sqlite3_total_changes(conn.raw()), 0);
}

// A writer in the middle of a transaction (the art run, the database thread) never keeps another
// part of Velto from opening the library, with or without the query indexes; one that went missing
// is made again.
TEST(LibraryFile, OpeningWaitsForNoWriterOnceTheIndexesExist) {
    TempDir dir;
    const auto path = dir / "library.db";
    Connection writer = value_of(open_library_db(path));
    ASSERT_TRUE(writer.execute_batch("BEGIN IMMEDIATE; INSERT INTO profiles (name) VALUES ('Sam')"));
    auto opened = open_library_db(path);
    ASSERT_TRUE(opened.has_value()) << opened.error().message;
    ASSERT_TRUE(writer.execute_batch("COMMIT"));

    ASSERT_TRUE(storage::create_query_indexes(writer));
    ASSERT_TRUE(writer.execute_batch("BEGIN IMMEDIATE; INSERT INTO profiles (name) VALUES ('Ann')"));
    auto again = open_library_db(path);
    ASSERT_TRUE(again.has_value()) << again.error().message;
    ASSERT_TRUE(writer.execute_batch("COMMIT"));

    ASSERT_TRUE(writer.execute_batch("DROP INDEX games_by_review"));
    ASSERT_TRUE(storage::create_query_indexes(writer));
    EXPECT_EQ(count(writer, "SELECT count(*) FROM sqlite_schema WHERE name = 'games_by_review'"), 1);
}

TEST(LibraryFile, ReadOnlyConnectionReadsButNeverWrites) {
    TempDir dir;
    const auto path = dir / "library.db";
    EXPECT_FALSE(open_library_read_only(path).has_value());  // never creates the file
    (void)value_of(open_library_db(path));

    Connection reader = value_of(open_library_read_only(path));
    EXPECT_EQ(count(reader, "SELECT count(*) FROM profiles"), 1);
    auto write = reader.execute("INSERT INTO profiles (name) VALUES ('Sam')");
    ASSERT_FALSE(write.has_value());
    EXPECT_EQ(write.error().code & 0xff, SQLITE_READONLY);
}

// A reader's transaction ends, and its snapshot with it, even when another thread's interrupt
// reaches its ROLLBACK: the reader then sees what was written after it, as the database thread's
// queries must after its read-ahead was interrupted.
TEST(LibraryFile, AnInterruptedReaderLeavesItsTransaction) {
    TempDir dir;
    const auto path = dir / "library.db";
    Connection writer = value_of(open_library_db(path));
    Connection reader = value_of(open_library_read_only(path));
    const auto interrupt = InterruptHandle::of(reader);
    // One interrupt at a time, a few microseconds apart at random, as a person's requests come: some
    // of them reach a ROLLBACK.
    std::atomic<bool> interrupting{true};
    std::thread interrupter([&] {
        std::minstd_rand random(7);
        [[maybe_unused]] volatile std::uint32_t spun = 0;
        while (interrupting.load()) {
            interrupt->interrupt();
            for (std::uint32_t spin = random() % 20000; spin > 0; --spin) spun = spin;
        }
    });
    int left_open_at = -1;
    for (int round = 0; round < 3000 && left_open_at < 0; ++round) {
        {
            auto tx = Transaction::begin(reader, Transaction::Kind::Deferred);
            if (tx) (void)reader.query_value<std::int64_t>("SELECT count(*) FROM platforms");
        }
        if (reader.in_transaction()) left_open_at = round;
    }
    interrupting = false;
    interrupter.join();
    interrupt->clear();
    EXPECT_EQ(left_open_at, -1) << "the reader was left in its transaction";
    exec(writer, "INSERT INTO platforms (name) VALUES ('Written after')");
    EXPECT_EQ(count(reader, "SELECT count(*) FROM platforms WHERE name = 'Written after'"), 1);
}

TEST(LibraryFile, SearchIndexFollowsTheGamesTable) {
    TempDir dir;
    Connection conn = value_of(open_library_db(dir / "library.db"));
    exec(conn, "INSERT INTO platforms (id, name) VALUES (1, 'PC');"
               "INSERT INTO sources (id, name) VALUES (1, 'Steam');"
               "INSERT INTO games (id, title, sort_title, platform_id, edition) VALUES"
               " (1, 'Éclair', 'éclair', 1, NULL), (2, 'Stone Path', 'stone path', 1, 'Deluxe');");
    auto matches = [&](const std::string& query) {
        return value_of(conn.query_value<std::string>(
                            "SELECT coalesce(group_concat(rowid), '') FROM game_fts WHERE game_fts MATCH ?", query))
            .value_or("?");
    };
    EXPECT_EQ(matches("eclair"), "1");  // accents folded
    EXPECT_EQ(matches("\"ecl\"*"), "1");
    EXPECT_EQ(matches("deluxe"), "2");  // the edition is searched too

    {
        auto tx = value_of(Transaction::begin(conn));
        exec(conn, "UPDATE games SET title = 'Granite Path' WHERE id = 2");
        EXPECT_EQ(matches("stone"), "");  // seen inside the writer's own transaction
        EXPECT_EQ(matches("granite"), "2");
    }  // rolled back
    EXPECT_EQ(matches("stone"), "2");

    exec(conn, "INSERT INTO launch_targets (game_id, source_id, source_key) VALUES (1, 1, '10');"
               "INSERT INTO media_assets (game_id, kind, path) VALUES (1, 'cover', 'media/1.jpg');"
               "INSERT INTO screenshots (game_id, ordinal, url) VALUES (1, 0, 'http://127.0.0.1/1.jpg');"
               "INSERT INTO profile_game (profile_id, game_id, favorite) VALUES (1, 1, 1);"
               "INSERT INTO collections (id, profile_id, name) VALUES (1, 1, 'Mine');"
               "INSERT INTO collection_games (collection_id, game_id) VALUES (1, 1);");
    exec(conn, "DELETE FROM games WHERE id = 1");
    EXPECT_EQ(matches("eclair"), "");
    for (const char* table : {"launch_targets", "media_assets", "screenshots", "profile_game", "collection_games"}) {
        EXPECT_EQ(count(conn, std::string("SELECT count(*) FROM ") + table), 0) << table;
    }
}

TEST(LibraryFile, PlatformsAndSourcesInUseCannotBeDeleted) {
    TempDir dir;
    Connection conn = value_of(open_library_db(dir / "library.db"));
    exec(conn, "INSERT INTO platforms (id, name) VALUES (1, 'PC');"
               "INSERT INTO sources (id, name) VALUES (1, 'Steam');"
               "INSERT INTO games (id, title, sort_title, platform_id) VALUES (1, 'A', 'a', 1);"
               "INSERT INTO launch_targets (game_id, source_id, source_key) VALUES (1, 1, '10');");
    for (const char* sql : {"DELETE FROM platforms WHERE id = 1", "DELETE FROM sources WHERE id = 1"}) {
        auto deleted = conn.execute(sql);
        ASSERT_FALSE(deleted.has_value()) << sql;
        EXPECT_EQ(deleted.error().code, SQLITE_CONSTRAINT_FOREIGNKEY) << sql;
    }
}

TEST(LibraryFile, TheClosingCheckpointEmptiesTheLogOrSaysWhoHoldsIt) {
    TempDir dir;
    const auto path = dir / "library.db";
    const auto log = std::filesystem::path(path.string() + "-wal");
    {
        auto writer = value_of(open_library_db(path));
        auto reader = value_of(open_library_read_only(path));
        // A reader elsewhere keeps the snapshot from before the write.
        ASSERT_TRUE(reader.execute_batch("BEGIN; SELECT count(*) FROM games;"));
        ASSERT_TRUE(writer.execute("INSERT INTO platforms (name) VALUES ('Kept in the file')"));
        const auto held = checkpoint_library(path);
        ASSERT_FALSE(held);
        EXPECT_EQ(held.error().code, SQLITE_BUSY);
        EXPECT_GT(std::filesystem::file_size(log), 0U);
        ASSERT_TRUE(reader.execute_batch("COMMIT;"));
    }
    ASSERT_TRUE(checkpoint_library(path));
    std::error_code ec;
    EXPECT_TRUE(!std::filesystem::exists(log, ec) || std::filesystem::file_size(log, ec) == 0);
    TempDir elsewhere;
    std::filesystem::copy_file(path, elsewhere / "library.db");
    auto copy = value_of(open_library_read_only(elsewhere / "library.db"));
    EXPECT_EQ(count(copy, "SELECT count(*) FROM platforms WHERE name = 'Kept in the file'"), 1);
}

TEST(Statements, CachedStatementComesBackWithoutItsBindings) {
    TempDir dir;
    Connection conn = value_of(open_library_db(dir / "library.db"));
    const std::string sql = "SELECT ?1 IS NULL";
    sqlite3_stmt* first = nullptr;
    {
        auto stmt = value_of(conn.prepare(sql));
        ASSERT_TRUE(stmt.bind(1, std::int64_t{7}).has_value());
        first = stmt.raw();
    }
    auto stmt = value_of(conn.prepare(sql));
    EXPECT_EQ(stmt.raw(), first);  // compiled once
    ASSERT_TRUE(value_of(stmt.step()));
    EXPECT_EQ(value_of(stmt.get<bool>(0)), true);
}

TEST(Statements, ColumnsOfTheWrongTypeAreErrors) {
    TempDir dir;
    Connection conn = value_of(open_library_db(dir / "library.db"));
    EXPECT_FALSE(conn.query_value<std::int64_t>("SELECT 'text'").has_value());
    EXPECT_FALSE(conn.query_value<std::string>("SELECT 5").has_value());
    EXPECT_FALSE(conn.query_value<std::int64_t>("SELECT NULL").has_value());
    const auto null_row = value_of(conn.query_value<std::optional<std::int64_t>>("SELECT NULL"));
    ASSERT_TRUE(null_row.has_value());  // a row whose value is NULL
    EXPECT_FALSE(null_row->has_value());
    EXPECT_EQ(value_of(conn.query_value<double>("SELECT 2")), 2.0);
}

}  // namespace
}  // namespace velto::storage
