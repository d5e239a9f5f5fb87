// Grid pages, recently played games, chooser lists and game details over the fixture library.
#include "storage/games.hpp"

#include "storage/library.hpp"
#include "support/fixture_library.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <numeric>

namespace velto::storage {
namespace {

using Ids = std::vector<std::int64_t>;

// Each test gets its own fixture library in a temporary directory, queries it through the storage
// functions and compares the answers with ids and values written out by hand. rows() wraps
// load_game_rows, and ids_of() cuts the result down to ids, so order and omissions can be checked
// as plain lists. Loads that are meant to fail call load_game_rows directly, because rows() would
// record a test failure. GoogleTest builds a new fixture object for every test, so the UPDATE in
// the last one does not reach the others.
class GamesTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, which is why the tests can
    // dereference conn_ without checking it.
    void SetUp() override {
        auto conn = testing::make_fixture_library(dir_.path() / LIBRARY_FILE_NAME);
        ASSERT_TRUE(conn) << conn.error().message;
        conn_.emplace(std::move(*conn));
    }

    // ASSERT_* cannot be used in a function that returns a value, so a failed load is recorded
    // with EXPECT and gives an empty vector.
    std::vector<GameRow> rows(const Ids& ids, std::uint8_t preference = 0) {
        auto result = load_game_rows(*conn_, ids, preference);
        EXPECT_TRUE(result) << result.error().message;
        return result ? *result : std::vector<GameRow>{};
    }

    static Ids ids_of(const std::vector<GameRow>& rows) {
        Ids ids;
        for (const auto& row : rows) ids.push_back(row.id);
        return ids;
    }

    testing::TempDir dir_;
    // Declared after dir_ so that it is destroyed first: the connection goes before the directory
    // that holds its file.
    std::optional<Connection> conn_;
};

TEST_F(GamesTest, PageRowsComeInTheOrderAsked) {
    EXPECT_EQ(ids_of(rows({3, 1, 2})), (Ids{3, 1, 2}));
    // Four ids give two rows, so a caller must match rows by id and not by position in the
    // request.
    EXPECT_EQ(ids_of(rows({2, 999, 2, 1})), (Ids{2, 1})) << "a missing id is left out, a repeated one gives one row";
    EXPECT_TRUE(rows({}).empty());

    Ids full(PAGE);
    std::iota(full.begin(), full.end(), 1);
    // The limit counts the ids asked for, not the rows found: PAGE ids pass although only 20 of
    // them are games, and one id more is refused.
    EXPECT_EQ(rows(full).size(), 20u);
    full.push_back(65);
    EXPECT_FALSE(load_game_rows(*conn_, full, 0)) << "more than a page is refused";
}

TEST_F(GamesTest, PageRowHoldsTheGamesFields) {
    const auto page = rows({1, 15});
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[0], (GameRow{1, "Alpha Station", "PC", 2001, true, true, "thumbs/1001-cover.jpg", "Northwind",
                                "Northwind Publishing", "Steam", 50, 1700000500}));
    EXPECT_EQ(page[1], (GameRow{15, "Ruined Kingdom", "PC", std::nullopt, false, false, std::nullopt, std::nullopt,
                                std::nullopt, std::nullopt, std::nullopt, std::nullopt}))
        << "no profile row, no launch target, no art";
    EXPECT_EQ(rows({2})[0].store, "GOG") << "the store of the oldest launch target";
}

TEST_F(GamesTest, ThumbnailPreference) {
    struct Case {
        std::int64_t game;
        std::uint8_t preference;
        std::optional<std::string> thumb;
    };
    // Preference 0 tries the cover first and 1 the banner. Each falls back to the other kind, and
    // the result is nullopt when neither gives a thumbnail.
    const std::vector<Case> cases = {
        {1, 1, "thumbs/1001-banner.jpg"},       {1, 0, "thumbs/1001-cover.jpg"},
        {2, 1, "thumbs/2002-cover.jpg"},        // only a cover
        {3, 1, "thumbs/1003-cover.jpg"},        // the banner has no thumbnail
        {4, 0, "thumbs/cafe-nocturne-banner.jpg"},  // only a banner
        {5, 1, std::nullopt},                   {6, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.game);
        EXPECT_EQ(rows({c.game}, c.preference)[0].thumb, c.thumb);
    }
}

TEST_F(GamesTest, RecentlyPlayedNewestFirstWithoutHiddenOrUnplayed) {
    auto all = recently_played_games(*conn_, 100, 0);
    ASSERT_TRUE(all);
    // The limit of 100 is not reached, so the ten ids show the filter alone. 20 comes before 19
    // and 18 before 7, so neither ascending nor descending id order would pass.
    EXPECT_EQ(ids_of(*all), (Ids{1, 2, 3, 4, 8, 18, 20, 19, 7, 10}));
    auto three = recently_played_games(*conn_, 3, 0);
    ASSERT_TRUE(three);
    EXPECT_EQ(ids_of(*three), (Ids{1, 2, 3}));
}

