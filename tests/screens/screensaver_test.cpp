// The screensaver against a real window and real library files: the pictures it chooses, the idle
// attempt that finds none, the slideshow's order, and input that ends it while a job still runs.
#include "screen_fixture.hpp"

#include "logging/logging.hpp"
#include "screens/dispatcher.hpp"
#include "screens/screensaver/screensaver.hpp"
#include "screens/screensaver/screensaver_jobs.hpp"
#include "storage/library.hpp"
#include "support/fixture_library.hpp"
#include "support/temp_dir.hpp"
#include "ui/jobs.hpp"
#include "ui/ui_proxy.hpp"

#include <QTest>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <set>

namespace velto::screens {
namespace {

using input::Action;

class ScreensaverTest : public testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ui::install_ui_proxy();
        ui_state().data_dir = data_.path();
        ui_state().play_mode = true;
    }
    void TearDown() override {
        settle();
        ScreenTest::TearDown();
    }

    /// A flat picture of `colour` in the data folder.
    std::filesystem::path picture(const std::string& name, QColor colour) {
        QImage image(32, 18, QImage::Format_RGB32);
        image.fill(colour);
        const auto path = data_ / name;
        EXPECT_TRUE(image.save(QString::fromStdString(path.string())));
        return path;
    }
    /// Lets the running jobs finish and their results arrive.
    void settle() {
        EXPECT_TRUE(ui::wait_for_jobs(std::chrono::seconds(5)));
        QCoreApplication::processEvents();
    }
    QColor shown() {
        const QImage image = state().screensaver_image();
        return image.isNull() ? QColor() : image.pixelColor(0, 0);
    }
    bool wait_for_shown(QColor colour) { return QTest::qWaitFor([&] { return shown() == colour; }, 5000); }

    velto::testing::TempDir data_;
};

TEST_F(ScreensaverTest, PicturesAreDownloadedBackgroundsAndScreenshotsAtMostSixty) {
    const auto library = data_ / "library.db";
    auto conn = velto::testing::make_fixture_library(library);
    ASSERT_TRUE(conn.has_value()) << conn.error().message;

    // Covers, banners, logos, and pictures looked for but never downloaded stay out.
    auto paths = collect_picture_paths(*conn);
    ASSERT_TRUE(paths.has_value()) << paths.error().message;
    EXPECT_EQ(std::set<std::string>(paths->begin(), paths->end()),
              (std::set<std::string>{"media/steam/1001/background.jpg", "media/steam/1008/background.jpg",
                                     "media/steam/1001/shot-0.jpg", "media/steam/1001/shot-2.jpg",
                                     "media/local/okami/shot-0.jpg", "media/local/okami/shot-1.jpg"}));

    for (int i = 0; i < 70; ++i)
        ASSERT_TRUE(conn->execute("INSERT INTO screenshots (game_id, ordinal, url, path) VALUES (2, ?, 'u', ?)",
                                  std::int64_t{100 + i}, "shots/" + std::to_string(i) + ".jpg"));
    const auto first = screensaver_pictures_job(library, data_.path());
    const auto second = screensaver_pictures_job(library, data_.path());
    ASSERT_EQ(first.size(), SCREENSAVER_PICTURE_LIMIT);
    EXPECT_EQ(second.size(), SCREENSAVER_PICTURE_LIMIT);
    EXPECT_EQ(std::set(first.begin(), first.end()).size(), first.size());
    for (const auto& path : first) {
        const std::string relative = path.lexically_relative(data_.path()).string();
        EXPECT_TRUE(relative.starts_with("shots/") || relative.starts_with("media/")) << path;
    }
    EXPECT_NE(first, second) << "each start shuffles again";
}

