// Velto as a person runs it, offscreen in Play mode on a generated library: Return on the focused game
// opens its details, Left and Right reach each of its actions, Screenshots opens the viewer, which
// steps with Right, and Back goes back. The screens are grabbed to pictures at 1920 × 1080 and
// 1280 × 720, with and without a logo. A game the grid has shown no cover of yet ("Surprise me", or
// `i` in Manage mode) gets its cover on the details screen all the same, and a game whose details
// cannot be read says so instead of loading for good.
#include "window_checks.hpp"
#include "window_pictures.hpp"

#include "screens/dispatcher.hpp"

#include "steam_files.hpp"
#include "storage/library.hpp"
#include "support/temp_dir.hpp"
#include "ui/ui_state.hpp"

#include <QImage>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdlib>

namespace velto::screens {
namespace {

std::vector<std::string> labels(const ui::RowModel<ui::TextRow>* rows) {
    std::vector<std::string> texts;
    for (const ui::TextRow& row : rows->rows()) texts.push_back(row.text.toStdString());
    return texts;
}

// Gives `game` an installed Steam copy with a folder, a description, facts and two screenshots.
void dress_game(const std::filesystem::path& data_dir, std::int64_t game) {
    const std::filesystem::path folder = data_dir / "games" / "harbor";
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(data_dir / "shots");
    for (int n = 0; n < 2; ++n) {
        QImage shot(n == 0 ? 1600 : 900, 900, QImage::Format_RGB32);
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) shot.setPixel(x, y, qRgb(30 + x / 12, 80 + y / 10, n == 0 ? 160 : 60));
        ASSERT_TRUE(shot.save(QString::fromStdString((data_dir / "shots" / fmt::format("shot-{}.jpg", n)).string()), "JPEG"));
    }
    auto conn = storage::open_library_db(data_dir / storage::LIBRARY_FILE_NAME);
    ASSERT_TRUE(conn) << conn.error().message;
    ASSERT_TRUE(conn->execute("DELETE FROM launch_targets WHERE game_id = ?1", game));
    ASSERT_TRUE(conn->execute("INSERT INTO launch_targets (game_id, source_id, source_key, entitlement, install_state, "
                              "size_bytes, folder) VALUES (?1, (SELECT id FROM sources WHERE name = 'Steam'), '570', "
                              "'owned', 'installed', 1610612736, ?2)",
                              game, folder.string()));
    ASSERT_TRUE(conn->execute("UPDATE games SET description = ?2, developer = 'Nimbus Works', publisher = 'Nimbus Works', "
                              "series = 'Harbor', players = '1-2', tags = 'Adventure, Puzzle', release_date = 1700000000, "
                              "runs_on = 'Windows, Linux', deck = 'verified', controller = 'full' WHERE id = ?1",
                              game,
                              "A lighthouse keeper follows the lights along a foggy coast. Each harbor hides a small "
                              "puzzle, and the tide changes the paths between them twice a day."));
    ASSERT_TRUE(conn->execute("DELETE FROM screenshots WHERE game_id = ?1", game));
    ASSERT_TRUE(conn->execute("INSERT INTO screenshots (game_id, ordinal, url, path) VALUES "
                              "(?1, 0, 'https://cdn.example.com/0.jpg', 'shots/shot-0.jpg'), "
                              "(?1, 1, 'https://cdn.example.com/1.jpg', 'shots/shot-1.jpg')",
                              game));
}

void drop_logo(const std::filesystem::path& data_dir, std::int64_t game) {
    auto conn = storage::open_library_db(data_dir / storage::LIBRARY_FILE_NAME);
    ASSERT_TRUE(conn) << conn.error().message;
    ASSERT_TRUE(conn->execute("DELETE FROM media_assets WHERE game_id = ?1 AND kind = 'logo'", game));
}

TEST(DetailsProcessTest, ReturnOpensTheDetailsAndLeftAndRightReachEveryAction) {
    // A Steam of its own that has app 570 installed, for the install-state refresh the screen starts.
    velto::testing::TempDir steam;
    bench::write_manifest(steam.path(), 570, "Harbor Lights");
    ASSERT_EQ(setenv("VELTO_STEAM_ROOT", steam.path().c_str(), 1), 0);
    auto session = velto::testing::PictureSession::start({.play = true, .size = {1920, 1080}, .art = true});
    ASSERT_TRUE(session) << session.error();
    velto::testing::PictureSession& velto = **session;
    ASSERT_TRUE(velto.wait_for_library());

    std::filesystem::path data_dir;
    std::int64_t game = 0;
    ui::with_ui_state([&](ui::UiState& s) {
        data_dir = s.data_dir;
        game = (*s.query_result.ids)[s.selection];
    });
    ASSERT_GT(game, 0);
    dress_game(data_dir, game);

    QQuickWindow& window = velto.window().quick_window();
    window.requestActivate();
    const auto press = [&](Qt::Key key) {
        QTest::keyClick(&window, key);
        velto.settle(std::chrono::milliseconds(30));
    };
    const std::vector<std::string> all{"Play", "Screenshots", "Show files", "Change cover", "Uninstall", "Close"};
    const auto open_details = [&] {
        press(Qt::Key_Return);
        ASSERT_TRUE(velto.settle_until([&] { return velto.state().details_open(); }));
        ASSERT_TRUE(velto.settle_until([&] { return labels(velto.state().details_actions()) == all; }));
    };
    open_details();
    EXPECT_EQ(velto.state().details_install_lines(), QStringLiteral("Steam: owned, installed"));
    EXPECT_TRUE(velto.state().details_facts().startsWith(QStringLiteral("Made by Nimbus Works\nReleased November 14, 2023")));

    // Right reaches each action in turn and stops at Close; Left comes back to Play.
    EXPECT_EQ(velto.state().details_action_index(), 0);
    for (std::size_t i = 1; i < all.size(); ++i) {
        press(Qt::Key_Right);
        EXPECT_EQ(velto.state().details_action_index(), static_cast<int>(i)) << all[i];
    }
    press(Qt::Key_Right);
    EXPECT_EQ(velto.state().details_action_index(), 5);
    for (int i = 4; i >= 0; --i) {
        press(Qt::Key_Left);
        EXPECT_EQ(velto.state().details_action_index(), i);
    }

    ASSERT_TRUE(velto.settle_until([&] { return velto.state().details_has_logo(); }));
    velto.settle();
    for (const QSize size : {QSize(1920, 1080), QSize(1280, 720)}) {
        velto.resize(size);
        velto.settle();
        auto picture = velto.save(fmt::format("details-logo-{}x{}", size.width(), size.height()));
        ASSERT_TRUE(picture) << picture.error();
    }

    // Screenshots: the viewer, stepping with Right, and Back to the details.
    press(Qt::Key_Right);
    press(Qt::Key_Return);
    ASSERT_TRUE(velto.settle_until([&] { return velto.state().screenshot_viewer_open(); }));
    ASSERT_TRUE(velto.settle_until([&] { return velto.state().screenshot_image().width() == 1600; }));
    EXPECT_EQ(velto.state().screenshot_caption(), QStringLiteral("1 of 2"));
    velto.settle();
    auto shot = velto.save("screenshot-viewer-1280x720");
    ASSERT_TRUE(shot) << shot.error();
    press(Qt::Key_Right);
    EXPECT_EQ(velto.state().screenshot_caption(), QStringLiteral("2 of 2"));
    ASSERT_TRUE(velto.settle_until([&] { return velto.state().screenshot_image().width() == 900; }));
    velto.resize({1920, 1080});
    velto.settle();
    shot = velto.save("screenshot-viewer-1920x1080");
    ASSERT_TRUE(shot) << shot.error();
    press(Qt::Key_Escape);
    EXPECT_FALSE(velto.state().screenshot_viewer_open());
    EXPECT_TRUE(velto.state().details_open());

    // Back closes the details; the same game without its logo shows its title at full size.
    press(Qt::Key_Escape);
    ASSERT_FALSE(velto.state().details_open());
    drop_logo(data_dir, game);
    open_details();
    ASSERT_TRUE(velto.settle_until([&] { return !velto.state().details_facts().isEmpty(); }));
    velto.settle(std::chrono::milliseconds(300));
    EXPECT_FALSE(velto.state().details_has_logo());
    for (const QSize size : {QSize(1920, 1080), QSize(1280, 720)}) {
        velto.resize(size);
        velto.settle();
        auto picture = velto.save(fmt::format("details-{}x{}", size.width(), size.height()));
        ASSERT_TRUE(picture) << picture.error();
    }
}

// Whether the window's picture shows the details cover: the cover is on screen and the middle of it
// is not the colour of the empty frame behind it.
::testing::AssertionResult cover_drawn(velto::testing::PictureSession& velto, const std::filesystem::path& picture) {
    QQuickWindow& window = velto.window().quick_window();
    QQuickItem* cover = velto::testing::descendant(window.contentItem(), QStringLiteral("detailsCover"));
    QQuickItem* frame = velto::testing::descendant(window.contentItem(), QStringLiteral("detailsCoverFrame"));
    if (!cover || !frame || !velto::testing::on_screen(cover)) return ::testing::AssertionFailure() << "no cover shows";
    const QImage image(QString::fromStdString(picture.string()));
    const QPoint middle = (velto::testing::shown(cover).visible.center() * window.devicePixelRatio()).toPoint();
    const QColor drawn = image.pixelColor(middle);
    const QColor empty = frame->property("color").value<QColor>();
    if (drawn.rgb() == empty.rgb())
        return ::testing::AssertionFailure() << "the cover's frame is empty at " << middle.x() << ", " << middle.y();
    return ::testing::AssertionSuccess();
}

// Waits for the details cover and grabs the screen at each size; the smallest panel leaves the
// cover out, as it does for any game.
void expect_cover_at_every_size(velto::testing::PictureSession& velto, const std::string& name) {
    ASSERT_TRUE(velto.settle_until([&] { return !velto.state().details_cover_image().isNull(); }, std::chrono::seconds(10)));
    for (const QSize size : {QSize(640, 420), QSize(1280, 720), QSize(1920, 1080)}) {
        SCOPED_TRACE(fmt::format("{}x{}", size.width(), size.height()));
        velto.resize(size);
        auto picture = velto.save(fmt::format("{}-{}x{}", name, size.width(), size.height()), size);
        ASSERT_TRUE(picture) << picture.error();
        if (size.width() > 640) EXPECT_TRUE(cover_drawn(velto, *picture));
        else EXPECT_FALSE(cover_drawn(velto, *picture));
    }
}

// The last game of the grid whose row the grid holds and whose cover it has not decoded: one that
// the grid has read but not shown.
std::optional<std::uint64_t> last_read_but_not_shown() {
    std::optional<std::uint64_t> found;
    ui::with_ui_state([&](ui::UiState& s) {
        for (std::uint64_t index = s.game_count; index-- > 0 && !found;) {
            const std::int64_t game = (*s.query_result.ids)[index];
            if (ui::grid_model::grid_model_cached_row(*s.grid_model, index) && !s.grid_model->covers.contains(game))
                found = index;
        }
    });
    return found;
}

bool grid_has_cover(std::uint64_t index) {
    bool cached = true;
    ui::with_ui_state([&](ui::UiState& s) {
        const std::int64_t game = (*s.query_result.ids)[index];
        const auto found = s.grid_model->covers.find(game);
        cached = found != s.grid_model->covers.end() && found->second.image.has_value();
    });
    return cached;
}

// Velto started in Play or Manage mode at 1280 × 720, with its library's first screen read.
class DetailsSessionTest : public ::testing::Test {
protected:
    void start(bool play) {
        auto started = velto::testing::PictureSession::start({.play = play, .size = {1280, 720}});
        ASSERT_TRUE(started) << started.error();
        session = std::move(*started);
        ASSERT_TRUE(session->wait_for_library());
    }

