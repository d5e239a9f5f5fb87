// Velto started on a library of another version than its own: a newer build's file and one whose
// version is broken are left exactly as they were, while a library at this build's version gets
// the query indexes in the background.
#include "storage/library.hpp"
#include "storage/query.hpp"
#include "support/run_process.hpp"
#include "support/temp_dir.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>

namespace velto::app {
namespace {

using testing::RunningProcess;
using testing::TempDir;

std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

bool has_thread(pid_t pid, const std::string& name) {
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator(fmt::format("/proc/{}/task", pid), ec)) {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        if (std::getline(comm, line) && line == name) return true;
    }
    return false;
}

// A library of this build with a screenful of games, then given `version`, its log folded in.
void make_library(const std::filesystem::path& file, int version) {
    auto conn = storage::open_library_db(file).value();
    conn.execute_batch("INSERT INTO platforms (id, name) VALUES (1, 'PC'); BEGIN").value();
    for (int n = 0; n < 60; ++n)
        conn.execute("INSERT INTO games (title, sort_title, platform_id) VALUES (?, ?, 1)", fmt::format("Game {:02}", n),
                     fmt::format("game {:02}", n))
            .value();
    conn.execute_batch(fmt::format("COMMIT; PRAGMA user_version = {}; PRAGMA wal_checkpoint(TRUNCATE)", version)).value();
}

TEST(LibraryVersions, OnlyALibraryAtThisVersionGetsTheQueryIndexes) {
    struct Case {
        int version;
        bool indexed;
    };
    for (const Case c : {Case{9, true}, Case{12, false}, Case{-3, false}}) {
        SCOPED_TRACE(fmt::format("version {}", c.version));
        TempDir home;
        const auto data = home / "Library";
        std::filesystem::create_directories(data);
        std::filesystem::create_directories(home / "steam");
        const auto file = data / storage::LIBRARY_FILE_NAME;
        make_library(file, c.version);
        const std::string before = file_bytes(file);

        RunningProcess velto(VELTO_BINARY, {"--data-dir", data.string()},
                             {{"QT_QPA_PLATFORM", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"}, {"VELTO_LOG", "info"},
                              {"VELTO_NO_SYNC", "1"}, {"VELTO_NO_KEYCHAIN", "1"}, {"VELTO_NO_SOUND", "1"},
                              {"VELTO_NO_TRAILERS", "1"}, {"HOME", home.path().string()},
                              {"XDG_DATA_HOME", (home / "share").string()},
                              {"XDG_CONFIG_HOME", (home / "config").string()},
                              {"VELTO_STEAM_ROOT", (home / "steam").string()}},
                             home / "stderr.txt");
        // The first screen is read: a library that gets the indexes has its index thread by then
        // (made before the window), and they follow once that screen is shown.
        ASSERT_TRUE(velto.wait_for_err("velto::ui: browse took")) << velto.err();
        if (c.indexed) {
            EXPECT_TRUE(velto.wait_for_err("velto::db: query indexes made")) << velto.err();
        } else {
            EXPECT_FALSE(has_thread(velto.pid(), "velto-index"));
        }
        const int status = velto.stop(SIGTERM);
        ASSERT_TRUE(WIFEXITED(status)) << velto.err();
        EXPECT_EQ(WEXITSTATUS(status), 0) << velto.err();

        auto conn = storage::open_library_read_only(file).value();
        EXPECT_EQ(storage::query_indexes_exist(conn).value(), c.indexed);
        EXPECT_EQ(storage::query_user_version(conn).value(), c.version);
        if (!c.indexed) { EXPECT_TRUE(file_bytes(file) == before) << "the library file was changed"; }
    }
}

}  // namespace
}  // namespace velto::app
