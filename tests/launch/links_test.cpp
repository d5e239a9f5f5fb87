// Links and folders go to the desktop opener as one argument; programs run in their own folder.
#include "launch/links.hpp"
#include "support/manual_clock.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

namespace velto::launch {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::EnvGuard;
using testing::TempDir;
using testing::write_script;

std::string read_file(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class OpenerTest : public ::testing::Test {
protected:
    TempDir dir;
    fs::path bin = dir / "bin";
    fs::path calls = dir / "calls";
    std::string path_value = bin.string();  // nothing else: no real opener may run
    EnvGuard path_guard{"PATH", path_value.c_str()};
    EnvGuard no_opener{"VELTO_OPENER", nullptr};
    EnvGuard home_guard{"HOME", (dir / "home").c_str()};
    EnvGuard no_steam{"VELTO_STEAM_ROOT", nullptr};

    OpenerTest() { fs::create_directories(bin); }

    // A fake xdg-open that writes its arguments, one a line, to `calls` (through a ".part" file
    // so the test never reads half of them).
    void fake_opener() {
        write_script(bin / "xdg-open", "printf '%s\\n' \"$#\" \"$@\" > '" + calls.string() + ".part'\n"
                                       "/bin/mv '" + calls.string() + ".part' '" + calls.string() + "'\n");
    }

    // The opener runs in the background; wait a bounded while for what it wrote.
    std::string recorded() {
        for (int i = 0; i < 500 && !fs::exists(calls); ++i) std::this_thread::sleep_for(10ms);
        return read_file(calls);
    }
};

TEST_F(OpenerTest, LinksGoToTheOpenerAsOneArgument) {
    fake_opener();
    const std::string link = "goggalaxy://openGameView/1; touch '" + (dir / "touched").string() + "' $(id)";
    ASSERT_TRUE(open_store_link(link));
    EXPECT_EQ(recorded(), "1\n" + link + "\n");
    EXPECT_FALSE(fs::exists(dir / "touched"));
}

TEST_F(OpenerTest, SteamLinksNeedSteam) {
    fake_opener();
    auto refused = open_store_link("steam://run/440");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Steam isn't installed on this computer, so Velto can't start this game.");

    // "Steam://" is no Steam link: no check, handed over as it is.
    EXPECT_TRUE(open_store_link("Steam://run/1"));
    EXPECT_EQ(recorded(), "1\nSteam://run/1\n");

    fs::remove(calls);
    EnvGuard steam{"VELTO_STEAM_ROOT", (dir / "steam").c_str()};
    EXPECT_TRUE(open_store_link("steam://run/440"));
    EXPECT_EQ(recorded(), "1\nsteam://run/440\n");
}

TEST_F(OpenerTest, AMissingOpenerNamesTheLauncher) {
    struct Case {
        const char* link;
        const char* message;
    };
    const Case cases[] = {
        {"com.epicgames.launcher://apps/a?action=launch&silent=true", "Couldn't reach the Epic Games launcher: No such file or directory"},
        {"goggalaxy://openGameView/1", "Couldn't reach GOG Galaxy: No such file or directory"},
        {"shell:AppsFolder\\F!A", "Couldn't reach Windows: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        auto opened = open_store_link(c.link);
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error(), c.message);
    }
    auto folder = open_folder(dir.path());
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error(), "Couldn't open the folder: No such file or directory");
    open_in_browser("https://example.invalid/");  // only logged
}

TEST_F(OpenerTest, TheOpenerCanBeAnotherProgram) {
    write_script(dir / "my-opener", "printf '%s\\n' \"$@\" > '" + calls.string() + ".part'\n"
                                    "/bin/mv '" + calls.string() + ".part' '" + calls.string() + "'\n");
    EnvGuard opener{"VELTO_OPENER", (dir / "my-opener").c_str()};
    ASSERT_TRUE(open_folder(dir / "games"));
    EXPECT_EQ(recorded(), (dir / "games").string() + "\n");
}

TEST(RunProgram, RunsInItsFolderAndWaits) {
    TempDir dir;
    fs::create_directories(dir / "game");
    const fs::path game = dir / "game" / "start.sh";
    write_script(game, "pwd > ran-in\nprintf '%s' \"$#\" > arguments\nsleep 0.2\nexit 0\n");
    auto ran = run_program_and_wait(game, {});
    ASSERT_TRUE(ran) << ran.error();
    EXPECT_GE(*ran, 200ms);
    EXPECT_EQ(read_file(dir / "game" / "ran-in"), fs::canonical(dir / "game").string() + "\n");
    EXPECT_EQ(read_file(dir / "game" / "arguments"), "0");

    // A relative path names the program from Velto's folder, not from the game's.
    fs::remove(dir / "game" / "ran-in");
    const fs::path here = fs::current_path();
    fs::current_path(dir.path());
    auto relative = run_program_and_wait("game/start.sh", {});
    fs::current_path(here);
    ASSERT_TRUE(relative) << relative.error();
    EXPECT_TRUE(fs::exists(dir / "game" / "ran-in"));
}

// The descriptors the game's shell holds, "<number> -> <what it names>" from its own list, without
// the standard three and the shell's own script.
std::vector<std::string> game_descriptors(const fs::path& list, const fs::path& script) {
    std::vector<std::string> held;
    std::istringstream lines(read_file(list));
    for (std::string line; std::getline(lines, line);) {
        const auto arrow = line.find(" -> ");
        if (arrow == std::string::npos) continue;
        const auto space = line.rfind(' ', arrow - 1);
        const std::string number = line.substr(space + 1, arrow - space - 1);
        if (number == "0" || number == "1" || number == "2" || line.substr(arrow + 4) == script.string()) continue;
        held.push_back(number + line.substr(arrow));
    }
    return held;
}

// A game runs for hours: it holds none of Velto's open files, not even those opened without
// close-on-exec as a library may open them, so the library file can be moved and Velto's sockets
// end with Velto. Velto holds many: one at 3, the first a file can take, one far above, and one
// right after the pipe that the process-tree follower keeps, which goes into a gap among them with
// the run's other descriptors (whose count the gap's sizes cover).
TEST(RunProgram, AStartedGameHoldsNoneOfVeltosFiles) {
    TempDir dir;
    fs::create_directories(dir / "game");
    const fs::path held = dir / "library.db";
    std::ofstream(held) << "held";
    const fs::path script = dir / "game" / "start.sh";
    write_script(script, "(ls -l /proc/$$/fd) > open-files\nexit 0\n");
    for (int gap = 1; gap <= 4; ++gap) {
        SCOPED_TRACE("a gap of " + std::to_string(gap));
        std::vector<int> fds;
        for (int n = 0; n < 40; ++n) fds.push_back(::open(held.c_str(), O_RDONLY));  // no O_CLOEXEC
        fds.push_back(::fcntl(fds.front(), F_DUPFD, 900));
        ASSERT_NE(::fcntl(3, F_GETFD), -1) << "nothing is open at 3";
        ASSERT_EQ(fds[20 + gap], fds[20] + gap) << "the files are not side by side";
        for (int n = 20; n < 20 + gap; ++n) ::close(std::exchange(fds[n], -1));
        fs::remove(dir / "game" / "open-files");
        auto ran = run_program_and_wait(script, {});
        for (int fd : fds)
            if (fd >= 0) ::close(fd);
        ASSERT_TRUE(ran) << ran.error();
        const std::string listed = read_file(dir / "game" / "open-files");
        ASSERT_NE(listed.find(" 0 -> "), std::string::npos) << "the game could not list its files: " << listed;
        EXPECT_EQ(game_descriptors(dir / "game" / "open-files", fs::canonical(script)), std::vector<std::string>{})
            << listed;
    }
}

// A launcher that starts the game and exits at once; the game hands over to a helper that leaves
// for a session of its own (as a daemon does) and ends last. The run lasts until that helper ended.
TEST(RunProgram, LastsUntilEverythingItStartedHasEnded) {
    TempDir dir;
    write_script(dir / "helper.sh", "sleep 1\necho ended > helper-ended\n");
    write_script(dir / "game.sh", "setsid ./helper.sh &\nsleep 0.2\n");
    write_script(dir / "launcher.sh", "./game.sh &\nexit 0\n");
    auto ran = run_program_and_wait(dir / "launcher.sh", {});
    ASSERT_TRUE(ran) << ran.error();
    EXPECT_EQ(read_file(dir / "helper-ended"), "ended\n");
    EXPECT_GE(*ran, 1s);
}

// Velto closing while the game runs: the wait ends, the time so far counts, and the game runs on.
TEST(RunProgram, AStopEndsTheWaitButNotTheGame) {
    TempDir dir;
    write_script(dir / "game.sh", "echo $$ > pid.part\nmv pid.part pid\nwhile [ ! -e quit ] && [ -e \"$0\" ]; do sleep 0.05; done\n");
    testing::ManualClock clock;
    platform::StopSignal stop;
    std::optional<RunResult> ran;
    std::thread session([&] { ran = run_program_and_wait(dir / "game.sh", {.now = clock.now(), .stop = &stop}); });
    // Bounded: the script starts in a moment; the limit only ends a run that went wrong.
    for (int i = 0; i < 1000 && !fs::exists(dir / "pid"); ++i) std::this_thread::sleep_for(10ms);
    clock.set(70s);
    stop.request();
    session.join();
    ASSERT_TRUE(ran && *ran) << (ran ? ran->error() : "no result");
    EXPECT_EQ(**ran, 70s);
    const pid_t game = std::stoi(read_file(dir / "pid"));
    EXPECT_EQ(::kill(game, 0), 0) << "the game was ended with the wait";
    std::ofstream(dir / "quit") << "";
}

TEST(RunProgram, FailuresAreSentences) {
    TempDir dir;
    write_script(dir / "fails.sh", "exit 1\n");
    write_script(dir / "broken.sh", "");
    fs::permissions(dir / "broken.sh", fs::perms::owner_read);

    auto missing = run_program_and_wait(dir / "gone.sh", {});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "Velto can't find " + (dir / "gone.sh").string() + " any more. Was it moved or deleted?");

