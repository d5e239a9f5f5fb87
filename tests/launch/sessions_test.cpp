// Play records on a real library: minutes only add up, the last-played time never goes back, and
// the recently played row follows.
#include "launch/sessions.hpp"
#include "storage/games.hpp"
#include "storage/library.hpp"
#include "platform/process_list.hpp"
#include "support/fixture_library.hpp"
#include "support/manual_clock.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <future>
#include <memory>
#include <thread>

extern char** environ;

namespace velto::launch {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::TempDir;
using testing::write_script;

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

// Velto closes while another connection holds the library's write lock: the play record keeps
// trying past the busy time-out, so a lock let go a little later still gets the record, but it
// gives up ten seconds past its first busy time-out, so a lock never let go does not hold the close.
TEST_F(RecordTest, ABusyLibraryAtCloseIsTriedForTenSecondsAndNoLonger) {
    struct Case {
        const char* name;
        std::optional<std::chrono::seconds> let_go_after;
        bool written;
    };
    const Case cases[] = {{"let go after the first try's busy time-out", 7s, true}, {"never let go", std::nullopt, false}};
    std::vector<std::future<void>> runs;
    std::vector<std::unique_ptr<TempDir>> folders;
    for (const Case& c : cases) {
        auto folder = std::make_unique<TempDir>();
        const fs::path file = *folder / "library.db";
        ASSERT_TRUE(testing::make_fixture_library(file));
        folders.push_back(std::move(folder));
        runs.push_back(std::async(std::launch::async, [c, file] {
            SCOPED_TRACE(c.name);
            auto holder = storage::open_library_db(file).value();
            ASSERT_TRUE(holder.execute_batch("BEGIN IMMEDIATE"));
            platform::StopSignal stop;
            stop.request();  // Velto is closing
            auto recorded = std::async(std::launch::async, [&] { return record_play_session_job(file, 1800000000, 7, 5, &stop); });
            const auto limit = c.let_go_after.value_or(30s);
            const bool ended_early = recorded.wait_for(limit) == std::future_status::ready;
            ASSERT_TRUE(holder.execute_batch("COMMIT"));
            if (c.let_go_after) {
                EXPECT_FALSE(ended_early) << "it gave up at the first busy time-out";
                EXPECT_TRUE(recorded.get());
            } else {
                EXPECT_TRUE(ended_early) << "it kept trying past the ten seconds";
                EXPECT_FALSE(recorded.get());
            }
            auto conn = storage::open_library_read_only(file).value();
            const auto last_played = conn.query_value<std::int64_t>("SELECT COALESCE(last_played, 0) FROM games WHERE id = 5");
            ASSERT_TRUE(last_played) << last_played.error().message;
            EXPECT_EQ(*last_played == 1800000000, c.written);
        }));
    }
    for (auto& run : runs) run.get();
}

// Bounded waits on what other processes and threads do: the limit only ends a run that went wrong.
template <class Condition>
bool eventually(Condition done) {
    for (int i = 0; i < 2000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return done();
}

// Velto closes 70 s into a game, whether it runs the game's program itself or watches a game that
// a launcher started: the session is written up to that moment before the stop returns, and the
// window hears nothing more of it.
TEST_F(RecordTest, ClosingRecordsTheGamesBeingPlayed) {
    const fs::path quit = dir / "quit";
    write_script(dir / "own.sh", "touch started\nwhile [ ! -e quit ] && [ -e \"$0\" ]; do sleep 0.05; done\n");
    fs::create_directories(dir / "Watched");
    fs::copy_file("/bin/sleep", dir / "Watched" / "watched-game");

    struct Case {
        const char* name;
        std::int64_t game;
        bool own_program;
    };
    const Case cases[] = {{"a program Velto runs", 5, true}, {"a game a launcher started", 1, false}};
    pid_t watched = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [last_before, minutes_before] = played(c.game);
        const std::int64_t closed_after = unix_seconds_now();
        testing::ManualClock clock;
        bool told = false;
        {
            PlaySessions sessions({.wait_limit = 60s, .poll = 50ms, .now = clock.now()});
            if (c.own_program) {
                ASSERT_TRUE(sessions.run(c.game, dir / "own.sh", &run_program_and_wait, library,
                                         [&](SessionEnd) { told = true; }));
                ASSERT_TRUE(eventually([&] { return fs::exists(dir / "started") && clock.reads() >= 1; }));
            } else {
                const std::string program = (dir / "Watched" / "watched-game").string();
                char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("30"), nullptr};
                ASSERT_EQ(::posix_spawn(&watched, program.c_str(), nullptr, nullptr, argv, environ), 0);
                ASSERT_TRUE(eventually([&] {
                    platform::ProcessList list;
                    list.refresh();
                    return std::ranges::count(list.executables(), fs::canonical(dir / "Watched") / "watched-game") > 0;
                }));
                ASSERT_TRUE(sessions.watch(c.game, dir / "Watched", library, [&](SessionEnd) { told = true; }));
                // Read at the start and at the first sighting, which the first look makes.
                ASSERT_TRUE(eventually([&] { return clock.reads() >= 2; }));
            }
            EXPECT_TRUE(sessions.running(c.game));
            clock.set(70s);
            sessions.stop();
            EXPECT_FALSE(sessions.running(c.game));
            const auto [last_after, minutes_after] = played(c.game);
            EXPECT_EQ(minutes_after, minutes_before.value_or(0) + 1);
            EXPECT_GE(last_after.value_or(0), closed_after);
        }
        EXPECT_FALSE(told);
    }
    std::ofstream(quit) << "";
    if (watched > 0) {
        ::kill(watched, SIGTERM);
        ::waitpid(watched, nullptr, 0);
    }
}

