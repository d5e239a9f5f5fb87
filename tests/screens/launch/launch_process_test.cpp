// Velto as a person runs it, offscreen in Play mode on a generated library whose focused game is a
// small script: Return opens its details and Return again starts it, the launch overlay shows (and
// is grabbed to a picture), and once the script has run for half a minute its play time is in the
// library and on the grid.
#include "window_pictures.hpp"

#include "screens/launch/launch.hpp"
#include "storage/library.hpp"
#include "support/manual_clock.hpp"
#include "ui/ui_state.hpp"

#include <QImage>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>

namespace velto::screens {
namespace {

using namespace std::chrono_literals;

// Half a minute is the shortest run that counts as a played minute.
constexpr int SCRIPT_SECONDS = 30;

struct Played {
    std::optional<std::int64_t> minutes;
    std::optional<std::int64_t> last_played;
};

Played played(const std::filesystem::path& data_dir, std::int64_t game) {
    auto conn = storage::open_library_read_only(data_dir / storage::LIBRARY_FILE_NAME);
    if (!conn) return {};
    auto stmt = conn->prepare("SELECT play_minutes, last_played FROM games WHERE id = ?1");
    if (!stmt || !stmt->bind_all(game) || !stmt->step().value_or(false)) return {};
    return {stmt->get<std::optional<std::int64_t>>(0).value_or(std::nullopt),
            stmt->get<std::optional<std::int64_t>>(1).value_or(std::nullopt)};
}

// Makes `game` a program added from a folder (a script of `body`, run in that folder), with a
// background and a logo of its own.
void make_script_game(const std::filesystem::path& data_dir, std::int64_t game,
                      const std::string& body = "sleep " + std::to_string(SCRIPT_SECONDS) + "\n") {
    const std::filesystem::path folder = data_dir / "games" / "pocket run";
    std::filesystem::create_directories(folder);
    const std::filesystem::path script = folder / "start game.sh";
    std::ofstream(script) << "#!/bin/sh\n" << body;
    std::filesystem::permissions(script, std::filesystem::perms::owner_all | std::filesystem::perms::group_read);

    std::filesystem::create_directories(data_dir / "art");
    QImage background(640, 360, QImage::Format_RGB32);
    for (int y = 0; y < background.height(); ++y)
        for (int x = 0; x < background.width(); ++x) background.setPixel(x, y, qRgb(40 + x / 5, 60 + y / 4, 150));
    ASSERT_TRUE(background.save(QString::fromStdString((data_dir / "art" / "background.png").string())));
    QImage logo(400, 120, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    for (int y = 20; y < 100; ++y)
        for (int x = 10; x < 390; ++x) logo.setPixel(x, y, qRgba(250, 200, 60, 255));
    ASSERT_TRUE(logo.save(QString::fromStdString((data_dir / "art" / "logo.png").string())));

    auto conn = storage::open_library_db(data_dir / storage::LIBRARY_FILE_NAME);
    ASSERT_TRUE(conn) << conn.error().message;
    ASSERT_TRUE(conn->execute("DELETE FROM launch_targets WHERE game_id = ?1", game));
    ASSERT_TRUE(conn->execute("INSERT INTO launch_targets (game_id, source_id, source_key, entitlement, install_state) "
                              "VALUES (?1, (SELECT id FROM sources WHERE name = 'Local'), ?2, 'owned', 'installed')",
                              game, script.string()));
    ASSERT_TRUE(conn->execute("DELETE FROM media_assets WHERE game_id = ?1 AND kind IN ('background', 'logo')", game));
    ASSERT_TRUE(conn->execute("INSERT INTO media_assets (game_id, kind, path) VALUES (?1, 'background', 'art/background.png'), "
                              "(?1, 'logo', 'art/logo.png')", game));
}

// Return opens the focused game's details; once they are in, Return again presses Play.
bool press_play(velto::testing::PictureSession& velto) {
    QQuickWindow& window = velto.window().quick_window();
    window.requestActivate();
    QTest::keyClick(&window, Qt::Key_Return);
    if (!velto.settle_until([&] {
            return velto.state().details_open() && velto.state().details_play_label() == QStringLiteral("Play");
        }))
        return false;
    QTest::keyClick(&window, Qt::Key_Return);
    return true;
}

TEST(LaunchProcessTest, PlayOnTheDetailsOfTheFocusedGameStartsItAndRecordsItsTime) {
    auto session = velto::testing::PictureSession::start({.play = true, .size = {1920, 1080}});
    ASSERT_TRUE(session) << session.error();
    velto::testing::PictureSession& velto = **session;
    ASSERT_TRUE(velto.wait_for_library());

    std::filesystem::path data_dir;
    std::optional<std::int64_t> game;
    ui::with_ui_state([&](ui::UiState& s) {
        data_dir = s.data_dir;
        game = game_to_start(s);
    });
    ASSERT_TRUE(game);
    make_script_game(data_dir, *game);
    const Played before = played(data_dir, *game);
    const std::int64_t started_at = launch::unix_seconds_now();

    ASSERT_TRUE(press_play(velto));
    ASSERT_TRUE(velto.settle_until([&] { return velto.state().launch_overlay_on(); }));
    EXPECT_TRUE(velto.state().launch_text().startsWith(QStringLiteral("Starting ")));
    EXPECT_TRUE(velto.state().launch_text().endsWith(QStringLiteral("…")));
    EXPECT_EQ(velto.state().details_status(), QStringLiteral("Starting it…"));
    EXPECT_TRUE(velto.state().details_has_backdrop());
    EXPECT_TRUE(velto.state().details_has_logo());
    velto.settle();
    auto picture = velto.save("launch-overlay-1920x1080");
    ASSERT_TRUE(picture) << picture.error();

    // The script runs on; the window greets the player back once it has ended.
    ASSERT_TRUE(velto.settle_until(
        [&] { return velto.state().details_status() == QStringLiteral("Welcome back. You played for 1 min."); },
        std::chrono::seconds(SCRIPT_SECONDS + 15)));
    EXPECT_FALSE(velto.state().launch_overlay_on());
    Played after;
    ASSERT_TRUE(velto.settle_until([&] {
        after = played(data_dir, *game);
        return after.minutes == before.minutes.value_or(0) + 1;
    }));
    EXPECT_GE(after.last_played.value_or(0), started_at + SCRIPT_SECONDS);

    // The grid was read again: the game's row knows its new play time.
    EXPECT_TRUE(velto.settle_until([&] {
        std::optional<std::int64_t> minutes;
        ui::with_ui_state([&](ui::UiState& s) {
            if (auto row = ui::grid_model::grid_model_cached_row(*s.grid_model, s.selection)) minutes = row->play_minutes;
        });
        return minutes == after.minutes;
    }));
}

// Whether this process has a thread of this name now.
bool has_thread(const std::string& name) {
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        if (std::getline(comm, line) && line == name) return true;
    }
    return false;
}

// Velto closes 70 s into a game it started: the shut-down writes the time played up to that
// moment, and the session's thread is gone before the window is.
TEST(LaunchProcessTest, ClosingVeltoRecordsTheGameBeingPlayed) {
    auto session = velto::testing::PictureSession::start({.play = true, .size = {1280, 720}});
    ASSERT_TRUE(session) << session.error();
    ASSERT_TRUE((*session)->wait_for_library());

    velto::testing::ManualClock clock;
    std::filesystem::path data_dir;
    std::optional<std::int64_t> game;
    ui::with_ui_state([&](ui::UiState& s) {
        data_dir = s.data_dir;
        game = game_to_start(s);
        s.play_sessions = std::make_unique<launch::PlaySessions>(launch::SessionTiming{.now = clock.now()});
    });
    ASSERT_TRUE(game);
    const std::filesystem::path folder = data_dir / "games" / "pocket run";
    make_script_game(data_dir, *game, "touch started\nwhile [ ! -e quit ] && [ -e \"$0\" ]; do sleep 0.05; done\n");
    const Played before = played(data_dir, *game);
    const std::int64_t started_at = launch::unix_seconds_now();

    velto::testing::PictureSession& velto = **session;
    ASSERT_TRUE(press_play(velto));
    ASSERT_TRUE(velto.settle_until([&] { return std::filesystem::exists(folder / "started"); }));
    EXPECT_TRUE(has_thread("velto-watch-gam"));

    clock.set(70s);
    velto.stop();  // the real shut-down, as after the window closed
    EXPECT_FALSE(has_thread("velto-watch-gam"));
    const Played after = played(data_dir, *game);
    std::ofstream(folder / "quit") << "";
    EXPECT_EQ(after.minutes, before.minutes.value_or(0) + 1);
    EXPECT_GE(after.last_played.value_or(0), started_at);
}

}  // namespace
}  // namespace velto::screens
