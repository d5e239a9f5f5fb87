// Pictures of the screensaver and of Play mode with a trailer playing behind it, from the running
// program on a generated library, written to the picture folder for people to look at. The trailer
// comes the whole way: the selected game's details, the 2.5-second wait, the trailer thread fetching
// a short MP4 from a loopback Steam, and its frames on the window.
#include "window_pictures.hpp"

#include "screens/screensaver/screensaver.hpp"
#include "support/http_test_server.hpp"
#include "support/temp_dir.hpp"
#include "ui/ui_state.hpp"
#include "video_files.hpp"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdlib>


namespace velto::testing {
namespace {

using namespace std::chrono_literals;

// A landscape: a sky fading to the horizon, a sun and two ranges of hills.
QImage landscape(QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(0x1d, 0x3b, 0x6e));
    sky.setColorAt(0.6, QColor(0xf2, 0x9e, 0x4c));
    painter.fillRect(picture.rect(), sky);
    painter.setBrush(QColor(0xff, 0xe0, 0x8a));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(size.width() * 0.7, size.height() * 0.5), size.height() * 0.08, size.height() * 0.08);
    for (const auto& [colour, top] : {std::pair{QColor(0x3a, 0x4a, 0x3f), 0.55}, std::pair{QColor(0x1c, 0x26, 0x20), 0.7}}) {
        QPainterPath hills(QPointF(0, size.height()));
        for (int x = 0; x <= size.width(); x += size.width() / 8)
            hills.lineTo(x, size.height() * (top + 0.06 * ((x / (size.width() / 8)) % 2)));
        hills.lineTo(size.width(), size.height());
        painter.fillPath(hills, colour);
    }
    return picture;
}

// A loopback Steam with one micro-trailer for every game. The program reads Steam's addresses once per
// process, so this one serves every test of the program and is pointed at before the first test runs.
HttpTestServer& loopback_steam() {
    static HttpTestServer steam([](const HttpTestRequest& request) {
        static const std::string video = [] {
            TempDir videos;
            EXPECT_EQ(media::testing::encode_video(videos / "micro.mp4", 640, 360, 90), "");
            return read_file(videos / "micro.mp4");
        }();
        if (request.path() == "/IStoreBrowseService/GetItems/v1/")
            return HttpTestResponse::text(
                200, R"({"response":{"store_items":[{"trailers":{"highlights":[{"microtrailer":[{"type":"video/mp4","filename":"micro.mp4"}]}]}}]}})");
        if (request.path() == "/videos/store_trailers/micro.mp4") return HttpTestResponse::text(200, video);
        return HttpTestResponse::text(404, "");
    });
    return steam;
}

class LoopbackSteam : public ::testing::Environment {
public:
    void SetUp() override {
        ::setenv("VELTO_STEAM_API_BASE", loopback_steam().url().c_str(), 1);
        ::setenv("VELTO_STEAM_VIDEO_BASE", loopback_steam().url("/videos").c_str(), 1);
    }
};
[[maybe_unused]] ::testing::Environment* const pointed_at_loopback = ::testing::AddGlobalTestEnvironment(new LoopbackSteam);

TEST(SaverAndTrailerPictures, ScreensaverOverThePlayView) {
    auto session = PictureSession::start({.games = 300, .play = true});
    ASSERT_TRUE(session.has_value()) << session.error();
    ASSERT_TRUE((*session)->wait_for_library());
    TempDir pictures;
    const auto file = pictures / "background.png";
    ASSERT_TRUE(landscape({1920, 1080}).save(QString::fromStdString(file.string())));

    (*session)->state().set_clock_text(QStringLiteral("9:05 PM"));
    ui::with_ui_state([&](ui::UiState& s) {
        s.screensaver_active = true;
        screens::screensaver_start(s, {file});
    });
    ASSERT_TRUE((*session)->settle_until([&] { return !(*session)->state().screensaver_image().isNull(); }));
    for (const QSize size : {QSize(1280, 720), QSize(640, 420)}) {
        (*session)->resize(size);
        auto saved = (*session)->save(fmt::format("screensaver-{}x{}", size.width(), size.height()));
        ASSERT_TRUE(saved.has_value()) << saved.error();
    }
}

TEST(SaverAndTrailerPictures, PlayWithATrailerBehindIt) {
    EnvGuard trailers_on("VELTO_NO_TRAILERS", nullptr);

    // Trailers do not play with reduced motion.
    auto session = PictureSession::start({.games = 300, .play = true, .reduced_motion = false});
    ASSERT_TRUE(session.has_value()) << session.error();
    ASSERT_TRUE((*session)->wait_for_library());
    // The first game with a Steam copy: its details start the trailer's wait.
    const auto steam_game = (*session)->first_game_among(
        "SELECT lt.game_id FROM launch_targets lt JOIN sources s ON s.id = lt.source_id WHERE s.name = 'Steam'");
    ASSERT_TRUE(steam_game.has_value()) << steam_game.error();
    (*session)->select(*steam_game);
    ASSERT_TRUE((*session)->settle_until([&] { return (*session)->state().trailer_playing(); }))
        << "no trailer for the game at " << *steam_game;
    // The test video brightens frame by frame; a late frame shows the layer plainly.
    ASSERT_TRUE((*session)->settle_until([&] { return (*session)->state().trailer_frame().pixelColor(320, 180).red() > 180; }));
    auto saved = (*session)->save("play-trailer-1280x720");
    ASSERT_TRUE(saved.has_value()) << saved.error();
    EXPECT_EQ((*session)->state().trailer_frame().size(), QSize(640, 360));

    // Stopping it before the session ends lets the trailer thread finish on its own.
    ui::with_ui_state([](ui::UiState& s) { s.trailer_generation->fetch_add(1); });
    (*session)->settle(200ms);
}

}  // namespace
}  // namespace velto::testing
