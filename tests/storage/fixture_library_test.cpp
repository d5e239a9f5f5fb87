// The fixture library that the other storage tests read builds at the current version.
#include "storage/library.hpp"
#include "support/fixture_library.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

namespace velto::storage {
namespace {

// Builds the fixture library in a temporary folder and checks its schema version, its row counts,
// its title search and that no current profile is stored.
TEST(FixtureLibrary, BuildsAtTheCurrentVersion) {
    testing::TempDir dir;
    auto conn = testing::make_fixture_library(dir / "library.db");
    ASSERT_TRUE(conn.has_value()) << conn.error().message;
    EXPECT_EQ(query_user_version(*conn).value(), LIBRARY_VERSION);
    // The first value() unwraps the query's result, the second the row it found.
    const auto count = [&](const char* sql) { return conn->query_value<std::int64_t>(sql).value().value(); };
    EXPECT_EQ(count("SELECT count(*) FROM games"), testing::fixture::GAMES);
    // Games without a profile_game row count as not hidden: the LEFT JOIN keeps them and COALESCE
    // turns their NULL into 0.
    EXPECT_EQ(count("SELECT count(*) FROM games g LEFT JOIN profile_game pg ON pg.profile_id = 1"
                    " AND pg.game_id = g.id WHERE COALESCE(pg.hidden, 0) = 0"),
              18);
    EXPECT_EQ(count("SELECT count(*) FROM launch_targets"), 23);
    EXPECT_EQ(count("SELECT count(*) FROM collection_games"), 5);
    EXPECT_EQ(count("SELECT count(*) FROM game_fts WHERE game_fts MATCH '\"okami\"*'"), 1);  // accents folded
    EXPECT_FALSE(conn->query_value<std::string>("SELECT value FROM settings WHERE key = 'profile'").value());
}

}  // namespace
}  // namespace velto::storage
