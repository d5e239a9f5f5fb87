// Play records on a real library: minutes only add up, the last-played time never goes back, and
// the recently played row follows.
#include "launch/sessions.hpp"
#include "storage/games.hpp"
#include "storage/library.hpp"
#include "support/fixture_library.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace velto::launch {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::TempDir;

TEST(Sessions, MinutesRoundToTheNearest) {
    struct Case {
        WatchClock::duration played;
        std::uint32_t minutes;
    };
    const Case cases[] = {{0s, 0},  {29s, 0},  {29999ms, 0}, {30s, 1},   {89s, 1},
                          {90s, 2}, {150s, 3}, {-5s, 0},     {3600s, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::chrono::duration_cast<std::chrono::milliseconds>(c.played).count());
        EXPECT_EQ(session_minutes(c.played), c.minutes);
    }
}

class RecordTest : public ::testing::Test {
protected:
    TempDir dir;
    fs::path library = dir / "library.db";

    RecordTest() { EXPECT_TRUE(testing::make_fixture_library(library)); }

    std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>> played(std::int64_t game) {
        auto conn = storage::open_library_read_only(library);
        auto details = storage::load_game_details(*conn, game);
        EXPECT_TRUE(details);
        return {details->last_played, details->play_minutes};
    }
};

TEST_F(RecordTest, PlayTimeOnlyGrows) {
    using Played = std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>>;
    // Game 1: last played 1700000500 with 50 minutes; game 5 never played.
    ASSERT_TRUE(record_play_session_job(library, 1700000900, 0, 1));
    EXPECT_EQ(played(1), Played(1700000900, 50));
    ASSERT_TRUE(record_play_session_job(library, 1700001000, 3, 1));
    EXPECT_EQ(played(1), Played(1700001000, 53));
    // A clock set back moves nothing back, and the minutes still count.
    ASSERT_TRUE(record_play_session_job(library, 1600000000, 2, 1));
    EXPECT_EQ(played(1), Played(1700001000, 55));

    ASSERT_TRUE(record_play_session_job(library, 1700000700, 0, 5));
    EXPECT_EQ(played(5), Played(1700000700, std::nullopt));
    ASSERT_TRUE(record_play_session_job(library, 1700000800, 7, 5));
    EXPECT_EQ(played(5), Played(1700000800, 7));

    // A game that is gone changes nothing and is no failure.
    EXPECT_TRUE(record_play_session_job(library, 1700000900, 1, 999));
}

TEST_F(RecordTest, TheSessionPutsTheGameFirstInContinuePlaying) {
    auto conn = storage::open_library_read_only(library);
    auto before = storage::recently_played_games(*conn, 10, 0);
    ASSERT_TRUE(before);
    ASSERT_FALSE(before->empty());
    EXPECT_NE(before->front().id, 5);

    const std::int64_t now = unix_seconds_now();
    ASSERT_TRUE(record_play_session_job(library, now, 12, 5));
    auto after = storage::recently_played_games(*conn, 10, 0);
    ASSERT_TRUE(after);
    ASSERT_FALSE(after->empty());
    EXPECT_EQ(after->front().id, 5);
    EXPECT_EQ(after->front().play_minutes, 12);
    EXPECT_EQ(after->front().last_played, now);
}

TEST_F(RecordTest, AFailedRecordIsOnlyLogged) {
    EXPECT_FALSE(record_play_session_job(dir / "no-such-folder" / "library.db", 1700000900, 1, 1));
    const fs::path not_a_library = dir / "notes.txt";
    std::ofstream(not_a_library) << "these are not the games you are looking for, and no database either";
    EXPECT_FALSE(record_play_session_job(not_a_library, 1800000000, 5, 1));
    EXPECT_EQ(played(1).second, 50);
}

}  // namespace
}  // namespace velto::launch
