// Closing Velto while a folder scan walks a folder that would take minutes and a game is played:
// what was typed in the Manage editor and the time played are in the library when the close begins
// to stop the threads (so before it joins the scan's), the scan ends at the stop, and the close is
// over within seconds. A binary of its own: the close stops the process's long threads.
#include "../ui/window_fixture.hpp"

#include "app/startup.hpp"
#include "launch/sessions.hpp"
#include "library_generator.hpp"
#include "platform/long_threads.hpp"
#include "screens/screen_entries.hpp"
#include "screens/settings/settings_actions.hpp"
#include "storage/games.hpp"
#include "storage/library.hpp"
#include "support/temp_dir.hpp"
#include "ui/jobs.hpp"
#include "ui/ui_state.hpp"

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>

namespace velto::app {
namespace {

using namespace std::chrono_literals;
using ui::testing::wait_until;

// A folder whose walk takes minutes: each level links back to the folder itself thirty times, so
// the four levels the scan enters hold millions of entries, and none of them is a program.
std::filesystem::path make_slow_folder(const std::filesystem::path& at) {
    std::filesystem::create_directories(at);
    for (int n = 0; n < 30; ++n) std::filesystem::create_directory_symlink(".", at / ("loop" + std::to_string(n)));
    return at;
}

// A game played for five minutes so far, which takes a moment to let go once Velto stops it.
launch::RunResult played_until_stopped(const std::filesystem::path&, const launch::RunControl& control) {
    control.stop->sleep_for(1h);
    std::this_thread::sleep_for(300ms);
    return std::chrono::minutes(5);
}

struct Seen {
    std::optional<std::string> series;
    std::optional<std::int64_t> play_minutes;
    bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& seen, std::ostream* out) {
    *out << "series " << seen.series.value_or("(none)") << ", " << seen.play_minutes.value_or(-1) << " minutes";
}

TEST(CloseOrder, TypedEditsAndPlayAreWrittenBeforeAFolderScanIsStoppedAndTheCloseIsQuick) {
    velto::testing::TempDir dir;
    const auto library = dir.path() / storage::LIBRARY_FILE_NAME;
    ASSERT_TRUE(bench::generate_library(library, {.games = 300, .version = storage::LIBRARY_VERSION, .seed = 7}));
    auto made = start_app({.data_dir = dir.path()});
    ASSERT_TRUE(made) << made.error();
    StartedApp started = std::move(*made);
    ui::UiState& s = started.state->state;
    ui::MainWindowState& props = started.window->state();
    QQuickWindow& window = started.window->quick_window();
    started.window->show();
    window.resize(1280, 720);
    window.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(wait_until([&] { return props.editor_has_game() && s.editor_game_id != 0; }));
    const std::int64_t game = s.editor_game_id;
    const auto played_before = [&]() -> std::optional<std::int64_t> {
        auto conn = storage::open_library_read_only(library);
        if (!conn) return std::nullopt;
        auto details = storage::load_game_details(*conn, game);
        if (!details) return std::nullopt;
        return details->play_minutes.value_or(0);
    }();
    ASSERT_TRUE(played_before);

    const auto click = [&](const char* name) {
        QQuickItem* item = started.window->find_item(name);
        ASSERT_NE(item, nullptr) << name;
        QTest::mouseClick(&window, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    };
    // The person types a series and saves nothing.
    click("editorSeriesField");
    QTest::keyClick(&window, Qt::Key_A, Qt::ControlModifier);
    for (const char letter : std::string_view("Typed series")) QTest::keyClick(&window, letter);
    ASSERT_EQ(props.editor_series_text(), QStringLiteral("Typed series"));

    // Then starts a scan of a folder that is slow to walk, from the Library page.
    const std::filesystem::path folder = make_slow_folder(dir / "Deep");
    screens::set_settings_pickers({.file = {}, .folder = [&](std::string_view) { return std::optional(folder); }});
    screens::open_settings_at(s, "Library");
    ASSERT_TRUE(wait_until([&] { return props.settings_open(); }));
    click("scanFolderButton");
    ASSERT_TRUE(wait_until([&] { return props.add_games_status().startsWith(QStringLiteral("Looking in ")); }))
        << props.add_games_status().toStdString();
    QTest::qWait(200);  // well into the walk
    ASSERT_GE(ui::running_jobs(), 1U) << "the scan ended before the close";
    // And the game of the editor is being played.
    ASSERT_TRUE(s.play_sessions->run(game, dir / "game", played_until_stopped, library, [](launch::SessionEnd) {}));

    // What the library holds the moment the close asks the threads to stop, before it joins any.
    std::promise<Seen> at_stop;
    auto seen = at_stop.get_future();
    ASSERT_TRUE(platform::long_threads().start(
        "velto-test-seen",
        [&] {
            platform::program_closing().sleep_for(1h);
            Seen now{"unreadable", std::nullopt};
            if (auto conn = storage::open_library_read_only(library))
                if (auto details = storage::load_game_details(*conn, game))
                    now = {details->series, details->play_minutes.value_or(0)};
            at_stop.set_value(std::move(now));
        },
        nullptr));

    // The window closes: the event loop ends and the close runs, as it does in the program.
    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    const auto closing_began = std::chrono::steady_clock::now();
    close_app(started);
    const auto closed_after = std::chrono::steady_clock::now() - closing_began;
    screens::set_settings_pickers({});

    ASSERT_EQ(seen.wait_for(0s), std::future_status::ready);
    EXPECT_EQ(seen.get(), (Seen{"Typed series", *played_before + 5})) << "what was typed or played was written after the stop";
    EXPECT_LT(closed_after, 5s) << "the close waited for the folder walk";
    EXPECT_EQ(ui::running_jobs(), 0U);
    EXPECT_EQ(platform::long_threads().running(), 0U);
}

}  // namespace
}  // namespace velto::app