TEST_F(ScreensaverTest, AnUnreadableLibraryIsLoggedAndGivesNoPictures) {
    auto lines = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(10);
    logging::target("velto::ui::console").set_level(spdlog::level::warn);
    logging::target("velto::ui::console").sinks().push_back(lines);
    EXPECT_TRUE(screensaver_pictures_job(data_ / "missing.db", data_.path()).empty());
    std::erase(logging::target("velto::ui::console").sinks(), lines);
    ASSERT_EQ(lines->last_raw().size(), 1U);
    EXPECT_TRUE(std::string(lines->last_raw()[0].payload.data(), lines->last_raw()[0].payload.size())
                    .starts_with("screensaver couldn't list pictures: "));
}

TEST_F(ScreensaverTest, AnEmptyLibraryShowsNothingAndStartsAFreshIdlePeriod) {
    ASSERT_TRUE(storage::open_library_db(data_ / "library.db").has_value());
    ui::UiState& s = ui_state();
    s.app_settings.saver_minutes = 5;
    const auto idle_since = std::chrono::steady_clock::now() - std::chrono::minutes(6);
    s.last_input = idle_since;

    // An open overlay holds it back.
    s.overlay.tag = ui::OverlayKind::Menu;
    screensaver_check();
    EXPECT_FALSE(s.screensaver_active);
    s.overlay.tag = ui::OverlayKind::None;

    screensaver_check();
    EXPECT_TRUE(s.screensaver_active);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.screensaver_active; }, 5000));
    EXPECT_FALSE(state().screensaver_on());
    EXPECT_GT(s.last_input, idle_since + std::chrono::minutes(5));
    screensaver_check();  // not idle long enough any more
    EXPECT_FALSE(s.screensaver_active);
}

TEST_F(ScreensaverTest, PicturesCycleInListOrderAndAnUnreadableOneKeepsThePrevious) {
    ui::UiState& s = ui_state();
    s.screensaver_active = true;
    screensaver_start(s, {picture("a.png", Qt::red), picture("b.png", Qt::green), data_ / "gone.png",
                          picture("c.png", Qt::blue)});
    EXPECT_TRUE(state().screensaver_on());
    EXPECT_TRUE(s.screensaver_picture_timer->active());
    ASSERT_TRUE(wait_for_shown(Qt::red)) << "the first picture comes at once";
    screensaver_picture_tick();
    ASSERT_TRUE(wait_for_shown(Qt::green));
    screensaver_picture_tick();
    settle();
    EXPECT_EQ(shown(), QColor(Qt::green));
    screensaver_picture_tick();
    ASSERT_TRUE(wait_for_shown(Qt::blue));
    screensaver_picture_tick();
    ASSERT_TRUE(wait_for_shown(Qt::red)) << "after the last, the first again";
    EXPECT_EQ(s.screensaver_step, 5U);
}

TEST_F(ScreensaverTest, InputWhileAJobRunsEndsItAndDropsTheLateResult) {
    ASSERT_TRUE(velto::testing::make_fixture_library(data_ / "library.db").has_value());
    show_games(10);
    ui::UiState& s = ui_state();

    // A picture still being decoded when a button is pressed never reaches the screen.
    s.screensaver_active = true;
    screensaver_start(s, {picture("a.png", Qt::red)});
    dispatch_input_action(s, Action::Right);
    EXPECT_FALSE(s.screensaver_active);
    EXPECT_FALSE(state().screensaver_on());
    EXPECT_FALSE(s.screensaver_picture_timer->active());
    EXPECT_TRUE(s.screensaver_pictures.empty());
    EXPECT_EQ(s.selection, 0U) << "the press did nothing else";
    settle();
    EXPECT_TRUE(state().screensaver_image().isNull());

    // Nor does a picture list that arrives after the press.
    s.app_settings.saver_minutes = 5;
    s.last_input = std::chrono::steady_clock::now() - std::chrono::minutes(6);
    screensaver_check();
    ASSERT_TRUE(s.screensaver_active);
    dispatch_input_action(s, Action::Right);
    settle();
    EXPECT_FALSE(s.screensaver_active);
    EXPECT_FALSE(state().screensaver_on());
}

}  // namespace
}  // namespace velto::screens
