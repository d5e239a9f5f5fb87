// The trailers behind the Play home, on a real window, with the trailer thread playing a short MP4
// from a loopback Steam: the 2.5-second wait for the selection to settle, where no trailer may
// start, the frames on the window in order, stale frames, and a damaged file.
#include "screen_fixture.hpp"

#include "logging/logging.hpp"
#include "screens/library/play_hero.hpp"
#include "screens/trailers/trailers.hpp"
#include "support/http_test_server.hpp"
#include "support/temp_dir.hpp"
#include "ui/ui_proxy.hpp"
#include "video_files.hpp"

#include <QTest>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <regex>

namespace velto::screens {
namespace {

using velto::testing::HttpTestRequest;
using velto::testing::HttpTestResponse;
using velto::testing::HttpTestServer;
using velto::testing::read_file;

constexpr std::uint32_t DAMAGED_APP = 733;

storage::LaunchTarget store_copy(std::string source, std::string key) {
    storage::LaunchTarget target;
    target.source = std::move(source);
    target.source_key = std::move(key);
    return target;
}

// The app id a store request asks for, from its encoded document ("%22appid%22%3A730").
std::string asked_app(const std::string& target) {
    static const std::regex appid("%22appid%22%3A([0-9]+)");
    std::smatch found;
    return std::regex_search(target, found, appid) ? found[1].str() : std::string();
}

// One loopback Steam for the whole binary: the program reads its service addresses once. Every app
// has an 8-frame trailer, except DAMAGED_APP, whose file is cut short.
HttpTestServer& steam() {
    static velto::testing::TempDir videos;
    static HttpTestServer server([](const HttpTestRequest& request) {
        static const std::string video = [] {
            const auto path = videos / "micro.mp4";
            EXPECT_EQ(media::testing::encode_video(path, 32, 16, 8), "");
            return read_file(path);
        }();
        const std::string path = request.path();
        if (path == "/IStoreBrowseService/GetItems/v1/") {
            const std::string app = asked_app(request.target);
            return HttpTestResponse::text(
                200, R"({"response":{"store_items":[{"trailers":{"highlights":[{"microtrailer":[{"type":"video/mp4","filename":")" +
                         app + R"(/micro.mp4"}]}]}}]}})");
        }
        if (path == "/videos/store_trailers/" + std::to_string(DAMAGED_APP) + "/micro.mp4")
            return HttpTestResponse::text(200, video.substr(0, video.size() / 3));
        if (path.starts_with("/videos/store_trailers/")) return HttpTestResponse::text(200, video);
        return HttpTestResponse::text(404, "");
    });
    static const bool pointed = [] {
        setenv("VELTO_STEAM_API_BASE", server.url().c_str(), 1);
        setenv("VELTO_STEAM_VIDEO_BASE", server.url("/videos").c_str(), 1);
        return true;
    }();
    (void)pointed;
    return server;
}

class TrailerScreenTest : public testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ui::install_ui_proxy();
        steam();
        requests_before_ = steam().requests().size();
        ui::UiState& s = ui_state();
        s.data_dir = dir_.path();
        s.play_mode = true;
        s.app_settings.trailers = true;
        show_games(10);
        QObject::connect(&state(), &ui::MainWindowState::trailer_frame_changed, &state(), [this] {
            frames_.push_back(state().trailer_frame().pixelColor(16, 8).red());
        });
    }
    void TearDown() override {
        // Every trailer thread of this test has ended once it let go of the shared counter.
        auto counter = ui_state().trailer_generation;
        stop_trailer(ui_state());
        EXPECT_TRUE(QTest::qWaitFor([&] { return counter.use_count() == 2; }, 5000));
        counter.reset();
        ScreenTest::TearDown();
    }

    /// The grid selection moves to `index`; the hero follows it (games have ids index + 1).
    void select(std::uint64_t index) {
        ui_state().selection = index;
        refresh_play_hero(ui_state());
    }
    /// The database's answer with the details of game `id`, whose one store copy is (source, key).
    void details_arrive(std::int64_t id, std::string source, std::string key) {
        backend::db_result::Details details;
        details.game_id = id;
        details.details.launch_targets.push_back(store_copy(std::move(source), std::move(key)));
        hero_details_arrived(ui_state(), details);
    }
    /// The apps whose trailer list was asked for during this test, in order.
    std::vector<std::string> asked_apps() const {
        std::vector<std::string> apps;
        const auto all = steam().requests();
        for (std::size_t i = requests_before_; i < all.size(); ++i)
            if (all[i].path() == "/IStoreBrowseService/GetItems/v1/") apps.push_back(asked_app(all[i].target));
        return apps;
    }

    velto::testing::EnvGuard trailers_on_{"VELTO_NO_TRAILERS", nullptr};
    velto::testing::TempDir dir_;
    std::size_t requests_before_ = 0;
    std::vector<int> frames_;  ///< the brightness of each frame the window showed
};

