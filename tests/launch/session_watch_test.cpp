// The play-session watcher: which processes belong to a game, and how long a session lasts.
#include "launch/session_watch.hpp"
#include "platform/process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <map>

namespace velto::launch {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::TempDir;

// Checks how a game's processes are recognised and how long its session counts. The path rule is
// tested alone first, because the watch goes by where a running program lies relative to the
// game's folder. The session rules then run against a scripted process list on simulated time, so
// a 120 s wait costs nothing and the expected durations are exact. The last test runs a real
// process against the system's own list, with loose bounds instead.
TEST(SessionWatch, ProgramsUnderTheGameFolder) {
    struct Case {
        const char* root;
        const char* program;
        bool match;
    };
    // Paths match by whole components, so "/games/Foobar/foo" is outside "/games/Foo", while
    // doubled or trailing slashes change nothing. The folder itself counts as inside, its parent
    // does not, and an empty path on either side matches nothing. Letter case matters except in a
    // plain drive letter: "c:" equals "C:", but behind the "\\?\" prefix even that must be the
    // same.
    const Case cases[] = {
        {"/games/Foo", "/games/Foo/bin/foo", true},
        {"/games/Foo", "/games/Foobar/foo", false},
        {"/games/Foo", "/games/foo/bin/foo", false},
        {"/games/Foo/", "/games//Foo/foo", true},
        {"//games///Foo//", "/games/Foo/foo", true},
        {"/games/Foo", "/games/Foo", true},
        {"/games/Foo/bin", "/games/Foo", false},
        {"games/Foo", "/games/Foo/foo", false},
        {"C:\\Games\\Foo", "C:\\Games\\Foo\\bin\\foo.exe", true},
        {"C:\\Games\\Foo", "C:\\Games\\Foobar\\foo.exe", false},
        {"c:\\games\\Foo", "C:\\games\\Foo\\foo.exe", true},
        {"C:\\games\\Foo", "C:\\Games\\Foo\\foo.exe", false},
        {"\\\\?\\C:\\Games\\Foo", "C:\\Games\\Foo\\foo.exe", false},
        {"\\\\?\\C:\\Games\\Foo", "\\\\?\\c:\\Games\\Foo\\foo.exe", false},
        {"\\\\?\\C:\\Games\\Foo", "\\\\?\\C:\\Games\\Foo\\foo.exe", true},
        {"D:\\Foo", "C:\\Foo\\foo.exe", false},
        {"", "/games/Foo/foo", false},
        {"/games/Foo", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.root) + " / " + c.program);
        EXPECT_EQ(program_under_root(c.root, c.program), c.match);
    }
}

// A process list that follows a script over time: each process runs from its start to its end,
// and time only passes in the watcher's sleeps.
class ScriptedSystem {
public:
    struct Process {
        std::string program;
        // Half-open: a process with 0s to 10s is listed at 8 s and gone at 10 s, so two entries
        // meeting at 5 s leave no gap.
        WatchClock::duration from, until;
    };
    explicit ScriptedSystem(std::vector<Process> script) : script_(std::move(script)) {}

    // The lambdas capture this, so the object must outlive the returned system and stay where it
    // is.
    WatchSystem system() {
        return {
            .running_programs =
                [this]() -> const std::vector<fs::path>& {
                    ++polls;
                    // The list is rebuilt in place, so a reference from an earlier poll shows the
                    // new contents.
                    running_.clear();
                    for (const Process& p : script_)
                        if (elapsed_ >= p.from && elapsed_ < p.until) running_.emplace_back(p.program);
                    return running_;
                },
            .now = [this] { return WatchClock::time_point(elapsed_); },
            .sleep =
                [this](WatchClock::duration d) {
                    elapsed_ += d;
                    return false;
                },
        };
    }
    WatchClock::duration elapsed() const { return elapsed_; }
    int polls = 0;

private:
    std::vector<Process> script_;
    // A member because the poll returns a reference to it; a local vector would be gone by the
    // time the caller read it.
    std::vector<fs::path> running_;
    WatchClock::duration elapsed_{};
};