// Play twice through a launcher whose game is slow to come up: the watch that waits takes the
// second start over, so the wait counts from that start and the game's time is counted once.
TEST_F(RecordTest, ASecondStartWhileTheWatchWaitsIsTakenOver) {
    fs::create_directories(dir / "Slow");
    const auto minutes_before = played(1).second;
    testing::ManualClock clock;
    std::atomic<int> ends{0};
    std::optional<SessionEnd> first_end;
    PlaySessions sessions({.wait_limit = 60s, .poll = 20ms, .now = clock.now()});
    ASSERT_TRUE(sessions.watch(1, dir / "Slow", library, [&](SessionEnd end) {
        first_end = std::move(end);
        ++ends;
    }));
    ASSERT_TRUE(eventually([&] { return clock.reads() >= 2; }));
    EXPECT_TRUE(sessions.waiting(1));

    clock.set(50s);
    ASSERT_TRUE(sessions.watch(1, dir / "Slow", library, [&](SessionEnd) { ++ends; }));
    // Past the first start's limit, within the second's: the watch keeps waiting.
    clock.set(100s);
    const int reads = clock.reads();
    ASSERT_TRUE(eventually([&] { return clock.reads() >= reads + 10; }));
    EXPECT_TRUE(sessions.waiting(1));

    fs::copy_file("/bin/sleep", dir / "Slow" / "slow-game");
    const std::string program = (dir / "Slow" / "slow-game").string();
    char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("30"), nullptr};
    pid_t game = 0;
    ASSERT_EQ(::posix_spawn(&game, program.c_str(), nullptr, nullptr, argv, environ), 0);
    ASSERT_TRUE(eventually([&] { return !sessions.waiting(1); }));
    EXPECT_TRUE(sessions.running(1));
    clock.set(220s);
    ::kill(game, SIGTERM);
    ::waitpid(game, nullptr, 0);
    ASSERT_TRUE(eventually([&] { return ends.load() >= 1; }));
    sessions.stop();

    EXPECT_EQ(ends.load(), 1);
    ASSERT_TRUE(first_end && *first_end && **first_end);
    EXPECT_EQ(***first_end, 2U);
    EXPECT_EQ(played(1).second, minutes_before.value_or(0) + 2);
}

}  // namespace
}  // namespace velto::launch