TEST(SteamAppId, FirstSteamCopyWithAnUnsigned32BitKey) {
    using storage::LaunchTarget;
    struct Case {
        const char* name;
        std::vector<LaunchTarget> targets;
        std::optional<std::uint32_t> want;
    };
    const auto steam_copy = [](const char* key) { return store_copy("Steam", key); };
    const Case cases[] = {
        {"plain", {steam_copy("730")}, 730},
        {"leading plus", {steam_copy("+730")}, 730},
        {"largest", {steam_copy("4294967295")}, 4294967295U},
        {"one over", {steam_copy("4294967296")}, std::nullopt},
        {"empty, lone signs, other characters", {steam_copy(""), steam_copy("+"), steam_copy("-1"), steam_copy("73 0")}, std::nullopt},
        {"a later copy counts", {steam_copy("abc"), store_copy("Epic", "55"), steam_copy("440")}, 440},
        {"the source name is exact", {store_copy("steam", "730")}, std::nullopt},
        {"no copies", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(steam_app_id(c.targets), c.want);
    }
}

TEST_F(TrailerScreenTest, TheSettledSelectionsTrailerReachesTheWindowFrameByFrame) {
    select(0);
    details_arrive(1, "Steam", "730");
    EXPECT_TRUE(ui_state().trailer_timer->active());
    // The selection moves on before the 2.5 seconds are up: the first game's trailer never starts.
    select(1);
    EXPECT_FALSE(ui_state().trailer_timer->active());
    details_arrive(2, "Steam", "732");
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames_.size() >= 8; }, 8000));
    EXPECT_TRUE(state().trailer_playing());
    EXPECT_EQ(asked_apps(), std::vector<std::string>{"732"});
    // One pass in order: each frame brighter than the one before.
    for (std::size_t i = 1; i < 8; ++i) EXPECT_GT(frames_[i], frames_[i - 1]) << "frame " << i;

    // The next selection stops it at once; frames still on their way are not shown.
    select(2);
    EXPECT_FALSE(state().trailer_playing());
    const std::size_t shown = frames_.size();
    QTest::qWait(300);
    EXPECT_EQ(frames_.size(), shown);
    EXPECT_FALSE(state().trailer_playing());
}

TEST_F(TrailerScreenTest, NoTrailerWaitsWhereNoneMayPlay) {
    struct Case {
        const char* name;
        void (*change)(ui::UiState&);
        const char* key;
    };
    const Case cases[] = {
        {"Manage mode", [](ui::UiState& s) { s.play_mode = false; }, "730"},
        {"trailers switched off", [](ui::UiState& s) { s.app_settings.trailers = false; }, "730"},
        {"reduced motion", [](ui::UiState& s) { s.reduced_motion = true; }, "730"},
        {"VELTO_NO_TRAILERS", [](ui::UiState&) { setenv("VELTO_NO_TRAILERS", "", 1); }, "730"},
        {"no Steam app id", [](ui::UiState&) {}, "seven"},
    };
    select(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui::UiState& s = ui_state();
        s.play_mode = true;
        s.app_settings.trailers = true;
        s.reduced_motion = false;
        unsetenv("VELTO_NO_TRAILERS");
        details_arrive(1, "Steam", "730");
        ASSERT_TRUE(s.trailer_timer->active());
        // The same game's details again, now with one condition failing: the wait is called off.
        c.change(s);
        details_arrive(1, "Steam", c.key);
        EXPECT_FALSE(s.trailer_timer->active());
    }
    unsetenv("VELTO_NO_TRAILERS");
    ui_state().play_mode = true;
}

TEST_F(TrailerScreenTest, TheTimerStartsNothingOnceTheScreenChanged) {
    struct Case {
        const char* name;
        void (*change)(ui::UiState&);
    };
    const Case cases[] = {
        {"the selection moved on", [](ui::UiState& s) { s.hero_game_id = 2; }},
        {"a menu is open", [](ui::UiState& s) { s.overlay.tag = ui::OverlayKind::Menu; }},
        {"Manage mode", [](ui::UiState& s) { s.play_mode = false; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui::UiState& s = ui_state();
        select(0);
        c.change(s);
        const std::uint64_t generation = s.trailer_generation->load();
        start_trailer(s, 1, 730);
        EXPECT_EQ(s.trailer_generation->load(), generation);
        s.hero_game_id = 1;
        s.overlay.tag = ui::OverlayKind::None;
        s.play_mode = true;
    }
    QTest::qWait(200);
    EXPECT_TRUE(asked_apps().empty());
    EXPECT_TRUE(frames_.empty());
}

TEST_F(TrailerScreenTest, OnlyFramesOfTheCurrentTrailerAreShown) {
    ui::UiState& s = ui_state();
    const auto frame = [](std::uint64_t generation, QColor colour) {
        QImage image(32, 16, QImage::Format_RGBA8888);
        image.fill(colour);
        return media::TrailerFrame{generation, 32, 16, image};
    };
    const std::uint64_t current = s.trailer_generation->load();
    trailer_frame_ready(s, frame(current + 1, Qt::red));  // a trailer not started yet
    trailer_frame_ready(s, frame(current - 1, Qt::red));  // a cancelled one
    EXPECT_FALSE(state().trailer_playing());
    EXPECT_TRUE(frames_.empty());
    trailer_frame_ready(s, frame(current, QColor(200, 0, 0)));
    EXPECT_TRUE(state().trailer_playing());
    EXPECT_EQ(frames_, std::vector<int>{200});

    // Once it is stopped, its frames are stale.
    stop_trailer(s);
    trailer_frame_ready(s, frame(current, QColor(100, 0, 0)));
    EXPECT_FALSE(state().trailer_playing());
    EXPECT_EQ(frames_, std::vector<int>{200});
}

TEST_F(TrailerScreenTest, ADamagedTrailerIsLoggedAndShowsNothing) {
    auto lines = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(20);
    auto& log = logging::target("velto::ui::trailers");
    log.set_level(spdlog::level::debug);
    log.sinks().push_back(lines);
    const auto text = [&] {
        std::string all;
        for (const auto& line : lines->last_formatted()) all += line;
        return all;
    };
    select(0);
    start_trailer(ui_state(), 1, DAMAGED_APP);
    EXPECT_TRUE(QTest::qWaitFor([&] { return text().find("trailer for 733 couldn't play") != std::string::npos; }, 5000))
        << text();
    std::erase(log.sinks(), lines);
    EXPECT_FALSE(state().trailer_playing());
    EXPECT_TRUE(frames_.empty());
}

}  // namespace
}  // namespace velto::screens
