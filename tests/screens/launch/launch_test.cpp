// Starting games against a real window and the fixture library: Play or Install on the details
// screen's game, Play on the game focused in Play mode, and the end of a run, with the two ways out
// to the system replaced by recorders.
#include "../screen_fixture.hpp"

#include "screens/launch/launch.hpp"
#include "screens/launch/launch_jobs.hpp"
#include "screens/screen_entries.hpp"
#include "storage/library.hpp"
#include "support/fixture_library.hpp"
#include "support/manual_clock.hpp"
#include "support/temp_dir.hpp"
#include "ui/jobs.hpp"
#include "ui/ui_proxy.hpp"

#include <QTest>

#include <signal.h>

#include <condition_variable>
#include <fstream>
#include <mutex>

namespace velto::screens {
namespace {

using namespace std::chrono_literals;
using ui::OverlayKind;

// What the system was asked to do; the program runs on a job thread.
struct SystemCalls {
    std::mutex lock;
    std::vector<std::string> links;
    std::optional<std::string> link_error;
    std::vector<std::filesystem::path> programs;
    launch::RunResult run_result = std::chrono::seconds(90);
    // While held, a run does not end, so a test can look at the library while the game "runs".
    bool hold = false;
    std::condition_variable released;
};
SystemCalls calls;

std::expected<void, std::string> record_link(std::string_view link) {
    std::lock_guard lock(calls.lock);
    calls.links.emplace_back(link);
    if (calls.link_error) return std::unexpected(*calls.link_error);
    return {};
}

launch::RunResult record_run(const std::filesystem::path& program, const launch::RunControl&) {
    std::unique_lock lock(calls.lock);
    calls.programs.push_back(program);
    calls.released.wait(lock, [] { return !calls.hold; });
    return calls.run_result;
}

void hold_runs(bool hold) {
    {
        std::lock_guard lock(calls.lock);
        calls.hold = hold;
    }
    calls.released.notify_all();
}

struct Played {
    std::optional<std::int64_t> minutes;
    std::optional<std::int64_t> last_played;
    bool operator==(const Played&) const = default;
};

constexpr std::int64_t OKAMI = 5;   // a Local copy: a program
constexpr std::int64_t ZETA = 8;    // an installed Steam copy: 2 minutes, last played 1700000100
constexpr std::int64_t RUINED = 15; // no copy at all

class LaunchTest : public testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ui::install_ui_proxy();  // the jobs' answers come back through it
        ASSERT_TRUE(velto::testing::make_fixture_library(dir.path() / storage::LIBRARY_FILE_NAME));
        ui::UiState& s = ui_state();
        s.data_dir = dir.path();
        s.open_link = &record_link;
        s.run_program = &record_run;
        std::lock_guard lock(calls.lock);
        calls.links.clear();
        calls.programs.clear();
        calls.link_error.reset();
        calls.run_result = std::chrono::seconds(90);
        calls.hold = false;
    }
    void TearDown() override {
        hold_runs(false);
        // Every job posts into this test's window and library; none may outlive it.
        EXPECT_TRUE(settle());
        ScreenTest::TearDown();
    }

    // Lets the jobs end and their continuations run.
    bool settle() {
        return QTest::qWaitFor([] { return ui::running_jobs() == 0; }, 5000) && (QTest::qWait(20), true);
    }

    void show_details(std::int64_t game, std::optional<launch::LaunchAction> action,
                      std::optional<std::filesystem::path> watch = std::nullopt) {
        ui::UiState& s = ui_state();
        s.overlay = {OverlayKind::Details, game};
        s.launch_action = std::move(action);
        s.watch_folder = std::move(watch);
        state().set_details_title(QStringLiteral("Harbor Lights"));
    }

