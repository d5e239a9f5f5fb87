// The velto program as a person starts it: exit codes, what it prints, and the library it leaves.
#include "sound/audio_files.hpp"
#include "storage/library.hpp"
#include "storage/migrations.hpp"
#include "storage/settings.hpp"
#include "support/run_process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace velto::app {
namespace {

using testing::run_process;
using testing::TempDir;

const std::string USAGE_LINE =
    "usage: velto [--mode manage|play] [--fullscreen] [--data-dir FOLDER] [--reduced-motion] [--self-check]\n";

// Without any display Velto does everything up to the window, then stops with a start error.
testing::ProcessResult velto(const std::vector<std::string>& args, std::map<std::string, std::string> env = {},
                             const std::string& program = VELTO_BINARY) {
    env.emplace("DISPLAY", "");
    env.emplace("WAYLAND_DISPLAY", "");
    env.emplace("QT_QPA_PLATFORM", "");
    return run_process(program, args, env);
}

const std::string NO_DISPLAY =
    "Velto could not start: there is no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)\n";

TEST(VeltoProgram, OptionErrorsPrintTheMessageAndTheUsageLine) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"--data-dir"}, "--data-dir needs a folder"},
        {{"--mode", "x"}, "unknown mode x"},
        {{"--fullscreen", "--mode"}, "--mode needs manage or play"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const auto result = velto(c.args);
        EXPECT_EQ(result.exit_code, 2);
        EXPECT_EQ(result.err, c.message + "\n" + USAGE_LINE);
        EXPECT_EQ(result.out, "");
    }
}

struct LibraryState {
    std::int64_t version = -1;
    std::string journal_mode;
    std::int64_t profile_me = 0;
};

LibraryState inspect(const std::filesystem::path& file) {
    auto conn = storage::open_library_read_only(file);
    if (!conn) return {};
    LibraryState state;
    state.version = storage::query_user_version(*conn).value_or(-1);
    state.journal_mode = conn->query_value<std::string>("PRAGMA journal_mode").value().value_or("");
    state.profile_me =
        conn->query_value<std::int64_t>("SELECT count(*) FROM profiles WHERE id = 1 AND name = 'Me'").value().value_or(0);
    return state;
}

std::vector<std::string> backups(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".before-v") != std::string::npos) names.push_back(name);
    }
    return names;
}

TEST(VeltoProgram, EmptyDataFolderGetsANewLibrary) {
    TempDir dir;
    const auto data = dir / "nested" / "Library";
    const auto result = velto({"--data-dir", data.string()}, {{"VELTO_LOG", "info"}});

    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find(NO_DISPLAY), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(" velto::app: library ready in "), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find('\x1b'), std::string::npos);  // no colour codes

    const auto state = inspect(data / "library.db");
    EXPECT_EQ(state.version, 9);
    EXPECT_EQ(state.journal_mode, "wal");
    EXPECT_EQ(state.profile_me, 1);
    EXPECT_EQ(backups(data), std::vector<std::string>{});
}

TEST(VeltoProgram, OlderLibraryIsMigratedWithOneBackup) {
    TempDir dir;
    {
        auto conn = storage::Connection::open(dir / "library.db", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE).value();
        ASSERT_TRUE(storage::migrate_to(conn, 5).has_value());
        ASSERT_TRUE(conn.execute_batch("INSERT INTO platforms (id, name) VALUES (1, 'PC');"
                                       "INSERT INTO games (title, sort_title, platform_id, favorite) VALUES ('A', 'a', 1, 1);")
                        .has_value());
    }
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        EXPECT_EQ(velto({"--data-dir", dir.path().string()}).exit_code, 1);
        EXPECT_EQ(inspect(dir / "library.db").version, 9);
        EXPECT_EQ(backups(dir.path()), std::vector<std::string>{"library.db.before-v6"});
    }
}

TEST(VeltoProgram, DataFolderThatCannotBeMadeIsAStartError) {
    TempDir dir;
    std::ofstream(dir / "file") << "not a folder";
    const auto folder = dir / "file" / "Library";
    const auto result = velto({"--data-dir", folder.string()});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err.rfind("Velto could not start: cannot create " + folder.string() + ": ", 0), 0u) << result.err;
}