TEST_F(GamesTest, PlatformAndStoreListsInByteOrder) {
    auto platforms = list_platforms_or_sources(*conn_, NamedList::Platforms);
    ASSERT_TRUE(platforms);
    // Capitals sort before small letters in byte order, which puts "macOS" last; an order that
    // ignores case would put it first.
    EXPECT_EQ(*platforms, (std::vector<NamedId>{{1, "PC"}, {3, "PlayStation 2"}, {2, "Switch"}, {4, "macOS"}}));
    auto sources = list_platforms_or_sources(*conn_, NamedList::Sources);
    ASSERT_TRUE(sources);
    EXPECT_EQ(*sources,
              (std::vector<NamedId>{{2, "Epic"}, {3, "GOG"}, {5, "Local"}, {1, "Steam"}, {4, "Xbox"}}));
}

TEST_F(GamesTest, CommonTagsByCountThenTextWithoutEmptyPieces) {
    auto top = list_common_tags(*conn_, 5);
    ASSERT_TRUE(top);
    // RPG stands before Action, which only a higher count can bring about. Tags are kept as
    // stored: " Shooter " is not trimmed, and the comma in "Action,RPG" does not split it.
    EXPECT_EQ(*top, (std::vector<std::string>{"RPG", "Action", "Adventure", " Shooter ", "Action,RPG"}));
    auto all = list_common_tags(*conn_, 100);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->size(), 14u);
    EXPECT_EQ(std::count(all->begin(), all->end(), ""), 0) << "empty pieces are no tags";
    EXPECT_TRUE(list_common_tags(*conn_, 0)->empty());
}

TEST_F(GamesTest, DetailsOfAFullyDescribedGame) {
    auto details = load_game_details(*conn_, 1);
    ASSERT_TRUE(details) << details.error().message;
    EXPECT_EQ(details->title, "Alpha Station");
    EXPECT_EQ(details->description, "A station at the edge of the map.");
    EXPECT_EQ(details->release_date, 978307200);
    EXPECT_EQ(details->review_label, "Very Positive");
    EXPECT_TRUE(details->favorite);
    EXPECT_FALSE(details->hidden);
    EXPECT_EQ(details->status, "playing");
    EXPECT_EQ(details->stars, 5);
    EXPECT_EQ(details->notes, "Best so far");
    EXPECT_EQ(details->hours_to_beat, 40.5);
    EXPECT_EQ(details->achievements, (std::pair<std::int64_t, std::int64_t>(10, 20)));
    // A target that is not installed is still listed, with its last three fields empty.
    EXPECT_EQ(details->launch_targets,
              (std::vector<LaunchTarget>{
                  {"Steam", "1001", "owned", "installed", 12000000000, "steam://rungameid/1001",
                   "/games/steam/Alpha Station"},
                  {"Epic", "alpha-epic", "owned", "not_installed", std::nullopt, std::nullopt, std::nullopt}}));
    // The list closes up over the gap: shot-2 is at index 1, so an index does not tell which shot
    // it is.
    EXPECT_EQ(details->screenshots,
              (std::vector<std::string>{"media/steam/1001/shot-0.jpg", "media/steam/1001/shot-2.jpg"}))
        << "the one not downloaded is left out";
    EXPECT_EQ(details->background, "media/steam/1001/background.jpg");
    EXPECT_EQ(details->logo, "media/steam/1001/logo.png");
}

TEST_F(GamesTest, DetailsEdgeCases) {
    auto okami = load_game_details(*conn_, 5);
    ASSERT_TRUE(okami);
    EXPECT_EQ(okami->screenshots,
              (std::vector<std::string>{"media/local/okami/shot-0.jpg", "media/local/okami/shot-1.jpg"}))
        << "by ordinal, not by insertion";
    EXPECT_FALSE(okami->background) << "looked for and not found";
    EXPECT_EQ(okami->hours_to_beat, 25.0);

    // The pair is present only when the total is known; a count alone is dropped.
    EXPECT_FALSE(load_game_details(*conn_, 2)->achievements) << "5 of an unknown total";
    // Zero is a known count and must not be taken for a missing one.
    EXPECT_EQ(load_game_details(*conn_, 3)->achievements, (std::pair<std::int64_t, std::int64_t>(0, 10)));

    // Without a profile row or launch target the lookup must still succeed, with both flags false
    // and the other fields empty.
    auto plain = load_game_details(*conn_, 15);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->favorite);
    EXPECT_FALSE(plain->hidden);
    EXPECT_FALSE(plain->status || plain->stars || plain->notes || plain->hours_to_beat);
    EXPECT_TRUE(plain->launch_targets.empty());

    // A page leaves an unknown id out without comment, but asking for the details of one is an
    // error.
    auto missing = load_game_details(*conn_, 999);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, SQLITE_NOTFOUND);
}

TEST_F(GamesTest, YearOutsideThirtyTwoBitsFailsThePage) {
    // SQLite stores 64-bit integers, so the UPDATE succeeds and the range has to be checked on
    // reading. Cut to 32 bits, 9000000000 would become 410065408 and pass for a year.
    ASSERT_TRUE(conn_->execute("UPDATE games SET release_year = 9000000000 WHERE id = 3"));
    EXPECT_FALSE(load_game_rows(*conn_, Ids{3}, 0));
}

}  // namespace
}  // namespace velto::storage