    // Play mode on the fixture's games, in id order, with `game` focused.
    void focus_in_play(std::int64_t game) {
        ui::UiState& s = ui_state();
        s.play_mode = true;
        auto ids = std::make_shared<std::vector<std::int64_t>>();
        for (std::int64_t id = 1; id <= velto::testing::fixture::GAMES; ++id) ids->push_back(id);
        s.query_result.ids = ids;
        s.game_count = ids->size();
        s.selection = static_cast<std::uint64_t>(game - 1);
    }

    Played played(std::int64_t game) {
        auto conn = storage::open_library_read_only(dir.path() / storage::LIBRARY_FILE_NAME);
        EXPECT_TRUE(conn);
        auto stmt = conn->prepare("SELECT play_minutes, last_played FROM games WHERE id = ?1");
        EXPECT_TRUE(stmt && stmt->bind_all(game) && *stmt->step());
        return {*stmt->get<std::optional<std::int64_t>>(0), *stmt->get<std::optional<std::int64_t>>(1)};
    }

    velto::testing::TempDir dir;
};

launch::LaunchAction link(std::string text, std::string_view label) { return {std::move(text), std::nullopt, label}; }

TEST_F(LaunchTest, PlayOrInstallOnTheDetailsScreen) {
    const std::filesystem::path game_folder = dir.path() / "game";
    struct Case {
        const char* name;
        std::optional<launch::LaunchAction> action;
        bool details_open;
        std::optional<std::filesystem::path> watch;
        std::optional<std::string> link_error;
        std::vector<std::string> links;
        bool overlay;
        const char* status;
        bool recorded;
    };
    const Case cases[] = {
        {"no action", std::nullopt, true, {}, {}, {}, false, "", false},
        {"details closed", link("steam://run/1008", launch::PLAY), false, {}, {}, {}, false, "", false},
        {"a link that does not open", link("steam://run/1008", launch::PLAY), true, {},
         "Steam isn't installed on this computer, so Velto can't start this game.", {"steam://run/1008"}, false,
         "Steam isn't installed on this computer, so Velto can't start this game.", false},
        {"Play without a folder to watch", link("steam://run/1008", launch::PLAY), true, {}, {}, {"steam://run/1008"},
         false, "Steam is starting it. If nothing happens, look at the Steam window.", true},
        {"Play with a folder to watch", link("steam://run/1008", launch::PLAY), true, game_folder, {},
         {"steam://run/1008"}, true, "Steam is starting it. If nothing happens, look at the Steam window.", true},
        {"Install through GOG Galaxy", link("goggalaxy://openGameView/2008", launch::INSTALL), true, game_folder, {},
         {"goggalaxy://openGameView/2008"}, false, "GOG Galaxy is opening its install window.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.links.clear();
        calls.link_error = c.link_error;
        close_overlay(ui_state());
        state().set_details_status({});
        state().set_launch_overlay_on(false);
        if (c.details_open) show_details(ZETA, c.action, c.watch);
        else ui_state().launch_action = c.action;
        const Played before = played(ZETA);

        start_or_install_game(ui_state());
        EXPECT_EQ(calls.links, c.links);
        EXPECT_EQ(state().launch_overlay_on(), c.overlay);
        if (c.overlay) {
            EXPECT_EQ(state().launch_text(), QStringLiteral("Starting Harbor Lights…"));
            EXPECT_TRUE(ui_state().launch_overlay_timer->active());
        }
        EXPECT_EQ(state().details_status().toStdString(), c.status);
        ASSERT_TRUE(settle());
        const Played after = played(ZETA);
        EXPECT_EQ(after.minutes, before.minutes);  // a start through a link adds no minutes
        if (c.recorded) EXPECT_GE(*after.last_played, launch::unix_seconds_now() - 5);
        else EXPECT_EQ(after, before);
        EXPECT_TRUE(calls.programs.empty());
    }
}

TEST_F(LaunchTest, AProgramIsRunAndItsTimeRecordedWhenItEnds) {
    const launch::LaunchAction program{{}, std::filesystem::path("/games/zeta/zeta"), launch::PLAY};
    const Played before = played(ZETA);
    show_details(ZETA, program);
    calls.run_result = std::chrono::seconds(90);
    hold_runs(true);
    start_or_install_game(ui_state());
    EXPECT_EQ(state().details_status(), QStringLiteral("Starting it…"));
    EXPECT_TRUE(state().launch_overlay_on());
    EXPECT_EQ(played(ZETA), before);  // nothing is written while it runs
    hold_runs(false);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !state().launch_overlay_on(); }, 5000));
    ASSERT_TRUE(settle());
    EXPECT_EQ(calls.programs, std::vector<std::filesystem::path>{"/games/zeta/zeta"});
    EXPECT_EQ(played(ZETA).minutes, *before.minutes + 2);
    EXPECT_EQ(state().details_status(), QStringLiteral("Welcome back. You played for 2 min."));
    EXPECT_FALSE(ui_state().launch_overlay_timer->active());

    // A program that closes at once comes back as its message; nothing is recorded.
    calls.run_result = std::unexpected(std::string("It closed straight away. Try starting it outside Velto once."));
    const Played now = played(ZETA);
    start_or_install_game(ui_state());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state().launch_overlay_on(); }, 5000));
    ASSERT_TRUE(settle());
    EXPECT_EQ(state().details_status(), QStringLiteral("It closed straight away. Try starting it outside Velto once."));
    EXPECT_EQ(played(ZETA), now);
}

