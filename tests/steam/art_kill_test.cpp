// The art run killed while it writes: the library stays whole and every recorded picture exists.
#include "art_fixture.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <thread>

extern char** environ;

namespace velto::steam {
namespace {

using namespace std::chrono_literals;

class ArtKillTest : public test::ArtLibraryTest {};

TEST_F(ArtKillTest, AKilledRunLeavesAWholeLibrary) {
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
}

}  // namespace
}  // namespace velto::steam
