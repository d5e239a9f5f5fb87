// The art run killed while it writes: the library stays whole, every recorded picture exists, and
// the next run removes the files the killed one left unfinished; the files of a writer that still
// runs stay, whatever program it runs.
#include "art_fixture.hpp"
#include "platform/writer_locks.hpp"
#include "steam/art_run.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>

#include <atomic>
#include <fstream>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace velto::steam {
namespace {

using namespace std::chrono_literals;

class ArtKillTest : public test::ArtLibraryTest {};

TEST_F(ArtKillTest, AKilledRunLeavesAWholeLibraryAndTheNextRunRemovesItsLeftovers) {
    constexpr int GAMES = 400;
    for (int n = 0; n < GAMES; ++n) add_game(fmt::format("Game {:03}", n), std::to_string(1000 + n));
    const std::string cover = test::jpeg_bytes(300, 450);
    on("/IStoreBrowseService/GetItems/v1/", test::json_answer(R"({"response":{"store_items":[]}})"));
    for (int n = 0; n < GAMES; ++n) {
        on(fmt::format("/pictures/store_item_assets/steam/apps/{}/library_600x900_2x.jpg", 1000 + n),
           [&cover](const test::HttpTestRequest&) {
               std::this_thread::sleep_for(5ms);
               return test::HttpTestResponse::text(200, cover);
           });
    }

    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    env.push_back("VELTO_STEAM_API_BASE=" + server_.url());
    env.push_back("VELTO_STEAM_PICTURE_BASE=" + server_.url("/pictures"));
    env.push_back("VELTO_STEAMGRIDDB_BASE=" + server_.url("/grid"));
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = ART_RUN_CHILD, data_arg = data.string(), library_arg = library.string();
    char* argv[] = {program.data(), data_arg.data(), library_arg.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);

    // Killed once at least two batches are committed, while the next ones are being written.
    auto watcher = storage::Connection::open(library, SQLITE_OPEN_READONLY).value();
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    std::int64_t recorded = 0;
    while (recorded < 60 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
        recorded = watcher.query_value<std::int64_t>("SELECT count(*) FROM media_assets").value_or(0).value_or(0);
    }
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before it was killed";

    auto after = storage::open_library_db(library).value();
    EXPECT_EQ(after.query_value<std::string>("PRAGMA integrity_check").value(), "ok");
    const auto rows = after.query_value<std::int64_t>("SELECT count(*) FROM media_assets").value().value();
    EXPECT_GE(rows, 50);
    EXPECT_LT(rows, GAMES * 4);
    auto stmt = after.prepare("SELECT path, thumb_path FROM media_assets WHERE path IS NOT NULL").value();
    while (stmt.step().value()) {
        for (int column : {0, 1}) {
            const auto path = stmt.get<std::string>(column).value();
            EXPECT_FALSE(path.ends_with(".part")) << path;
            EXPECT_TRUE(std::filesystem::exists(data / path)) << path;
        }
    }

    // The next run removes what the killed one was writing before it writes anything itself; a file
    // this process is writing meanwhile stays. Two leftovers are laid down besides those of the
    // kill, so that there are some whatever moment it came at.
    const std::vector<std::filesystem::path> planted = {data / fmt::format("media/steam/1000/cover.{}-900.part", child),
                                                        data / fmt::format("thumbs/cover/1000.{}-901.part", child)};
    const auto ours = data / fmt::format("media/steam/1001/cover.{}-902.part", platform::writer_token());
    for (const auto& path : {planted[0], planted[1], ours}) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "half a picture";
    }
    // The killed run's own files are named for its writer lock, which the kill let go of.
    std::vector<std::string> child_marks = {fmt::format(".{}-", child)};
    for (const auto& entry : std::filesystem::directory_iterator(data / "writers"))
        if (entry.path().stem() != platform::writer_token()) child_marks.push_back("." + entry.path().stem().string() + "-");
    ASSERT_EQ(child_marks.size(), 2U) << "the killed run held no writer lock";
    const auto leftovers = [&] {
        std::vector<std::filesystem::path> found;
        for (const char* folder : {"media", "thumbs"})
            for (const auto& entry : std::filesystem::recursive_directory_iterator(data / folder))
                if (entry.path().extension() == ".part" && std::ranges::any_of(child_marks, [&](const std::string& mark) {
                        return entry.path().filename().string().find(mark) != std::string::npos;
                    }))
                    found.push_back(entry.path());
        return found;
    };
    ASSERT_GE(leftovers().size(), planted.size());
    std::atomic<bool> first_picture{true};
    std::vector<std::filesystem::path> at_first_picture;
    for (int n = 0; n < GAMES; ++n) {
        on(fmt::format("/pictures/store_item_assets/steam/apps/{}/library_600x900_2x.jpg", 1000 + n),
           [&](const test::HttpTestRequest&) {
               if (first_picture.exchange(false)) at_first_picture = leftovers();
               return test::HttpTestResponse::text(200, cover);
           });
    }
    ArtProgress progress;
    auto jobs = games_missing_art(after, ART_KINDS).value();
    ASSERT_FALSE(jobs.empty());
    ASSERT_TRUE(run_art_download(http(), data, library, std::move(jobs), progress, {}, [](auto) {}, endpoints,
                                 server_.url("/grid")));
    EXPECT_FALSE(first_picture.load()) << "the next run fetched nothing";
    EXPECT_EQ(at_first_picture, std::vector<std::filesystem::path>{});
    EXPECT_EQ(leftovers(), std::vector<std::filesystem::path>{});
    EXPECT_TRUE(std::filesystem::exists(ours));
    EXPECT_FALSE(std::filesystem::exists(data / "writers" / (child_marks[1].substr(1, 16) + ".lock")))
        << "the killed run's lock stayed";
}