TEST_F(LaunchTest, WithoutAWindowTheStartStillHappens) {
    show_details(ZETA, link("steam://run/1008", launch::PLAY));
    ui_state().window = ui::MainWindowWeak();
    start_or_install_game(ui_state());
    EXPECT_EQ(calls.links, std::vector<std::string>{"steam://run/1008"});
    EXPECT_EQ(state().details_status(), QString());
    ASSERT_TRUE(settle());
    EXPECT_GE(*played(ZETA).last_played, launch::unix_seconds_now() - 5);
}

// Where the end of a session is shown: its message, or the greeting with the minutes written.
TEST_F(LaunchTest, TheEndOfASession) {
    struct Case {
        const char* name;
        launch::SessionEnd end;
        OverlayKind overlay;
        StartedFrom from;
        const char* details_status;
        const char* status_line;
    };
    const std::string closed = "It closed straight away. Try starting it outside Velto once.";
    const Case cases[] = {
        {"a message on the game's details", std::unexpected(closed), {OverlayKind::Details, ZETA}, StartedFrom::Details,
         closed.c_str(), ""},
        {"a message once another game shows", std::unexpected(closed), {OverlayKind::Details, 1}, StartedFrom::Details,
         "", ""},
        {"a message after a start from Play mode", std::unexpected(closed), {}, StartedFrom::Play, "", closed.c_str()},
        {"never seen, or not written", std::optional<std::uint32_t>(), {OverlayKind::Details, ZETA},
         StartedFrom::Details, "", ""},
        {"too short for a minute", std::optional<std::uint32_t>(0), {OverlayKind::Details, ZETA}, StartedFrom::Details,
         "Welcome back.", ""},
        {"an hour, details closed", std::optional<std::uint32_t>(60), {}, StartedFrom::Details, "", ""},
        {"2 minutes from Play mode", std::optional<std::uint32_t>(2), {}, StartedFrom::Play, "",
         "Welcome back. You played for 2 min."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui_state().overlay = c.overlay;
        state().set_details_status({});
        state().set_status_message({});
        show_launch_overlay(ui_state(), "Zeta Prime");

        finish_launch(ui_state(), ZETA, c.end, c.from);
        EXPECT_FALSE(state().launch_overlay_on());
        EXPECT_FALSE(ui_state().launch_overlay_timer->active());
        EXPECT_EQ(state().details_status().toStdString(), c.details_status);
        EXPECT_EQ(state().status_message().toStdString(), c.status_line);
    }
}

// Games that are small scripts run by the real program runner, timed by a clock the test moves.
class SessionTest : public LaunchTest {
protected:
    void SetUp() override {
        LaunchTest::SetUp();
        ui_state().run_program = &launch::run_program_and_wait;
        ui_state().play_sessions = std::make_unique<launch::PlaySessions>(launch::SessionTiming{.now = clock.now()});
    }
    void TearDown() override {
        std::ofstream(quit) << "";  // every game of the test ends
        ui_state().play_sessions.reset();
        LaunchTest::TearDown();
    }
    launch::LaunchAction program(const std::string& name) {
        return {{}, dir.path() / name, launch::PLAY};
    }
    // Lets the event loop run until `done` holds; the limit only ends a run that went wrong.
    bool until(const std::function<bool()>& done) { return QTest::qWaitFor(done, 30000); }

    velto::testing::ManualClock clock;
    std::filesystem::path quit = dir.path() / "quit";
};

// Play on a game whose session runs says so and starts nothing; its 150 s count once.
TEST_F(SessionTest, PlayWhileTheGameRunsOnlySaysSo) {
    velto::testing::write_script(dir.path() / "game.sh", "echo $$ >> runs\nwhile [ ! -e quit ] && [ -e \"$0\" ]; do sleep 0.05; done\n");
    const Played before = played(ZETA);
    show_details(ZETA, program("game.sh"));
    start_or_install_game(ui_state());
    ASSERT_TRUE(until([&] { return std::filesystem::exists(dir.path() / "runs"); }));
    start_or_install_game(ui_state());
    EXPECT_EQ(state().details_status(), QStringLiteral("Harbor Lights is already running."));

    clock.set(150s);
    std::ofstream(quit) << "";
    ASSERT_TRUE(until([&] { return state().details_status() == QStringLiteral("Welcome back. You played for 3 min."); }));
    EXPECT_EQ(played(ZETA).minutes, *before.minutes + 3);
    EXPECT_EQ(std::ranges::count(velto::testing::read_file(dir.path() / "runs"), '\n'), 1) << "the game was started twice";

    // Once it has ended, Play starts it again; a run too short for a minute is greeted without one.
    start_or_install_game(ui_state());
    EXPECT_EQ(state().details_status(), QStringLiteral("Starting it…"));
    ASSERT_TRUE(until([&] { return state().details_status() == QStringLiteral("Welcome back."); }));
    EXPECT_EQ(played(ZETA).minutes, *before.minutes + 3);
}

// A launcher that starts the game and exits: the session lasts until the game has ended, and only
// then is the player greeted, with the minutes written.
TEST_F(SessionTest, ALauncherThatExitsIsFollowedToItsGame) {
    velto::testing::write_script(dir.path() / "game.sh", "while [ ! -e quit ] && [ -e \"$0\" ]; do sleep 0.05; done\n");
    velto::testing::write_script(dir.path() / "launcher.sh", "./game.sh &\necho $$ > launcher.part\nmv launcher.part launcher\n");
    const Played before = played(ZETA);
    show_details(ZETA, program("launcher.sh"));
    start_or_install_game(ui_state());
    ASSERT_TRUE(until([&] { return std::filesystem::exists(dir.path() / "launcher"); }));
    const pid_t launcher = std::stoi(velto::testing::read_file(dir.path() / "launcher"));
    ASSERT_TRUE(until([&] { return ::kill(launcher, 0) != 0; }));
    QTest::qWait(300);  // what a run that ended with its launcher would have shown by now
    EXPECT_EQ(state().details_status(), QStringLiteral("Starting it…"));
    EXPECT_TRUE(state().launch_overlay_on());
    EXPECT_TRUE(ui_state().play_sessions->running(ZETA));

    clock.set(10min);
    std::ofstream(quit) << "";
    ASSERT_TRUE(until([&] { return state().details_status() == QStringLiteral("Welcome back. You played for 10 min."); }));
    EXPECT_EQ(played(ZETA).minutes, *before.minutes + 10);
}

// Another connection holds the library's write lock longer than the busy time-out as the game
// ends: the session is written once the lock is free, and only then is the player greeted.
TEST_F(SessionTest, ABusyLibraryIsWrittenOnceItIsFree) {
    velto::testing::write_script(dir.path() / "game.sh", "while [ ! -e quit ] && [ -e \"$0\" ]; do sleep 0.05; done\n");
    const Played before = played(ZETA);
    auto holder = storage::open_library_db(dir.path() / storage::LIBRARY_FILE_NAME);
    ASSERT_TRUE(holder) << holder.error().message;
    show_details(ZETA, program("game.sh"));
    start_or_install_game(ui_state());
    ASSERT_TRUE(until([&] { return clock.reads() >= 1; }));  // the run has noted its start

    ASSERT_TRUE(holder->execute_batch("BEGIN IMMEDIATE"));
    clock.set(150s);
    std::ofstream(quit) << "";
    // Held past the busy time-out (5 s): the first try has given up by then.
    QTest::qWait(6500);
    EXPECT_EQ(state().details_status(), QStringLiteral("Starting it…"));
    EXPECT_TRUE(state().launch_overlay_on());
    ASSERT_TRUE(holder->execute_batch("COMMIT"));

    ASSERT_TRUE(until([&] { return state().details_status() == QStringLiteral("Welcome back. You played for 3 min."); }));
    EXPECT_EQ(played(ZETA).minutes, *before.minutes + 3);
}

TEST_F(LaunchTest, PlayModeStartsTheFocusedGame) {
    focus_in_play(OKAMI);
    start_or_install_game(ui_state());
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().launch_overlay_on(); }, 5000));
    EXPECT_EQ(state().launch_text(), QStringLiteral("Starting Ōkami Road…"));
    EXPECT_EQ(state().status_message(), QStringLiteral("Starting it…"));
    EXPECT_FALSE(state().details_has_backdrop());  // its background was looked for and not found
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state().launch_overlay_on(); }, 5000));
    ASSERT_TRUE(settle());
    EXPECT_EQ(calls.programs, std::vector<std::filesystem::path>{"local:/games/okami/okami.sh"});
    EXPECT_EQ(played(OKAMI).minutes, 2);
    EXPECT_EQ(state().status_message(), QStringLiteral("Welcome back. You played for 2 min."));

    // A game without a copy says so.
    focus_in_play(RUINED);
    start_or_install_game(ui_state());
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().status_message().startsWith(QStringLiteral("Velto doesn't")); }, 5000));
    EXPECT_EQ(state().status_message(), QStringLiteral("Velto doesn't know how to start this game yet."));
    EXPECT_FALSE(state().launch_overlay_on());

    // The home row's focused game is the one started.
    focus_in_play(RUINED);
    storage::GameRow recent;
    recent.id = ZETA;
    ui_state().recent_games = {recent};
    ui_state().home_focus = true;
    start_or_install_game(ui_state());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !calls.links.empty(); }, 5000));
    EXPECT_EQ(calls.links, std::vector<std::string>{"steam://run/1008"});
}

TEST_F(LaunchTest, APressIsDroppedOnceTheFocusMovedOn) {
    struct Case {
        const char* name;
        std::function<void(ui::UiState&)> meanwhile;
    };
    const Case cases[] = {
        {"the focus moved", [](ui::UiState& s) { s.selection = ZETA - 1; }},
        {"an overlay opened", [](ui::UiState& s) { s.overlay = {OverlayKind::About, 0}; }},
        {"Manage mode", [](ui::UiState& s) { s.play_mode = false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        focus_in_play(OKAMI);
        ui_state().overlay = {};
        start_or_install_game(ui_state());
        c.meanwhile(ui_state());  // before the job's answer is applied
        ASSERT_TRUE(settle());
        EXPECT_TRUE(calls.programs.empty());
        EXPECT_TRUE(calls.links.empty());
        EXPECT_FALSE(state().launch_overlay_on());
    }
}

}  // namespace
}  // namespace velto::screens