TEST(SessionWatch, SessionRules) {
    const std::string game = "/games/Foo/foo";
    struct Case {
        const char* name;
        std::vector<ScriptedSystem::Process> script;
        // Counted from the first sighting, and empty if the game was never seen.
        std::optional<WatchClock::duration> played;
        WatchClock::duration total;  ///< how long the watcher took in all
    };
    // Polls fall every 2 s, and two empty ones in a row end a session. For 0s to 10s the last
    // sighting is at 8 s, the misses are at 10 s and 12 s, and 12 s are played. With a return at 6
    // s, the single miss at 4 s is forgotten. The look at exactly 120 s still counts, so giving up
    // happens at 122 s.
    const Case cases[] = {
        {"never seen: gives up at the first look after 120 s", {{"/games/Other/x", 0s, 1000s}}, std::nullopt, 122s},
        {"a folder that only begins like the game's", {{"/games/Foobar/foo", 0s, 1000s}}, std::nullopt, 122s},
        {"a folder name in another case", {{"/games/foo/foo", 0s, 1000s}}, std::nullopt, 122s},
        {"seen at once for 10 s: ends at the second empty poll", {{game, 0s, 10s}}, 12s, 12s},
        {"seen at one poll only", {{game, 0s, 1s}}, 4s, 4s},
        {"shows up after 60 s", {{game, 60s, 70s}}, 12s, 72s},
        {"shows up at the last look", {{game, 120s, 121s}}, 4s, 124s},
        {"one miss, then back", {{game, 0s, 4s}, {game, 6s, 10s}}, 12s, 12s},
        {"hands over to another program of the game", {{game, 0s, 5s}, {"/games/Foo/bin/real", 5s, 20s}}, 22s, 22s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSystem scripted(c.script);
        EXPECT_EQ(watch_game_session("/games/Foo", 120s, 2s, scripted.system()), c.played);
        // The total also holds the wait before the first sighting: a game that appears at 60 s and
        // plays 12 s takes 72 s.
        EXPECT_EQ(scripted.elapsed(), c.total);
    }
}

TEST(SessionWatch, AClockThatGoesBackCountsAsNoTime) {
    int calls = 0;
    const std::vector<fs::path> none;
    const std::vector<fs::path> game{"/games/Foo/foo"};
    WatchClock::time_point t{1000s};
    // The first poll sees the game and later ones see nothing, while each sleep takes a second off
    // the clock. The two misses thus end the session at an earlier time than it began, and the
    // negative span must come out as zero.
    const WatchSystem system{
        .running_programs = [&]() -> const std::vector<fs::path>& { return ++calls <= 1 ? game : none; },
        .now = [&] { return t; },
        .sleep =
            [&](WatchClock::duration) {
                t -= 1s;
                return false;
            },
    };
    EXPECT_EQ(watch_game_session("/games/Foo", 120s, 2s, system), WatchClock::duration::zero());
}

TEST(SessionWatch, MeasuresARealGame) {
    TempDir dir;
    fs::create_directories(dir / "Game" / "bin");
    // A copy gives the process an executable path inside the game's folder, which is what the
    // watch matches.
    fs::copy_file("/bin/sleep", dir / "Game" / "bin" / "game");
    // Watched through a link to the folder: the process list names the real folder.
    fs::create_directory_symlink(dir / "Game", dir / "Linked");

    // Nothing requests this stop, so both watches end by their own rules.
    const platform::StopSignal stop;
    ASSERT_TRUE(platform::start_detached({(dir / "Game" / "bin" / "game").string(), "0.6"}));
    const auto played = watch_game_session(dir / "Linked", 2s, 50ms, system_watch(WatchClock::now, stop));
    ASSERT_TRUE(played.has_value());
    // The program sleeps 0.6 s, but time before the first sighting is lost and the closing polls
    // add some, hence the wide range.
    EXPECT_GE(*played, 400ms);
    EXPECT_LT(*played, 3s);

    // The program has ended by now, so the same folder yields no session within the 200 ms limit.
    EXPECT_EQ(watch_game_session(dir / "Game", 200ms, 50ms, system_watch(WatchClock::now, stop)), std::nullopt);
}

}  // namespace
}  // namespace velto::launch
