// Closing Velto in the middle of an art run: the program ends with exit code 0 every time, and the
// library it leaves is whole, with every recorded picture on the disk and none a ".part" file; and,
// in the test's own process, the close returns only once the art run's thread has ended.
#include "app/startup.hpp"
#include "platform/long_threads.hpp"
#include "storage/library.hpp"
#include "support/deadline.hpp"
#include "support/http_test_server.hpp"
#include "support/temp_dir.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace velto::app {
namespace {

using namespace std::chrono_literals;
using testing::HttpTestRequest;
using testing::HttpTestResponse;
using testing::TempDir;

constexpr int GAMES = 300;
constexpr int ROUNDS = 30;

std::string cover_bytes() {
    QImage image(300, 450, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes.toStdString();
}

// A library of Steam games whose covers are missing, with a run left pending, so that Velto takes
// the run up again as soon as it starts.
void make_library(const std::filesystem::path& file) {
    auto conn = storage::open_library_db(file).value();
    conn.execute_batch("INSERT INTO platforms (id, name) VALUES (1, 'PC'); INSERT INTO sources (id, name) VALUES (1, 'Steam');"
                       "INSERT INTO settings (key, value) VALUES ('steam_art', 'cover'), ('steam_art_pending', 'true');"
                       "BEGIN")
        .value();
    for (int n = 0; n < GAMES; ++n) {
        conn.execute("INSERT INTO games (title, sort_title, platform_id) VALUES (?, ?, 1)", fmt::format("Game {:03}", n),
                     fmt::format("game {:03}", n))
            .value();
        conn.execute("INSERT INTO launch_targets (game_id, source_id, source_key) VALUES (?, 1, ?)",
                     conn.last_insert_rowid(), std::to_string(1000 + n))
            .value();
    }
    conn.execute_batch("COMMIT; PRAGMA wal_checkpoint(TRUNCATE)").value();
}

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The picture server is slow, and some covers answer 404 or 503 with a Retry-After of two minutes,
// so that at the moment of closing workers are reading answers, waiting out the server and saving.
class SlowPictures {
public:
    SlowPictures()
        : server_([this](const HttpTestRequest& request) {
              const std::string path = request.path();
              if (path.starts_with("/pictures/")) {
                  const int seen = ++pictures_;
                  std::this_thread::sleep_for(40ms);
                  if (path.find("library_600x900_2x.jpg") == std::string::npos) return HttpTestResponse::text(404, "");
                  if (seen % 11 == 0) return HttpTestResponse{.status = 503, .headers = {{"Retry-After", "120"}}, .body = ""};
                  if (seen % 7 == 0) return HttpTestResponse::text(404, "");
                  return HttpTestResponse::text(200, cover_);
              }
              if (path == "/IStoreBrowseService/GetItems/v1/")
                  return HttpTestResponse{.status = 200, .headers = {{"Content-Type", "application/json"}},
                                          .body = R"({"response":{"store_items":[]}})"};
              return HttpTestResponse::text(404, "");
          }) {}

    int pictures() const { return pictures_.load(); }
    std::string url(std::string_view path = "") const { return server_.url(path); }

private:
    std::string cover_ = cover_bytes();
    std::atomic<int> pictures_{0};
    testing::HttpTestServer server_;
};

struct Round {
    int status = 0;
    std::string err;
};

// Starts Velto on `data`, waits until the picture server has seen `pictures` requests more than
// before, and sends SIGTERM.
Round close_during_run(const TempDir& home, const std::filesystem::path& data, SlowPictures& server, int pictures) {
    std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "SDL_AUDIODRIVER=dummy", "VELTO_NO_SYNC=1",
                                    "VELTO_NO_KEYCHAIN=1", "VELTO_NO_SOUND=1", "VELTO_NO_TRAILERS=1",
                                    "HOME=" + home.path().string(), "XDG_DATA_HOME=" + (home / "share").string(),
                                    "XDG_CONFIG_HOME=" + (home / "config").string(),
                                    "VELTO_STEAM_ROOT=" + (home / "steam").string(),
                                    "VELTO_STEAM_API_BASE=" + server.url(),
                                    "VELTO_STEAM_PICTURE_BASE=" + server.url("/pictures"),
                                    "VELTO_STEAMGRIDDB_BASE=" + server.url("/grid")};
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry(*e);
        const std::string_view name = entry.substr(0, entry.find('=') + 1);
        if (std::ranges::none_of(env, [&](const std::string& mine) { return mine.starts_with(name); }))
            env.emplace_back(entry);
    }
    std::vector<char*> envp;
    for (auto& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = VELTO_BINARY;
    std::string flag = "--data-dir";
    std::string folder = data.string();
    char* argv[] = {program.data(), flag.data(), folder.data(), nullptr};
    const std::string log = (data.parent_path() / "stderr.txt").string();
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &files, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) return {-1, "could not start velto"};