// Another writer, as another copy of the program would be: a process of its own holding its lock
// in the data folder (the test's child, which runs no art at all). Its file in flight stays while it
// runs, and goes at the first clean-up after it ended, with its lock. A writer that ended (its lock
// file still there, as a kill leaves it, whatever process has its id now), and a name of an earlier
// version's, for a process id that ended, leave files that go at once.
TEST_F(ArtKillTest, TheFilesOfARunningWriterStayWhateverItRunsAndGoOnceItEnded) {
    const std::string other = "0123456789abcdef";
    const std::string ended = "fedcba9876543210";
    std::filesystem::create_directories(data / "writers");
    std::ofstream(data / "writers" / (ended + ".lock")).put('\n');
    int pipe_fds[2] = {-1, -1};
    ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
    const std::string lock = (data / "writers" / (other + ".lock")).string();
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        // Only calls that are safe after a fork: holds the lock until the test closes the pipe.
        ::close(pipe_fds[1]);
        const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0 || ::flock(fd, LOCK_SH) != 0) ::_exit(1);
        char byte = 0;
        while (::read(pipe_fds[0], &byte, 1) > 0) {
        }
        ::_exit(0);
    }
    ::close(pipe_fds[0]);
    const auto state = [&] { return platform::writer_state(data / "writers", other); };
    for (int i = 0; i < 500 && state() != platform::WriterState::Running; ++i) std::this_thread::sleep_for(5ms);
    ASSERT_EQ(state(), platform::WriterState::Running) << "the writer never held its lock";

    const auto in_flight = data / fmt::format("media/steam/1000/cover.{}-7.part", other);
    const auto thumb_in_flight = data / fmt::format("thumbs/cover/1000.{}-8.part", other);
    const auto of_ended = data / fmt::format("media/steam/1001/cover.{}-3.part", ended);
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const auto old_name = data / fmt::format("media/steam/1003/cover.{}-5.part", gone);
    for (const auto& path : {in_flight, thumb_in_flight, of_ended, old_name}) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "half a picture";
    }
    EXPECT_EQ(remove_leftover_parts(data), 2U);
    EXPECT_TRUE(std::filesystem::exists(in_flight));
    EXPECT_TRUE(std::filesystem::exists(thumb_in_flight));
    EXPECT_FALSE(std::filesystem::exists(of_ended));
    EXPECT_FALSE(std::filesystem::exists(old_name));
    EXPECT_FALSE(std::filesystem::exists(data / "writers" / (ended + ".lock")));
    EXPECT_TRUE(std::filesystem::exists(lock));

    ::close(pipe_fds[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(state(), platform::WriterState::Ended);
    EXPECT_EQ(remove_leftover_parts(data), 2U);
    EXPECT_FALSE(std::filesystem::exists(in_flight));
    EXPECT_FALSE(std::filesystem::exists(thumb_in_flight));
    EXPECT_FALSE(std::filesystem::exists(lock));
}

}  // namespace
}  // namespace velto::steam