std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A library that can't be opened because its folder is read-only, its disk is full or the file may
// not be changed: the message names the folder or file and says what to do, and the library is left
// as it was (none is made where there was none). Each folder is made read-only, or its disk full,
// by a mount that only the shell that starts Velto sees, in a mount namespace of its own; skipped
// where mounts (or marking a file immutable) are not allowed.
TEST(VeltoProgram, ALibraryThatCannotBeOpenedSaysWhyAndIsLeftAsItWas) {
    // $1 the data folder, $2 a copy of the library to put there (or ""), $3 the program; exit 99
    // when the mount is not allowed, else the program's exit code, with its standard error.
    const std::string read_only =
        "mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" || exit 99; \"$3\" --data-dir \"$1\"";
    const std::string full =
        "mount -t tmpfs -o size=2m tmpfs \"$1\" || exit 99; if [ -n \"$2\" ]; then cp \"$2\" \"$1/library.db\"; fi; "
        "cat /dev/zero > \"$1/filler\" 2>/dev/null; \"$3\" --data-dir \"$1\"; code=$?; "
        "if [ -n \"$2\" ] && ! cmp -s \"$2\" \"$1/library.db\"; then echo 'library changed' >&2; fi; "
        "if [ -z \"$2\" ] && [ -s \"$1/library.db\" ]; then echo 'library made' >&2; fi; exit $code";
    // An older library that must be migrated, in a file that not even its owner may change.
    const std::string immutable = "chattr +i \"$1/library.db\" || exit 99; \"$3\" --data-dir \"$1\"; code=$?; "
                                  "chattr -i \"$1/library.db\"; exit $code";
    struct Case {
        const char* name;
        const std::string& script;
        bool library;
        std::string says;
    };
    const Case cases[] = {
        {"read-only folder", read_only, true, "is read-only (its disk is mounted read-only), so the library cannot be opened. "
                                              "Make the folder writable, or start Velto with --data-dir"},
        {"read-only folder, no library yet", read_only, false, "is read-only (its disk is mounted read-only)"},
        {"full disk", full, true, "is full, so the library cannot be opened. Free some space on it, then start Velto again."},
        {"full disk, no library yet", full, false, "is full, so the library cannot be opened."},
        {"read-only file", immutable, true, "is read-only, so it cannot be opened. Make it writable"},
    };
    TempDir dir;
    const auto saved = dir / "saved.db";
    const auto older = dir / "older.db";
    { ASSERT_TRUE(storage::open_library_db(saved)); }
    {
        auto conn = storage::Connection::open(older, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE).value();
        ASSERT_TRUE(storage::migrate_to(conn, 5).has_value());
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto data = dir / c.name;
        std::filesystem::create_directories(data);
        if (c.library) std::filesystem::copy_file(&c.script == &immutable ? older : saved, data / "library.db");
        const auto before = file_bytes(data / "library.db");
        const auto result = velto({"--mount", "--propagation", "private", "sh", "-c", c.script, "sh", data.string(),
                                   c.library && &c.script == &full ? saved.string() : "", VELTO_BINARY},
                                  {}, "/usr/bin/unshare");
        if (result.exit_code == 99 || result.err.find("unshare: ") != std::string::npos)
            GTEST_SKIP() << "not allowed here: " << result.err;
        EXPECT_EQ(result.exit_code, 1);
        const std::string message = "Velto could not start: cannot open library: ";
        EXPECT_EQ(result.err.rfind(message, 0), 0u) << result.err;
        const auto named = &c.script == &immutable ? data / "library.db" : data;
        EXPECT_NE(result.err.find(named.string() + " " + c.says), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("The library was left as it was."), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find("library changed"), std::string::npos);
        EXPECT_EQ(result.err.find("library made"), std::string::npos);
        EXPECT_EQ(file_bytes(data / "library.db"), before);
        EXPECT_EQ(std::filesystem::exists(data / "library.db"), c.library);
    }
}

// Whether the process has a thread of this name yet: how a test sees that start-up got that far.
bool has_thread(pid_t pid, const std::string& name) {
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        if (std::getline(comm, line) && line == name) return true;
    }
    return false;
}

TEST(VeltoProgram, WindowRunsUntilTheSessionAsksItToStop) {
    TempDir dir;
    const std::string data = (dir / "Library").string();
    std::vector<std::string> args = {VELTO_BINARY, "--data-dir", data};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, VELTO_BINARY, nullptr, nullptr, argv.data(), environ), 0);

    // Bounded: start-up takes a fraction of a second; the limit only ends a run that hangs.
    bool started = false;
    for (int i = 0; i < 2000 && !(started = has_thread(pid, "velto-db")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(started) << "the database thread never started";
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(inspect(dir / "Library" / "library.db").version, 9);
}

// The sound settings stored in the library reach the sound thread as the window comes up, and the
// music in the chosen folder starts: the program's own log says what the thread received.
TEST(VeltoProgram, SoundSettingsReachTheSoundThreadAtStartUp) {
    TempDir dir;
    const auto data = dir / "Library";
    const auto music = dir / "Music";
    std::filesystem::create_directories(data);
    std::filesystem::create_directories(music);
    sound::testing::write_wav(music / "tone.wav", 2.0);
    {
        auto conn = storage::open_library_db(data / storage::LIBRARY_FILE_NAME);
        ASSERT_TRUE(conn) << conn.error().message;
        for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
                 {"sounds", "true"}, {"music", "true"}, {"music_folder", music.string()}, {"volume", "25"}})
            ASSERT_TRUE(storage::put_setting(*conn, key, value));
    }

    std::vector<std::string> args = {VELTO_BINARY, "--data-dir", data.string()};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_text = {"QT_QPA_PLATFORM=offscreen", "SDL_AUDIODRIVER=dummy", "VELTO_LOG=velto::sound=debug",
                                         "VELTO_NO_SYNC=1", "VELTO_NO_KEYCHAIN=1"};
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry(*e);
        const bool replaced = std::ranges::any_of(env_text, [&](const std::string& mine) {
            return entry.starts_with(mine.substr(0, mine.find('=') + 1));
        });
        if (!replaced && !entry.starts_with("VELTO_NO_SOUND=")) env_text.emplace_back(entry);
    }
    std::vector<char*> envp;
    for (auto& entry : env_text) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const std::string log_path = (dir / "stderr.txt").string();
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, VELTO_BINARY, &files, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&files);

    const std::string received = "sound settings: menu sounds on, music on, volume 0.25, folder " + music.string();
    const std::string playing = "playing " + (music / "tone.wav").string();
    auto log = [&] {
        std::ifstream in(log_path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    // Bounded: start-up takes a fraction of a second; the limit only ends a run that hangs.
    bool seen = false;
    for (int i = 0; i < 2000 && !(seen = log().find(playing) != std::string::npos); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    const std::string err = log();
    EXPECT_TRUE(seen) << err;
    EXPECT_NE(err.find(received), std::string::npos) << err;
    EXPECT_LT(err.find(received), err.find(playing)) << err;
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace velto::app