    std::unique_ptr<velto::testing::PictureSession> session;
};

TEST_F(DetailsSessionTest, SurpriseMeInPlayShowsTheCoverTheGridHadNotDecoded) {
    ASSERT_NO_FATAL_FAILURE(start(true));
    velto::testing::PictureSession& velto = *session;
    velto.settle();
    // The draw lands below what the grid has shown, on a game whose row it has read.
    const std::optional<std::uint64_t> drawn = last_read_but_not_shown();
    ASSERT_TRUE(drawn);
    ui::with_ui_state([&](ui::UiState& s) { surprise_me(s, [&](std::uint64_t) { return *drawn; }); });
    EXPECT_NE(velto.state().details_title(), QStringLiteral("Loading"));
    ASSERT_TRUE(velto.state().details_open());
    expect_cover_at_every_size(velto, "details-surprise");
}

TEST_F(DetailsSessionTest, IInManageModeShowsTheCoverOfAGridNeverShown) {
    ASSERT_NO_FATAL_FAILURE(start(false));
    velto::testing::PictureSession& velto = *session;
    velto.settle();
    ASSERT_FALSE(grid_has_cover(0));
    QQuickWindow& window = velto.window().quick_window();
    window.requestActivate();
    QTest::keyClick(&window, Qt::Key_I);
    ASSERT_TRUE(velto.settle_until([&] { return velto.state().details_open(); }));
    expect_cover_at_every_size(velto, "details-manage");
}

// The details of every game fail to read (their screenshots' table is gone): the details screen
// stops loading and says why, in its status line and in the footer, and Return on its only button,
// Close, closes it; the hero of the next game drops the facts of the one it showed before.
TEST_F(DetailsSessionTest, DetailsThatCannotBeReadSayWhyAndStopLoading) {
    ASSERT_NO_FATAL_FAILURE(start(true));
    velto::testing::PictureSession& velto = *session;
    ASSERT_TRUE(velto.settle_until([&] { return !velto.state().hero_meta().isEmpty(); }));
    {
        auto conn = storage::open_library_db(velto.data_dir() / storage::LIBRARY_FILE_NAME);
        ASSERT_TRUE(conn) << conn.error().message;
        ASSERT_TRUE(conn->execute_batch("ALTER TABLE screenshots RENAME TO screenshots_gone"));
    }
    const QString failure = QStringLiteral("Could not read the library: no such table: screenshots");

    QQuickWindow& window = velto.window().quick_window();
    window.requestActivate();
    QTest::keyClick(&window, Qt::Key_Return);
    ASSERT_TRUE(velto.settle_until([&] { return !velto.state().details_status().isEmpty(); }, std::chrono::seconds(10)));
    EXPECT_FALSE(velto.state().hero_meta().isEmpty());  // the hero behind keeps what it read before
    EXPECT_EQ(velto.state().details_status(), failure);
    EXPECT_EQ(velto.state().footer_text(), failure);
    EXPECT_TRUE(velto.state().details_description().isEmpty());
    EXPECT_EQ(labels(velto.state().details_actions()), std::vector<std::string>{"Close"});
    for (const QSize size : {QSize(640, 420), QSize(1280, 720), QSize(1920, 1080)}) {
        velto.resize(size);
        auto picture = velto.save(fmt::format("details-unreadable-{}x{}", size.width(), size.height()), size);
        ASSERT_TRUE(picture) << picture.error();
    }
    QTest::keyClick(&window, Qt::Key_Return);
    ASSERT_TRUE(velto.settle_until([&] { return !velto.state().details_open(); }));

    velto.select(1);
    ASSERT_TRUE(velto.settle_until([&] { return velto.state().hero_meta().isEmpty(); }, std::chrono::seconds(10)));
    EXPECT_FALSE(velto.state().hero_title().isEmpty());
    EXPECT_FALSE(velto.state().has_backdrop());
    EXPECT_EQ(velto.state().footer_text(), failure);
}

}  // namespace
}  // namespace velto::screens
