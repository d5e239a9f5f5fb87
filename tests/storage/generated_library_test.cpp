// Generated libraries of every earlier version reach version 9 whole.
#include "library_generator.hpp"
#include "storage/library.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

namespace velto::storage {
namespace {

// Generates a library of 300 games at each version from 1 to 8, opens it so that it migrates, and
// checks that the totals are unchanged. counts() chooses its SQL by schema version, which lets
// totals from two different schemas be compared as equal Counts. The old totals have to be taken
// first, over a read-only connection, because open_library_db moves the file on to version 9.
std::int64_t count(Connection& conn, const std::string& sql) {
    return conn.query_value<std::int64_t>(sql).value().value_or(-1);
}

struct Counts {
    std::int64_t games, targets, art_with_file, screenshots, flagged;
    bool operator==(const Counts&) const = default;
};

Counts counts(Connection& conn, int version) {
    // From version 3 a row may record missing art with a NULL path, and migration can drop such
    // rows, so only rows with a path are counted.
    const bool has_art_kinds = version >= 3;
    return Counts{
        count(conn, "SELECT count(*) FROM games"),
        count(conn, "SELECT count(*) FROM launch_targets"),
        count(conn, has_art_kinds ? "SELECT count(*) FROM media_assets WHERE path IS NOT NULL"
                                  : "SELECT count(*) FROM media_assets"),
        version >= 5 ? count(conn, "SELECT count(*) FROM screenshots") : 0,
        version >= 7 ? count(conn, "SELECT count(*) FROM profile_game WHERE profile_id = 1 AND (favorite OR hidden)")
                     : count(conn, "SELECT count(*) FROM games WHERE favorite OR hidden"),
    };
}

TEST(GeneratedLibrary, EveryEarlierVersionMigratesWithoutLosingRows) {
    for (int version = 1; version <= 8; ++version) {
        SCOPED_TRACE(version);
        testing::TempDir dir;
        const auto path = dir / "library.db";
        ASSERT_TRUE(bench::generate_library(path, {.games = 300, .version = version, .seed = 7}).has_value());
        Counts before;
        {
            // This connection closes with the block, before the file is opened for migration.
            auto old = open_library_read_only(path).value();
            before = counts(old, version);
        }
        // With no flagged games, 0 == 0 would pass even if the move to profile_game lost every
        // flag.
        ASSERT_GT(before.flagged, 0);

        auto conn = open_library_db(path).value();
        EXPECT_EQ(query_user_version(conn).value(), 9);
        Counts after = counts(conn, 9);
        if (version < 5) after.screenshots = 0;  // the table came with version 5
        EXPECT_EQ(after, before);
        EXPECT_EQ(conn.query_value<std::string>("PRAGMA integrity_check").value(), "ok");
        EXPECT_EQ(count(conn, "SELECT count(*) FROM pragma_foreign_key_check"), 0);
        // The backup is named after the first step taken, not the last: version 4 leaves
        // before-v5.
        EXPECT_TRUE(std::filesystem::exists(dir / ("library.db.before-v" + std::to_string(version + 1))));
    }
}

}  // namespace
}  // namespace velto::storage