    // Bounded: the run reaches the pictures within a second or two; the limit only ends a run
    // that never gets there.
    const int before = server.pictures();
    for (int i = 0; i < 3000 && server.pictures() < before + pictures; ++i) std::this_thread::sleep_for(5ms);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    return {status, read_text(log)};
}

TEST(CloseDuringArtRun, EveryCloseEndsCleanlyAndLeavesAWholeLibrary) {
    TempDir home;
    std::filesystem::create_directories(home / "steam");
    make_library(home / "template.db");
    SlowPictures server;
    for (int round = 0; round < ROUNDS; ++round) {
        SCOPED_TRACE(fmt::format("round {}", round));
        const auto data = home / fmt::format("round-{}", round) / "Library";
        std::filesystem::create_directories(data);
        std::filesystem::copy_file(home / "template.db", data / storage::LIBRARY_FILE_NAME);

        // From the first requests to many saved covers, with more workers waiting on every round.
        const Round ended = close_during_run(home, data, server, 1 + (round % 10) * 6);
        ASSERT_TRUE(WIFEXITED(ended.status)) << "ended by signal " << WTERMSIG(ended.status) << "\n" << ended.err;
        ASSERT_EQ(WEXITSTATUS(ended.status), 0) << ended.err;

        auto conn = storage::open_library_read_only(data / storage::LIBRARY_FILE_NAME).value();
        EXPECT_EQ(conn.query_value<std::string>("PRAGMA integrity_check").value(), "ok");
        auto stmt = conn.prepare("SELECT path, thumb_path FROM media_assets WHERE path IS NOT NULL").value();
        while (stmt.step().value()) {
            for (int column : {0, 1}) {
                const auto path = stmt.get<std::string>(column).value();
                EXPECT_FALSE(path.ends_with(".part")) << path;
                std::error_code error;
                EXPECT_GT(std::filesystem::file_size(data / path, error), 0U) << path;
            }
        }
    }
}

// The art run is closed while its writer cannot commit: another connection holds the library's
// write lock from before the close until after it, so the run's last commit waits out its busy
// time-out. The close still returns only once the run's thread is gone, which a thread left to run
// on its own would not be, whatever the timing.
TEST(CloseDuringArtRun, TheCloseReturnsOnlyOnceTheArtThreadHasEnded) {
    // A process closes once: the threads of a second start in it would be refused.
    if (platform::long_threads().closing().requested()) GTEST_SKIP() << "Velto has closed in this process already";
    TempDir home;
    std::filesystem::create_directories(home / "steam");
    const auto data = home / "Library";
    std::filesystem::create_directories(data);
    make_library(data / storage::LIBRARY_FILE_NAME);
    // The program reads Steam's addresses once per process: a run of this test repeated in the same
    // process reaches the same server.
    static SlowPictures server;
    const std::string picture_base = server.url("/pictures");
    const std::pair<const char*, std::string> environment[] = {
        {"HOME", home.path().string()},          {"XDG_DATA_HOME", (home / "share").string()},
        {"XDG_CONFIG_HOME", (home / "config").string()}, {"VELTO_STEAM_ROOT", (home / "steam").string()},
        {"VELTO_STEAM_API_BASE", server.url()},  {"VELTO_STEAM_PICTURE_BASE", picture_base},
        {"VELTO_STEAMGRIDDB_BASE", server.url("/grid")}};
    for (const auto& [name, value] : environment) ::setenv(name, value.c_str(), 1);

    auto made = start_app({.data_dir = data});
    ASSERT_TRUE(made) << made.error();
    StartedApp started = std::move(*made);
    const auto* running = std::get_if<ui::steam_panel::ArtRunning>(&started.state->state.steam_panel);
    ASSERT_NE(running, nullptr) << "the pending run was not taken up";
    const std::weak_ptr<steam::ArtProgress> run = running->progress;

    // Bounded: covers flow within a second or two; the limits only end a run that never gets there.
    const auto served = [&](int pictures) {
        for (int i = 0; i < 3000 && server.pictures() < pictures; ++i) QTest::qWait(5);
        return server.pictures() >= pictures;
    };
    ASSERT_TRUE(served(server.pictures() + 10));
    auto holder = storage::open_library_db(data / storage::LIBRARY_FILE_NAME).value();
    ASSERT_TRUE(holder.execute_batch("BEGIN IMMEDIATE"));
    ASSERT_TRUE(served(server.pictures() + 10)) << "no covers arrived behind the lock";

    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    {
        // Each commit of the run behind the lock waits out its busy time-out of 5 s first.
        const testing::Deadline limit(30s, "the close never returned: the art run's thread never ended");
        close_app(started);
    }
    EXPECT_TRUE(run.expired()) << "the art run's thread was still running after the close";
    ASSERT_TRUE(holder.execute_batch("COMMIT"));
    EXPECT_EQ(platform::long_threads().running(), 0U);
}

}  // namespace
}  // namespace velto::app
