// The screenshot run on a real library against a loopback picture server.
#include "steam/shots.hpp"

#include "art_fixture.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <thread>

namespace velto::steam {
namespace {

using test::HttpTestResponse;

// Only a lowercase ".jpg" ending gets a large variant, put ahead of the plain address so that it
// is tried first. A name that already carries ".1920x1080" is not extended a second time, and
// ".png", ".JPG" and the bare word "jpg" come back as the single address they were.
TEST(ScreenshotAddressesTest, TheLargeVariantComesFirstForPlainJpegs) {
    struct Case {
        std::string url;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"https://p/ss_abc.jpg", {"https://p/ss_abc.1920x1080.jpg", "https://p/ss_abc.jpg"}},
        {"https://p/ss_abc.1920x1080.jpg", {"https://p/ss_abc.1920x1080.jpg"}},
        {"https://p/ss_abc.png", {"https://p/ss_abc.png"}},
        {"https://p/ss_abc.JPG", {"https://p/ss_abc.JPG"}},
        {"jpg", {"jpg"}},
    };
    for (const auto& c : cases) EXPECT_EQ(screenshot_addresses(c.url), c.expected) << c.url;
}

class ShotsTest : public test::ArtLibraryTest {
protected:
    // Adds a row with no path, which is what marks it as still to download. The address leads to
    // the loopback server, so a test must register a handler for the same "/ss/" name or the
    // request gets a 404.
    void shot(std::int64_t game, int ordinal, const std::string& name) {
        conn.execute("INSERT INTO screenshots (game_id, ordinal, url) VALUES (?, ?, ?)", game, ordinal,
                     server_.url("/ss/" + name)).value();
    }
    // Tells three states apart: no row gives nullopt, a row whose path is NULL gives the text
    // "null", and a saved row gives its path. Without the coalesce, a deleted row and a failed one
    // would look the same.
    std::optional<std::string> path_of(std::int64_t game, int ordinal) {
        return conn.query_value<std::optional<std::string>>(
                       "SELECT coalesce(path, 'null') FROM screenshots WHERE game_id = ? AND ordinal = ?", game, ordinal)
            .value()
            .value_or(std::nullopt);
    }
    // Passes the fixture's own progress and sleeper, so counters from one run are still there when
    // a test runs it again, and waits are recorded instead of slept.
    std::expected<void, std::string> run() {
        return run_screenshot_download(http(), data, library, progress, sleeper.sleeper());
    }
    ArtProgress progress;
    test::RecordingSleeper sleeper;
};

TEST_F(ShotsTest, ScreenshotsAreSavedForgottenOrLeftForNextTime) {
    // The paths expected below use the folder 570, so the plus sign of "+570" does not reach the
    // disk.
    const auto game = add_game("Game", "+570");
    add_game("Other", "570a");
    const std::string jpeg = test::jpeg_bytes(64, 36);
    // Only the large address has a handler. The zero requests for the plain one, checked below,
    // show that a success stops the search.
    on("/ss/large.1920x1080.jpg", HttpTestResponse::text(200, jpeg));
    shot(game, 0, "large.jpg");
    shot(game, 1, "gone.jpg");  // both addresses 404
    // The large address answers 200 with something that is no picture, while the plain one holds a
    // good JPEG. The plain one is still not asked: a 404 leads on to the next address, a bad body
    // does not.
    on("/ss/html.1920x1080.jpg", HttpTestResponse::text(200, "<html></html>"));
    on("/ss/html.jpg", HttpTestResponse::text(200, jpeg));
    shot(game, 2, "html.jpg");
    // PNG bytes behind a ".jpg" address: the saved file's extension follows the content, hence
    // screenshot-3.png.
    on("/ss/png.1920x1080.jpg", HttpTestResponse::text(200, test::png_bytes(20, 10)));
    shot(game, 3, "png.jpg");
    // A side of 8192 is accepted and 8193 just below is refused, so the bound is inclusive. The
    // third header has a height of 0 and is refused too.
    on("/ss/wide.png", HttpTestResponse::text(200, test::png_header(8192, 1)));
    shot(game, 4, "wide.png");
    on("/ss/wider.png", HttpTestResponse::text(200, test::png_header(8193, 1)));
    shot(game, 5, "wider.png");
    on("/ss/flat.png", HttpTestResponse::text(200, test::png_header(10, 0)));
    shot(game, 6, "flat.png");
    on("/ss/anim.png", HttpTestResponse::text(200, "GIF89a\x01\x00\x01\x00"));
    shot(game, 7, "anim.png");
    on("/ss/broken.png", HttpTestResponse::text(500, ""));
    shot(game, 8, "broken.png");
    ASSERT_TRUE(run());

    EXPECT_EQ(path_of(game, 0), "media/steam/570/screenshot-0.jpg");
    EXPECT_EQ(targets("/ss/large.jpg").size(), 0u);
    // A picture that is 404 at both addresses loses its row, so later runs no longer ask for it.
    EXPECT_EQ(path_of(game, 1), std::nullopt);
    EXPECT_EQ(targets("/ss/gone.1920x1080.jpg").size() + targets("/ss/gone.jpg").size(), 2u);
    EXPECT_EQ(path_of(game, 2), "null");
    EXPECT_TRUE(targets("/ss/html.jpg").empty());
    EXPECT_EQ(path_of(game, 3), "media/steam/570/screenshot-3.png");
    EXPECT_EQ(path_of(game, 4), "media/steam/570/screenshot-4.png");
    // Failures keep their row with a NULL path, which leaves them for a later run. Row 8 shows
    // that a 500 counts as a failure and not as a missing picture.
    for (int failed : {5, 6, 7, 8}) EXPECT_EQ(path_of(game, failed), "null") << failed;
    EXPECT_EQ(test::jpeg_bytes(64, 36).size(), std::filesystem::file_size(data / "media/steam/570/screenshot-0.jpg"));
    // The outcomes add up to the total: 3 saved (0, 3, 4), 1 missing (1) and 5 failed (2, 5, 6, 7,
    // 8) make 9.
    EXPECT_EQ(progress.total, 9u);
    EXPECT_EQ(progress.done, 9u);
    EXPECT_EQ(progress.saved, 3u);
    EXPECT_EQ(progress.missing, 1u);
    EXPECT_EQ(progress.failed, 5u);

    // The next run asks only for what is still missing; with nothing left it changes nothing.
    conn.execute("DELETE FROM screenshots WHERE path IS NULL").value();
    ASSERT_TRUE(run());
    EXPECT_EQ(progress.total, 9u);
}

TEST_F(ShotsTest, ADatabaseErrorEndsTheRunAndKeepsWhatWasRecorded) {
    const auto game = add_game("Game", "570");
    // The trigger fires on updates of path, not on inserts, and only for ordinal 1. Both rows can
    // therefore be added, the first can be recorded, and the second fails at the moment its path
    // is written.
    conn.execute_batch("CREATE TRIGGER refuse BEFORE UPDATE OF path ON screenshots WHEN NEW.ordinal = 1 "
                       "BEGIN SELECT RAISE(ABORT, 'screenshot refused'); END;").value();
    const std::string png = test::png_bytes(4, 4);
    on("/ss/a.png", HttpTestResponse::text(200, png));
    on("/ss/later.png", [png](const test::HttpTestRequest&) {  // arrives after the first is recorded
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return HttpTestResponse::text(200, png);
    });
    conn.execute("INSERT INTO screenshots (game_id, ordinal, url) VALUES (?, 0, ?), (?, 1, ?)", game,
                 server_.url("/ss/a.png"), game, server_.url("/ss/later.png")).value();
    const auto result = run();
    ASSERT_FALSE(result);
    // The text given to RAISE comes back unchanged as the run's error. The count of 1 that follows
    // shows that the path recorded first is not rolled back with the refused one.
    EXPECT_EQ(result.error(), "screenshot refused");
    EXPECT_EQ(count("SELECT count(*) FROM screenshots WHERE path IS NOT NULL"), 1);
}

}  // namespace
}  // namespace velto::steam
