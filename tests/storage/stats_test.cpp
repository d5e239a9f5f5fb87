// Library statistics over the games the current profile sees.
#include "storage/game_data.hpp"
#include "storage/library.hpp"
#include "storage/profiles.hpp"
#include "storage/stats.hpp"
#include "support/fixture_library.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace velto::storage {
namespace {

namespace fixture = testing::fixture;

// Statuses with equal counts come in the database's order; compare them sorted.
LibraryStats with_sorted_statuses(LibraryStats stats) {
    std::ranges::sort(stats.statuses, [](const StatsRow& a, const StatsRow& b) {
        return a.value != b.value ? a.value > b.value : a.text < b.text;
    });
    return stats;
}

// What Me sees of the fixture: every game but 11 and 17.
LibraryStats fixture_stats_of_me() {
    LibraryStats stats;
    stats.games = 18;
    stats.installed = 9;
    stats.played = 10;
    stats.play_minutes = 201;
    stats.most_played = {{"Alpha Station", 50}, {"Avalon Keep", 40}, {"Beta Run", 40}, {"Long Night", 30}, {"Starfall", 20}};
    stats.platforms = {{"PC", 11}, {"Switch", 4}, {"PlayStation 2", 2}, {"macOS", 1}};
    stats.stores = {{"Steam", 7}, {"Epic", 5}, {"GOG", 4}, {"Local", 2}, {"Xbox", 2}};
    stats.statuses = {{"beaten", 2}, {"playing", 2}, {"gave_up", 1}, {"unplayed", 1}};
    stats.achievements_unlocked = 15;
    stats.achievements_total = 30;
    stats.wishlist = 3;
    return stats;
}

TEST(LibraryStats, EmptyLibraryGivesZeroes) {
    testing::TempDir dir;
    ASSERT_TRUE(open_library_db(dir / "library.db").has_value());
    auto conn = open_library_read_only(dir / "library.db").value();
    EXPECT_EQ(library_stats(conn).value(), LibraryStats{});
}

class FixtureStatsTest : public ::testing::Test {
protected:
    testing::TempDir dir;
    Connection writer = std::move(testing::make_fixture_library(dir / "library.db").value());
    Connection reader = std::move(open_library_read_only(dir / "library.db").value());

    LibraryStats stats() { return with_sorted_statuses(library_stats(reader).value()); }
};

TEST_F(FixtureStatsTest, CountsWhatTheCurrentProfileSees) {
    // Sam's hidden games (1 and 12) count for Me; Me's own (11 and 17) do not. Game 3's two Steam
    // copies count once; game 2 (5 of an unknown total) and the games with no counts add nothing.
    EXPECT_EQ(stats(), fixture_stats_of_me());
}

TEST_F(FixtureStatsTest, HidingAGameTakesItOutOfEverythingButTheWishlist) {
    using Change = ProfileGameChange;
    ASSERT_EQ(set_profile_game_flag(writer, {1}, Change{Change::Hidden{true}}).value(), 1);
    LibraryStats expected = fixture_stats_of_me();
    expected.games = 17;
    expected.installed = 8;
    expected.played = 9;
    expected.play_minutes = 151;
    expected.most_played = {{"Avalon Keep", 40}, {"Beta Run", 40}, {"Long Night", 30}, {"Starfall", 20}, {"Ember", 10}};
    expected.platforms[0].value = 10;
    expected.stores = {{"Steam", 6}, {"Epic", 4}, {"GOG", 4}, {"Local", 2}, {"Xbox", 2}};
    expected.statuses = {{"beaten", 2}, {"gave_up", 1}, {"playing", 1}, {"unplayed", 1}};
    expected.achievements_unlocked = 5;
    expected.achievements_total = 10;
    EXPECT_EQ(stats(), expected);

    // Sam hides 1 and 12 and sees the demo and game 17 (status "unplayed" in Sam's row).
    ASSERT_TRUE(set_current_profile(writer, fixture::SAM));
    const LibraryStats sams = stats();
    EXPECT_EQ(sams.games, 18);
    EXPECT_EQ(sams.most_played.front(), (StatsRow{"Secret Garden", 500}));
    EXPECT_EQ(sams.statuses, (std::vector<StatsRow>{{"playing", 1}, {"unplayed", 1}}));
    EXPECT_EQ(sams.achievements_unlocked, 35);
    EXPECT_EQ(sams.wishlist, 3);
}

TEST_F(FixtureStatsTest, AFailingQueryGivesOnlyTheError) {
    ASSERT_TRUE(writer.execute_batch("DROP TABLE wishlist"));  // the last of the ten queries
    const auto result = library_stats(reader);
    ASSERT_FALSE(result.has_value());
    EXPECT_NE(result.error().message.find("wishlist"), std::string::npos);

    // Play time stored as text turns the sum of minutes into a real: a value of the wrong type.
    ASSERT_TRUE(writer.execute_batch("CREATE TABLE wishlist (appid INTEGER PRIMARY KEY)"));
    ASSERT_TRUE(writer.execute("UPDATE games SET play_minutes = 'a lot' WHERE id = 1"));
    const auto mistyped = library_stats(reader);
    ASSERT_FALSE(mistyped.has_value());
    EXPECT_NE(mistyped.error().message.find("integer"), std::string::npos) << mistyped.error().message;
}

TEST(StatsFromClause, ReplacesEveryOpeningJoin) {
    EXPECT_EQ(stats_from_clause("games g LEFT JOIN x WHERE 1", "games g JOIN y LEFT JOIN"),
              "games g JOIN y LEFT JOIN x WHERE 1");
    EXPECT_EQ(stats_from_clause("games g LEFT JOIN a, games g LEFT JOIN b", "J"), "J a, J b");
    EXPECT_EQ(stats_from_clause("platforms p", "J"), "platforms p");
}

}  // namespace
}  // namespace velto::storage