    auto quick = run_program_and_wait(dir / "fails.sh", {});
    ASSERT_FALSE(quick);
    EXPECT_EQ(quick.error(), "It closed straight away. Try starting it outside Velto once.");

    auto not_runnable = run_program_and_wait(dir / "broken.sh", {});
    ASSERT_FALSE(not_runnable);
    EXPECT_EQ(not_runnable.error(), "Couldn't start it: Permission denied");
}

TEST(RunProgram, AWindowsProgramStartsThroughWineFromPath) {
    TempDir dir;
    fs::create_directories(dir / "bin");
    fs::create_directories(dir / "game");
    const fs::path game = dir / "game" / "Game.EXE";
    std::ofstream(game, std::ios::binary) << "MZ";
    const std::string path_value = (dir / "bin").string();
    EnvGuard path_guard{"PATH", path_value.c_str()};

    auto no_wine = run_program_and_wait(game, {});
    ASSERT_FALSE(no_wine);
    EXPECT_EQ(no_wine.error(), "Game.EXE is a Windows program. Install Wine to start it.");

    // A stand-in for Wine records where it ran and what it was given.
    write_script(dir / "bin" / "wine", "pwd > ran-in\nprintf '%s\\n' \"$#\" \"$@\" > arguments\n");
    auto ran = run_program_and_wait(game, {});
    ASSERT_TRUE(ran) << ran.error();
    EXPECT_EQ(read_file(dir / "game" / "ran-in"), fs::canonical(dir / "game").string() + "\n");
    EXPECT_EQ(read_file(dir / "game" / "arguments"), "1\n" + game.string() + "\n");
}

TEST(RunProgram, ShortFailedRunsDoNotCount) {
    struct Case {
        int exit_code;
        std::chrono::milliseconds elapsed;
        bool played;
    };
    const Case cases[] = {
        {1, 3000ms, false}, {1, 4999ms, false}, {1, 5000ms, true}, {1, 6000ms, true},
        {0, 1000ms, true},  {0, 0ms, true},     {137, 100ms, false}, {1, -5ms, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.exit_code) + " after " + ::testing::PrintToString(c.elapsed.count()) + " ms");
        const RunResult result = program_run_result(c.exit_code, c.elapsed);
        ASSERT_EQ(result.has_value(), c.played);
        if (c.played) {
            EXPECT_EQ(*result, std::max(c.elapsed, 0ms));
        }
    }
}

}  // namespace
}  // namespace velto::launch
