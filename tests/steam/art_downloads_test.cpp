// The art thread's whole run on a real library: the screenshot run follows the art run only when
// screenshots are ticked and no stop was asked for. The game's store information is already read and
// no picture kind is asked for, so the screenshots' own loopback addresses are the only ones fetched.
#include "steam/art_downloads.hpp"

#include "art_fixture.hpp"
#include "storage/settings.hpp"

#include <fmt/format.h>

#include <gtest/gtest.h>

#include <atomic>

namespace velto::steam {
namespace {

using test::HttpTestResponse;

class ArtDownloadsTest : public test::ArtLibraryTest {
protected:
    ArtDownloadsTest() {
        const auto game = add_game("Game", "570");
        conn.execute("UPDATE games SET info_fetched_at = 1 WHERE id = ?", game).value();
        on("/ss/a.png", HttpTestResponse::text(200, test::png_bytes(4, 4)));
        on("/ss/b.png", HttpTestResponse::text(200, test::png_bytes(4, 4)));
        conn.execute("INSERT INTO screenshots (game_id, ordinal, url) VALUES (?, 0, ?), (?, 1, ?)", game,
                     server_.url("/ss/a.png"), game, server_.url("/ss/b.png"))
            .value();
    }
};

TEST_F(ArtDownloadsTest, ScreenshotsOnlyWhenTickedAndNotStopped) {
    struct Case {
        const char* name;
        bool screenshots;
        bool stop;
        std::uint64_t total;
        std::int64_t saved;
    };
    const Case cases[] = {
        {"ticked", true, false, 2, 2},
        {"stopped before the screenshots", true, true, 0, 0},
        {"not ticked", false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        conn.execute_batch("UPDATE screenshots SET path = NULL").value();
        ArtProgress progress;
        progress.stop = c.stop;
        const auto ran = run_art_downloads({data, library, {}, c.screenshots}, progress);
        ASSERT_TRUE(ran) << ran.error();
        // A screenshot run that started would have counted its screenshots, stopped or not.
        EXPECT_EQ(progress.total, c.total);
        EXPECT_EQ(count("SELECT count(*) FROM screenshots WHERE path IS NOT NULL"), c.saved);
    }
    EXPECT_EQ(targets("/ss/a.png").size(), 1u);
}

// The run marks itself pending as it starts and clears the flag only when no Steam game came in
// while it ran: a sync's game that it never looked at keeps the flag for a run of its own.
TEST_F(ArtDownloadsTest, ThePendingFlagIsClearedOnlyWhenNoSteamGameCameInMeanwhile) {
    struct Case {
        const char* name;
        bool stop;
        bool game_comes_in;
        ArtRunEnding ending;
        const char* pending;
    };
    const Case cases[] = {
        {"finished", false, false, ArtRunEnding::Finished, "false"},
        {"a game came in", false, true, ArtRunEnding::GamesAdded, "true"},
        {"stopped", true, false, ArtRunEnding::Stopped, "true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        conn.execute_batch("UPDATE screenshots SET path = NULL; DELETE FROM settings").value();
        std::atomic<int> seen{0};
        on("/ss/a.png", [&](const test::HttpTestRequest&) {
            // The run reads the flag's state at its start: it is set by then.
            EXPECT_EQ(storage::get_setting(conn, "steam_art_pending").value(), "true");
            if (c.game_comes_in && seen++ == 0) add_game(fmt::format("Late {}", c.name), "730");
            return HttpTestResponse::text(200, test::png_bytes(4, 4));
        });
        ArtProgress progress;
        progress.stop = c.stop;
        const auto ran = run_art_downloads({data, library, {}, !c.stop}, progress);
        ASSERT_TRUE(ran) << ran.error();
        EXPECT_EQ(*ran, c.ending);
        EXPECT_EQ(storage::get_setting(conn, "steam_art_pending").value(), c.pending);
    }
}

}  // namespace
}  // namespace velto::steam
