// Local games: the program filter, titles, the bounded walk over temporary folders and the import
// into a real library.
#include "stores/local_games.hpp"

#include "storage/library.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/fanotify.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <fstream>
#include <future>
#include <memory>
#include <thread>

namespace velto::stores {
namespace {

// The parent folders come first because an ofstream doesn't create them, and a failed open would
// pass unnoticed here. The file gets no execute bit, which suits names that are judged by their
// extension.
void touch(const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << "MZ";
}

/// A file that starts with `content`, with or without the execute bits.
void write_file(const std::filesystem::path& path, std::string_view content, bool executable) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
    using std::filesystem::perms;
    // Permissions are replaced, not added to, so the umask has no say in the outcome: mode 0711
    // with `executable` and 0600 without it.
    std::filesystem::permissions(path, executable ? perms::owner_all | perms::group_exec | perms::others_exec
                                                  : perms::owner_read | perms::owner_write);
}

// The literal is in two parts because a hex escape takes in every hex digit after it, and the E of
// ELF is one. Joined up, "\x7fE" would be a single value too large for a char.
constexpr std::string_view ELF = "\x7f" "ELF\x02\x01\x01";

// For walks that should run to their end. It is const so that no test can set it and stop the
// walks of another.
const std::atomic<bool> NOT_CLOSING{false};

// Only two of these names exist on disk, the folder Foo.app and the file Bar.app. The others are
// judged with no file behind them, so Game.exe has to pass by its name alone, while an .app counts
// only when it is a folder.
TEST(LocalGames, TellsProgramsFromOtherFiles) {
    testing::TempDir dir;
    std::filesystem::create_directories(dir / "Foo.app");
    touch(dir / "Bar.app");
    struct Case {
        std::string name;
        bool expected;
    };
    // The near misses matter: mysetup.exe and upd.exe are games although Setup.exe and
    // setup.x64.exe are not, so a plain search for "setup" anywhere in the name would fail here.
    // Names with nothing before the extension, or with bytes that are not UTF-8, are refused.
    const Case cases[] = {
        {"Game.exe", true},          {"tool.EXE", true},          {"run.x86_64", true},
        {"game.x86", true},          {"Foo.AppImage", true},      {"Foo.app", true},
        {"upd.exe", true},           {"mysetup.exe", true},       {"README.txt", false},
        {"Bar.app", false},          {"abc", false},              {"Setup.exe", false},
        {"UnityCrashHandler64.exe", false}, {"vc_redist.x64.exe", false}, {"DXSETUP.exe", false},
        {"EasyAntiCheat_EOS_Setup.exe", false}, {"setup.x64.exe", false}, {"uninstall.exe", false},
        {".exe", false},             {"..", false},               {"\xFF.exe", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_game_program(dir / c.name), c.expected);
    }
}

// A Linux program without a known extension has to pass three checks: its execute bit, its first
// bytes and its name. Most rows break just one of them, so a failure points at the check that went
// wrong.
TEST(LocalGames, LinuxProgramsCountByTheirExecuteBitAndTheirFirstBytes) {
    testing::TempDir dir;
    struct Case {
        const char* name;
        std::string_view content;
        bool executable;
        bool expected;
    };
    // Celeste and Celeste2 hold the same bytes and differ only in the bit. libsteam_api.so.1 shows
    // that a version after .so doesn't hide a library, and "short" ends after one byte, before a
    // whole "#!" could be read.
    const Case cases[] = {
        {"Celeste", ELF, true, true},                // an extensionless ELF program
        {"start.sh", "#!/bin/sh\nexec ./x\n", true, true},
        {"Game.bin", ELF, true, true},
        {"Celeste2", ELF, false, false},             // no execute bit
        {"notes", "just text", true, false},         // executable but neither ELF nor a script
        {"UnityPlayer.so", ELF, true, false},        // shared libraries carry the bit too
        {"libsteam_api.so.1", ELF, true, false},
        {"uninstall.sh", "#!/bin/sh\n", true, false},  // the names that are not games stay out
        {"updater", ELF, true, false},
        {"short", "#", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(dir / c.name, c.content, c.executable);
        EXPECT_EQ(is_game_program(dir / c.name), c.expected);
    }
    // Folders usually carry execute bits too, so the bit alone must not turn one into a program.
    std::filesystem::create_directories(dir / "folder");
    EXPECT_FALSE(is_game_program(dir / "folder"));
}

// Without Wine the Windows program is still listed, with the reason it can't start, instead of
// being left out. The Linux program has no problem in either round.
TEST(LocalGames, AWindowsProgramNeedsWineOnlyWhereThereIsNone) {
    testing::TempDir dir;
    write_file(dir / "Linux Game" / "LinuxGame", ELF, true);
    touch(dir / "Windows Game" / "WinGame.EXE");
    for (const bool wine : {true, false}) {
        SCOPED_TRACE(wine);
        auto found = find_programs(dir.path(), wine, NOT_CLOSING);
        ASSERT_TRUE(found);
        const std::optional<std::string_view> no_wine = wine ? std::nullopt : std::optional(NEEDS_WINE_TEXT);
        // The comparison covers the order as well: LinuxGame sorts before WinGame by title.
        EXPECT_EQ(*found, (std::vector<FoundProgram>{{"LinuxGame", dir / "Linux Game" / "LinuxGame", std::nullopt},
                                                     {"WinGame", dir / "Windows Game" / "WinGame.EXE", no_wine}}));
    }
}

// A program chosen on its own is checked as the scan checks the files it walks, without the name
// rule: the person picked it.
TEST(LocalGames, AChosenProgramThatCannotStartIsRefusedWithTheScansReason) {
    testing::TempDir dir;
    struct Case {
        const char* name;
        std::string_view content;
        bool executable;
        bool wine;
        std::optional<std::string_view> problem;
    };
    // The Wine column matters only for Windows programs: Game.exe is refused without Wine and
    // Game2.EXE passes with it, both without the execute bit. For an ELF file or a script it is
    // the other way round: having Wine doesn't make up for a missing bit, as start.sh and Game
    // show.
    const Case cases[] = {
        {"start.sh", "#!/bin/sh\n", false, true, NOT_A_PROGRAM_TEXT},  // a script without the execute bit
        {"start2.sh", "#!/bin/sh\n", true, false, std::nullopt},
        {"Game", ELF, false, true, NOT_A_PROGRAM_TEXT},
        {"Game2", ELF, true, false, std::nullopt},
        {"notes.txt", "text", true, true, NOT_A_PROGRAM_TEXT},
        {"Game.exe", "MZ", false, false, NEEDS_WINE_TEXT},             // a Windows program and no Wine
        {"Game2.EXE", "MZ", false, true, std::nullopt},
        {"setup.exe", "MZ", false, true, std::nullopt},                // the name rule is the scan's alone
        {"run.x86_64", ELF, true, false, std::nullopt},                // kinds known by their extension
        {"run2.x86_64", ELF, false, true, NOT_A_PROGRAM_TEXT},         // ... that the system starts only with the bit
        {"run.x86", ELF, false, true, NOT_A_PROGRAM_TEXT},
        {"Game.AppImage", ELF, false, true, NOT_A_PROGRAM_TEXT},
        {"Game2.AppImage", ELF, true, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(dir / c.name, c.content, c.executable);
        EXPECT_EQ(program_start_problem(dir / c.name, c.wine), c.problem);
    }
    // A path with nothing behind it gets the same reason as a file of the wrong kind, not an error
    // of its own.
    EXPECT_EQ(program_start_problem(dir / "missing.sh", true), NOT_A_PROGRAM_TEXT);
    // The notice names only the file, not its whole path, and then gives the reason.
    EXPECT_EQ(program_refused_notice(dir / "Game.exe", NEEDS_WINE_TEXT),
              "Couldn't add Game.exe: Needs Wine to start, and Wine isn't installed.");
}

// Velto closing stops the walk of a folder that would take minutes: each folder here links back to
// itself many times, so four levels hold millions of entries, minutes of walking.
TEST(LocalGames, TheWalkEndsOnceVeltoIsClosing) {
    testing::TempDir dir;
    // "." is resolved from the folder that holds the link, so loop0/loop1 is this folder again.
    // With 30 links a level there are 30 * 30 * 30 * 30 = 810,000 folders at the fourth level,
    // each with 30 entries to look at.
    for (int n = 0; n < 30; ++n) std::filesystem::create_directory_symlink(".", dir / ("loop" + std::to_string(n)));
    std::atomic<bool> closing{false};
    // The lambda uses `dir` and `closing` by reference. Both are declared before the future, whose
    // destructor waits for the walk, so they outlive it even when an assertion ends the test
    // early.
    auto walk = std::async(std::launch::async, [&] { return find_programs(dir.path(), true, closing); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // well into the walk
    closing = true;
    // The time limit is far below what the whole walk would take, so a walk that ends in time must
    // have seen the flag.
    ASSERT_EQ(walk.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "the walk went on after the stop";
    const auto found = walk.get();
    // A stopped walk gives an error and not the programs found so far, so that a partial list
    // can't pass for a whole one.
    ASSERT_FALSE(found);
    EXPECT_EQ(found.error(), "Velto is closing");
}

// Holds each read of a folder, or each opening of a file, on the thread that makes it until
// `on_access` has run, through the system's permission events for file access (which only a
// process allowed to administer the system may ask for). The system lets every access through
// again once the gate goes.
class AccessGate {
public:
    /// None when this process may not hold accesses.
    static std::unique_ptr<AccessGate> watch(const std::filesystem::path& path, std::uint64_t accesses,
                                             std::function<void()> on_access) {
        // Permission events need a content class group; a plain notification group only reports
        // accesses and can't hold them. The second argument gives the flags for the descriptor
        // that comes with each event.
        const int fd = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_LARGEFILE);
        if (fd < 0) return nullptr;
        // The mark can be refused even when the group was granted, so the descriptor has to be
        // closed on this path too.
        if (::fanotify_mark(fd, FAN_MARK_ADD, accesses, AT_FDCWD, path.c_str()) != 0) {
            ::close(fd);
            return nullptr;
        }
        // The constructor is private, which std::make_unique can't reach, hence the plain new.
        return std::unique_ptr<AccessGate>(new AccessGate(fd, std::move(on_access)));
    }
    // The thread keeps a pointer to this object and the destructor closes its descriptors, so a
    // copy would close them twice. Deleting the copy operations also leaves the class without
    // moves.
    AccessGate(const AccessGate&) = delete;
    AccessGate& operator=(const AccessGate&) = delete;
    // The order matters: wake the thread, wait for its end, and only then close the descriptors.
    // Closed earlier, their numbers could be reused while serve() still polls them.
    ~AccessGate() {
        const std::uint64_t one = 1;
        // An eventfd takes writes of eight bytes, hence the 64-bit value. Its counter is then
        // above zero, which makes the poll in serve() return.
        [[maybe_unused]] const auto written = ::write(wake_, &one, sizeof one);
        thread_.join();
        ::close(wake_);
        ::close(fd_);
    }

    /// The accesses held so far.
    int seen() const { return seen_.load(); }

private:
    AccessGate(int fd, std::function<void()> on_access)
        : fd_(fd), wake_(::eventfd(0, EFD_CLOEXEC)), on_access_(std::move(on_access)), thread_([this] { serve(); }) {}

    // Runs on the gate's own thread. The thread that made the access stays blocked in the kernel
    // from the moment its event is queued until the answer is written below.
    void serve() {
        // The buffer is read as event records, so it needs their alignment, which a char array
        // doesn't have by itself.
        alignas(fanotify_event_metadata) char buffer[4096];
        for (;;) {
            pollfd waits[2] = {{.fd = fd_, .events = POLLIN, .revents = 0}, {.fd = wake_, .events = POLLIN, .revents = 0}};
            // The poll has no time limit, so a negative result is an error such as an interrupting
            // signal, and the wait starts again.
            if (::poll(waits, 2, -1) < 0) continue;
            // The wake is looked at before the events, so the end of the gate doesn't wait for
            // accesses that keep arriving.
            if (waits[1].revents != 0) return;
            const ssize_t got = ::read(fd_, buffer, sizeof buffer);
            if (got <= 0) continue;
            auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
            // One read can return several events. FAN_EVENT_OK checks that a whole one is left,
            // and FAN_EVENT_NEXT moves on by the event's own length and takes it off `left`.
            for (ssize_t left = got; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
                // Counting and the callback come before the answer. Whatever the callback sets,
                // such as `closing`, is therefore in place when the held thread goes on, and the
                // tests need no sleep to get the timing right.
                seen_.fetch_add(1);
                on_access_();
                // The descriptor tells the kernel which held access is being answered. It is
                // closed only after the answer, and leaving it open would use up one descriptor
                // per event.
                const fanotify_response allow{.fd = event->fd, .response = FAN_ALLOW};
                [[maybe_unused]] const auto answered = ::write(fd_, &allow, sizeof allow);
                ::close(event->fd);
            }
        }
    }

    int fd_;
    int wake_;
    // Runs on the gate's thread and must not make a watched access itself: the only thread that
    // could answer it would be the one waiting.
    std::function<void()> on_access_;
    // Raised on the gate's thread and read by the test's, hence atomic.
    std::atomic<int> seen_{0};
    std::thread thread_;  ///< last, so that it starts once the rest is there
};

// A folder as wide as a slow network share: Velto closing while the walk reads it ends the walk
// at the next entry, without reading the rest of the folder.
TEST(LocalGames, TheWalkEndsWhileItReadsOneWideFolder) {
    testing::TempDir dir;
    // At 47 bytes or more each, the 3000 names come to over 140,000 bytes, so that listing the
    // folder takes several reads.
    for (int n = 0; n < 3000; ++n) touch(dir / "wide" / ("a file with a name long enough to fill a read " + std::to_string(n)));
    std::atomic<bool> closing{false};
    std::atomic<bool> close_at_first_read{false};
    // FAN_ONDIR is needed for events about a folder itself. The gate is declared after the flags
    // its callback uses, so it goes first and its thread is done before they are.
    auto gate = AccessGate::watch(dir / "wide", FAN_ACCESS_PERM | FAN_ONDIR, [&] {
        if (close_at_first_read.load()) closing = true;
    });
    if (!gate) GTEST_SKIP() << "this process may not hold a folder's reads";
    std::vector<FoundProgram> found;
    // The first pass leaves `closing` unset and runs to the end, which gives the number of reads a
    // whole listing costs. The second pass is measured against it.
    ASSERT_TRUE(scan_folder_for_programs(dir / "wide", 0, found, closing));
    const int whole_read = gate->seen();
    ASSERT_GT(whole_read, 3) << "the folder is read in one go, so no read comes after the stop";

    close_at_first_read = true;
    EXPECT_FALSE(scan_folder_for_programs(dir / "wide", 0, found, closing));
    // The one extra read is the one during which the callback set `closing`. The walk has to see
    // the flag before it asks for the next part of the listing.
    EXPECT_EQ(gate->seen() - whole_read, 1) << "the walk went on reading the folder after the stop";
}

// Velto closing while the walk looks at a folder's entries one by one (each Linux program's first
// bytes are read) ends the walk at the next entry, not only at the next folder.
TEST(LocalGames, TheWalkEndsWhileItLooksAtAFoldersEntries) {
    testing::TempDir dir;
    // The only entry here without a known extension, so its first bytes have to be read, and that
    // opening is what the gate holds.
    write_file(dir / "games" / "game 000", "#!/bin/sh\n", true);
    // Starting at 101 gives each number three digits, so "game 000" comes first by name. The
    // checks below rely on the entries being looked at in that order.
    for (int n = 101; n < 200; ++n) touch(dir / "games" / ("game " + std::to_string(n) + ".x86_64"));
    std::atomic<bool> closing{false};
    auto gate = AccessGate::watch(dir / "games" / "game 000", FAN_OPEN_PERM, [&] { closing = true; });
    if (!gate) GTEST_SKIP() << "this process may not hold a file's opening";
    std::vector<FoundProgram> found;
    EXPECT_FALSE(scan_folder_for_programs(dir / "games", 0, found, closing)) << "the walk ended as if it was whole";
    ASSERT_EQ(gate->seen(), 1);
    // The entry being looked at when the flag was set is still finished and kept. The stop takes
    // effect at the next one, and the false result tells the caller that the list isn't whole.
    ASSERT_EQ(found.size(), 1U) << "the walk went on looking at the entries after the stop";
    EXPECT_EQ(found[0].path, dir / "games" / "game 000");
}

TEST(LocalGames, MakesTitlesFromPaths) {
    struct Case {
        const char* path;
        const char* expected;
    };
    // A program name that says little, such as Launcher, run or GAME, gives way to its folder's
    // name when there is a readable one: "/Launcher.exe" has none and keeps its own. Underscores,
    // hyphens and runs of blanks, the wide space U+3000 included, become one space. Only the last
    // extension goes, so ".v1" stays.
    const Case cases[] = {
        {"/games/Hollow_Knight/Launcher.exe", "Hollow Knight"},
        {"/games/x/my-game__two.exe", "my game two"},
        {"/--.exe", "Unnamed game"},
        {"/games/Celeste/Celeste.exe", "Celeste"},
        {"/games/Dir/GAME.x86_64", "Dir"},
        {"/Launcher.exe", "Launcher"},
        {"/games/\xFF/run.exe", "run"},
        {"/games/a/\xFF.exe", "Unnamed game"},
        {"/games/a/Two  Words\u3000Here.v1.exe", "Two Words Here.v1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(title_from_program_path(c.path), c.expected);
    }
}

TEST(LocalGames, AFolderOfSixHundredProgramsGivesTheFirstFiveHundredByName) {
    testing::TempDir dir;
    for (int i = 0; i < 600; ++i) {
        char name[32];
        // The zeros in front make the order by name the same as the order by number, so the first
        // 500 are game000 to game499.
        std::snprintf(name, sizeof name, "game%03d.exe", i);
        touch(dir / name);
    }
    auto found = find_programs(dir.path(), true, NOT_CLOSING);
    ASSERT_TRUE(found);
    // A folder is listed in no fixed order, so the limit has to be applied after sorting. Keeping
    // the first 500 entries met could give a different set on each file system.
    ASSERT_EQ(found->size(), 500u);
    EXPECT_EQ(found->front().title, "game000");
    EXPECT_EQ(found->back().title, "game499");
}

TEST(LocalGames, WalksFourLevelsDownSkippingDotEntriesAndSortsByTitle) {
    testing::TempDir dir;
    touch(dir / "beta.exe");
    touch(dir / "b" / "Alpha.exe");
    touch(dir / "c" / "alpha.exe");
    touch(dir / ".git" / "hidden.exe");
    touch(dir / ".dot.exe");
    // Folder 4 is four steps below the start and is still read. Folder 5 is one step further, so
    // deeper.exe must be missing from the result.
    touch(dir / "1" / "2" / "3" / "4" / "deep.exe");
    touch(dir / "1" / "2" / "3" / "4" / "5" / "deeper.exe");
    // An .app folder is a program as a whole: it is listed under its own name and not entered, so
    // inner.exe doesn't appear.
    std::filesystem::create_directories(dir / "Mac.app" / "Contents");
    touch(dir / "Mac.app" / "Contents" / "inner.exe");
    touch(dir / "notes.txt");

    auto found = find_programs(dir.path(), true, NOT_CLOSING);
    ASSERT_TRUE(found);
    // Titles sort without regard to case. By plain bytes, Mac would come before beta.
    EXPECT_EQ(*found, (std::vector<FoundProgram>{
                          {"Alpha", dir / "b" / "Alpha.exe"},
                          {"alpha", dir / "c" / "alpha.exe"},
                          {"beta", dir / "beta.exe"},
                          {"deep", dir / "1" / "2" / "3" / "4" / "deep.exe"},
                          {"Mac", dir / "Mac.app"},
                      }));
    // A walk that found something needs no notice.
    EXPECT_EQ(folder_scan_notice(dir.path(), found), std::nullopt);
}

TEST(LocalGames, AnUnreadableFolderIsAnErrorAndAnEmptyOneSaysSo) {
    testing::TempDir dir;
    const auto missing = dir / "missing";
    auto scan = find_programs(missing, true, NOT_CLOSING);
    ASSERT_FALSE(scan);
    EXPECT_EQ(folder_scan_notice(missing, scan), "Couldn't look in " + missing.string() + ": No such file or directory");
    // Nothing was created in this folder, so the walk succeeds with an empty list. That is not an
    // error, but the person still gets a line that says so.
    EXPECT_EQ(folder_scan_notice(dir.path(), find_programs(dir.path(), true, NOT_CLOSING)),
              "Didn't find any games in " + dir.path().string() + ". Velto looks for programs up to four folders deep.");
}

// Each test gets a new library in its own folder. `dir` is declared before `conn`, so the
// connection is closed before the folder is removed.
class LocalImportTest : public ::testing::Test {
protected:
    testing::TempDir dir;
    storage::Connection conn = std::move(*storage::open_library_db(dir / "library.db"));

    // One line for each launch target of the Local source, in the order they were added. The inner
    // joins drop a target whose game, platform or source row is missing, so a half-made import
    // shows up as a missing line.
    std::vector<std::string> keys() {
        auto stmt = conn.prepare(
            "SELECT lt.source_key || ' ' || g.title || ' ' || p.name || ' ' || lt.entitlement || ' ' || lt.install_state"
            " FROM launch_targets lt JOIN games g ON g.id = lt.game_id JOIN platforms p ON p.id = g.platform_id"
            " JOIN sources s ON s.id = lt.source_id WHERE s.name = 'Local' ORDER BY lt.id");
        return storage::collect_rows<std::string>(*stmt, [](const storage::Statement& row) { return row.get<std::string>(0); })
            .value();
    }
};

TEST_F(LocalImportTest, AddsEachPathOnce) {
    // The path decides what counts as the same program, not the title: "One again" repeats the
    // path of "One", so three entries add two games and the first title is kept.
    const std::vector<FoundProgram> programs = {{"One", "/g/one.exe"}, {"Two", "/g/two.exe"}, {"One again", "/g/one.exe"}};
    EXPECT_EQ(import_local_programs(conn, programs).value(), 2u);
    // A path already in the library isn't counted and its title isn't changed, so "Renamed" leaves
    // "Two" as it was.
    EXPECT_EQ(import_local_programs(conn, {{"Renamed", "/g/two.exe"}, {"Three", "/g/three.exe"}}).value(), 1u);
    EXPECT_EQ(import_local_programs(conn, programs).value(), 0u);
    EXPECT_EQ(keys(), (std::vector<std::string>{"/g/one.exe One PC owned installed", "/g/two.exe Two PC owned installed",
                                                "/g/three.exe Three PC owned installed"}));
    // When nothing was added, the number of programs asked for chooses between "Those are" and
    // "That game is". Otherwise the number added decides.
    EXPECT_EQ(programs_added_notice(0u, 3), "Those are already in your library.");
    EXPECT_EQ(programs_added_notice(0u, 1), "That game is already in your library.");
    EXPECT_EQ(programs_added_notice(1u, 2), "Added 1 game. Find it under the Local store.");
    EXPECT_EQ(programs_added_notice(2u, 2), "Added 2 games. Find them under the Local store.");
}

TEST_F(LocalImportTest, TheAddJobOpensTheLibraryAndReportsWhatHappened) {
    // The job opens the library file by its path while the fixture's own connection is still open
    // on it.
    EXPECT_EQ(programs_added_notice(add_found_programs(dir / "library.db", {{"One", "/g/one.exe"}}), 1),
              "Added 1 game. Find it under the Local store.");
    // The folder above this file doesn't exist, so opening the library fails before any import
    // starts.
    const std::string notice =
        programs_added_notice(add_found_programs(dir / "missing" / "library.db", {{"One", "/g/1.exe"}}), 1);
    EXPECT_TRUE(notice.starts_with("Couldn't add it, and nothing was changed: ")) << notice;
    // The cause has to follow the opening words, but its wording is left open.
    EXPECT_GT(notice.size(), std::string_view("Couldn't add it, and nothing was changed: ").size());
}

TEST_F(LocalImportTest, PathsThatAreNotTextAreKeptByteForByte) {
    // Neither byte can occur in UTF-8. If both were replaced by the same sign, the two paths would
    // become one and the second would be skipped as a duplicate. The literal is split so that the
    // "a" isn't read as part of the hex escape.
    const std::filesystem::path first = "/g/\xFF" "a.exe";
    const std::filesystem::path second = "/g/\xFE" "a.exe";
    EXPECT_EQ(import_local_programs(conn, {{"a", first}, {"a", second}}).value(), 2u);
    auto stmt = conn.prepare("SELECT CAST(source_key AS BLOB) FROM launch_targets ORDER BY id");
    auto stored = storage::collect_rows<std::string>(*stmt, [](const storage::Statement& row) {
        // SQLite's pointer is good only until the statement moves on, so the bytes are copied out,
        // with their length taken from SQLite and not from a closing zero.
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(row.raw(), 0));
        return storage::Result<std::string>(std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(row.raw(), 0))));
    });
    EXPECT_EQ(stored.value(), (std::vector<std::string>{first.string(), second.string()}));
}

TEST_F(LocalImportTest, AFailureOnTheThirdProgramLeavesNoneOfTheList) {
    // RAISE(ABORT) undoes only the statement that set it off. The first two programs are gone
    // afterwards only if the import holds the whole list in one transaction.
    ASSERT_TRUE(conn.execute_batch("CREATE TRIGGER refuse BEFORE INSERT ON launch_targets WHEN new.source_key = '/g/3.exe'"
                                   " BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;"));
    auto added = import_local_programs(conn, {{"1", "/g/1.exe"}, {"2", "/g/2.exe"}, {"3", "/g/3.exe"}});
    ASSERT_FALSE(added);
    EXPECT_EQ(programs_added_notice(added, 3), "Couldn't add them, and nothing was changed: refused by the test");
    // The trigger guards launch_targets, so counting games checks that the rows of the other table
    // were taken back too.
    EXPECT_EQ(conn.query_value<std::int64_t>("SELECT count(*) FROM games").value(), 0);
}

}  // namespace
}  // namespace velto::stores
