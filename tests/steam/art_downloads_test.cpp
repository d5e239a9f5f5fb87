// The art thread's whole run on a real library: the screenshot run follows the art run only when
// screenshots are ticked and no stop was asked for. The game's store information is already read and
// no picture kind is asked for, so the screenshots' own loopback addresses are the only ones fetched.
#include "steam/art_downloads.hpp"

#include "art_fixture.hpp"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace velto::steam
