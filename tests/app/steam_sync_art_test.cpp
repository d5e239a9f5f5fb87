// The games a quiet Steam sync adds get their art run whatever the order of things: a sync that ends
// while a resumed run goes on, and Velto closed while the sync writes; and a second Velto, another
// copy of the program, leaves the first one's pictures in flight alone. Velto runs as a program
// against loopback servers, with a Steam folder of app manifests and no stored key.
#include "steam_files.hpp"
#include "steam/art_run.hpp"
#include "storage/library.hpp"
#include "storage/settings.hpp"
#include "support/http_test_server.hpp"
#include "support/picture_bytes.hpp"
#include "support/run_process.hpp"
#include "support/temp_dir.hpp"

#include <QImage>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

namespace velto::app {
namespace {

using namespace std::chrono_literals;
using testing::HttpTestRequest;
using testing::HttpTestResponse;
using testing::RunningProcess;
using testing::TempDir;

constexpr std::uint32_t FIRST_APP = 10'000;

// A library with `games` Steam games whose store information is read and whose covers are missing,
// a Steam profile whose last sync is long past, and only covers wanted.
void make_library(const std::filesystem::path& file, int games, bool art_pending) {
    auto conn = storage::open_library_db(file).value();
    conn.execute_batch("INSERT INTO platforms (id, name) VALUES (1, 'PC'); INSERT INTO sources (id, name) VALUES (1, 'Steam');"
                       "INSERT INTO settings (key, value) VALUES ('steam_art', 'cover'), ('steam_profile', '76561197960287930');"
                       "BEGIN")
        .value();
    for (int n = 0; n < games; ++n) {
        conn.execute("INSERT INTO games (title, sort_title, platform_id, info_fetched_at) VALUES (?, ?, 1, 1)",
                     fmt::format("Game {:05}", n), fmt::format("game {:05}", n))
            .value();
        conn.execute("INSERT INTO launch_targets (game_id, source_id, source_key) VALUES (?, 1, ?)",
                     conn.last_insert_rowid(), std::to_string(FIRST_APP + n))
            .value();
    }
    conn.execute_batch("COMMIT").value();
    if (art_pending) storage::put_setting(conn, "steam_art_pending", "true").value();
}

// Steam's folder with one installed app manifest for each of `apps` app ids from FIRST_APP on.
void make_steam_folder(const std::filesystem::path& root, int apps) {
    for (int n = 0; n < apps; ++n)
        bench::write_manifest(root, FIRST_APP + static_cast<std::uint32_t>(n), fmt::format("Game {:05}", n));
}

std::optional<std::string> setting(const std::filesystem::path& file, const std::string& key) {
    auto conn = storage::open_library_read_only(file);
    if (!conn) return std::nullopt;
    return storage::get_setting(*conn, key).value_or(std::nullopt);
}

std::int64_t count(const std::filesystem::path& file, const std::string& sql) {
    auto conn = storage::open_library_read_only(file);
    if (!conn) return -1;
    return conn->query_value<std::int64_t>(sql).value_or(std::nullopt).value_or(-1);
}

// The Steam services: the store answers without items, the tag and category lists are missing, and
// each cover is found after `delay`, except those of apps below `found_from`, which have none.
class SteamServices {
public:
    SteamServices(std::chrono::milliseconds delay, std::uint32_t found_from)
        : server_([this, delay, found_from](const HttpTestRequest& request) {
              const std::string path = request.path();
              if (path == "/IStoreBrowseService/GetItems/v1/")
                  return HttpTestResponse{.status = 200, .headers = {{"Content-Type", "application/json"}},
                                          .body = R"({"response":{"store_items":[]}})"};
              if (!path.starts_with("/pictures/")) return HttpTestResponse::text(404, "");
              if (on_picture) on_picture();
              std::this_thread::sleep_for(delay);
              const auto app = path.find("/apps/");
              const std::uint32_t id = app == std::string::npos ? 0 : std::stoul(path.substr(app + 6));
              if (id < found_from || path.find("library_600x900_2x.jpg") == std::string::npos)
                  return HttpTestResponse::text(404, "");
              return HttpTestResponse::text(200, cover_);
          }) {}

    std::map<std::string, std::string> environment(const TempDir& home) const {
        return {{"QT_QPA_PLATFORM", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"}, {"VELTO_NO_SYNC", ""},
                {"VELTO_NO_KEYCHAIN", "1"}, {"VELTO_NO_SOUND", "1"}, {"VELTO_NO_TRAILERS", "1"},
                {"HOME", home.path().string()}, {"XDG_DATA_HOME", (home / "share").string()},
                {"XDG_CONFIG_HOME", (home / "config").string()}, {"VELTO_STEAM_ROOT", (home / "steam").string()},
                {"VELTO_STEAM_API_BASE", server_.url()}, {"VELTO_STEAM_PICTURE_BASE", server_.url("/pictures")},
                {"VELTO_STEAMGRIDDB_BASE", server_.url("/grid")}};
    }

    std::function<void()> on_picture;  ///< called on the server's thread at each picture request

private:
    std::string cover_ = testing::filled_picture_bytes(60, 90, Qt::darkCyan, "JPG");
    testing::HttpTestServer server_;
};

// Steam's list of library folders, held: a pipe at its place, so that each read of Steam's folder
// (the sync's among them) waits at its opening until `let_go`, which puts an empty list there and
// ends the waits.
class HeldLibraryList {
public:
    explicit HeldLibraryList(const std::filesystem::path& steam_root) : path_(steam_root / "steamapps" / "libraryfolders.vdf") {
        std::filesystem::create_directories(path_.parent_path());
        held_ = ::mkfifo(path_.c_str(), 0600) == 0;
    }
    ~HeldLibraryList() { let_go(); }

    bool held() const { return held_; }

    void let_go() {
        std::lock_guard guard(lock_);
        if (!held_) return;
        held_ = false;
        const int pipe = ::open(path_.c_str(), O_PATH | O_CLOEXEC);
        const auto list = std::filesystem::path(path_) += ".new";
        std::ofstream(list) << "\"libraryfolders\"\n{\n}\n";
        std::filesystem::rename(list, path_);
        // A reader that found the pipe just before the rename may reach its wait a moment later.
        for (int n = 0; n < 20 && pipe >= 0; ++n) {
            const int writer = ::open(fmt::format("/proc/self/fd/{}", pipe).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) ::close(writer);
            std::this_thread::sleep_for(10ms);
        }
        if (pipe >= 0) ::close(pipe);
    }

private:
    std::filesystem::path path_;
    std::mutex lock_;
    bool held_ = false;
};

// A resumed run that takes a while over 500 games without covers, and a due sync that adds 10 more
// while it goes on: the sync's games get their covers in a run after it. The sync reads Steam's
// folder only once the run has asked for its first picture, so after the run read what it fetches.
TEST(SteamSyncArt, GamesASyncAddsBesideAResumedRunAreFetched) {
    constexpr int OLD = 500;
    constexpr int ADDED = 10;
    TempDir home;
    const auto data = home / "Library";
    const auto file = data / storage::LIBRARY_FILE_NAME;
    std::filesystem::create_directories(data);
    make_library(file, OLD, true);
    make_steam_folder(home / "steam", OLD + ADDED);
    HeldLibraryList list(home / "steam");
    ASSERT_TRUE(list.held());
    const std::string added_games = fmt::format(
        "SELECT count(*) FROM launch_targets WHERE CAST(source_key AS INTEGER) >= {}", FIRST_APP + OLD);
    const std::string added_fetched = "SELECT count(*) FROM media_assets m JOIN launch_targets lt ON lt.game_id = m.game_id "
                                      "WHERE m.kind = 'cover' AND m.path IS NOT NULL AND "
                                      "CAST(lt.source_key AS INTEGER) >= " + std::to_string(FIRST_APP + OLD);

    SteamServices services(20ms, FIRST_APP + OLD);
    // How many of the sync's games the library held when the run asked for its first picture, that
    // is after it had read what it would fetch; and whether they were all there while it still
    // fetched the pictures of the games before them.
    std::atomic<std::int64_t> added_at_first_picture{-1};
    std::atomic<bool> added_during_the_run{false};
    services.on_picture = [&] {
        std::int64_t unseen = -1;
        if (added_at_first_picture.compare_exchange_strong(unseen, -2)) {
            added_at_first_picture = count(file, added_games);
            list.let_go();
        } else if (!added_during_the_run.load() && count(file, added_fetched) == 0 && count(file, added_games) == ADDED) {
            added_during_the_run = true;
        }
    };
    RunningProcess velto(VELTO_BINARY, {"--data-dir", data.string()}, services.environment(home), home / "stderr.txt");

    // Bounded: the runs end in seconds; the limit only ends one that never does.
    for (int i = 0; i < 6000 && !(setting(file, "steam_art_pending") == "false" && count(file, added_fetched) == ADDED); ++i) {
        if (i == 2000) list.let_go();  // no picture was asked for in 20 s
        std::this_thread::sleep_for(10ms);
    }
    const int status = velto.stop(SIGTERM);
    EXPECT_TRUE(WIFEXITED(status)) << velto.err();
    ASSERT_EQ(added_at_first_picture.load(), 0) << "the sync wrote before the run read what it fetches";
    ASSERT_EQ(count(file, added_games), ADDED) << velto.err();
    ASSERT_TRUE(added_during_the_run.load()) << "the sync did not end while the run went on";

    const std::int64_t fetched = count(file, added_fetched);
    if (fetched != ADDED) {
        EXPECT_EQ(setting(file, "steam_art_pending"), "true") << fetched << " fetched";
    }
    EXPECT_EQ(fetched, ADDED);
    EXPECT_EQ(setting(file, "steam_art_pending"), "false");
}

// Velto closed while the sync writes 20,000 new games, before the sync's end is seen: the next
// start takes their art run up.
TEST(SteamSyncArt, ACloseDuringASyncsWriteLeavesTheRunPending) {
    constexpr int ADDED = 20'000;
    TempDir home;
    const auto data = home / "Library";
    const auto file = data / storage::LIBRARY_FILE_NAME;
    std::filesystem::create_directories(data);
    make_library(file, 0, false);
    make_steam_folder(home / "steam", ADDED);

    SteamServices services(0ms, FIRST_APP);
    RunningProcess velto(VELTO_BINARY, {"--data-dir", data.string()}, services.environment(home), home / "stderr.txt");
    // Bounded: the first chunk is written within seconds; the limit only ends a start that hangs.
    for (int i = 0; i < 6000 && count(file, "SELECT count(*) FROM games") <= 0; ++i) std::this_thread::sleep_for(2ms);
    const int status = velto.stop(SIGTERM);
    EXPECT_TRUE(WIFEXITED(status)) << velto.err();

    const std::int64_t written = count(file, "SELECT count(*) FROM games");
    ASSERT_GT(written, 0) << velto.err();
    EXPECT_LT(written, ADDED) << "the import went on writing after the close began";
    ASSERT_EQ(setting(file, "steam_synced_at"), std::nullopt) << "the sync's end was seen before the close";
    EXPECT_EQ(setting(file, "steam_art_pending"), "true") << written << " games written";
}

// A gate on the picture server: while it is closed, each picture request waits at it. It outlives
// the server, and an OpenedAtEnd made after the server opens it before the server waits for its
// threads.
class PictureGate {
public:
    struct OpenedAtEnd {
        PictureGate& gate;
        ~OpenedAtEnd() { gate.open(); }
    };
    void pass() {
        std::unique_lock guard(lock_);
        ++waiting_;
        moved_.notify_all();
        moved_.wait(guard, [this] { return !closed_; });
        --waiting_;
    }
    void close() {
        std::lock_guard guard(lock_);
        closed_ = true;
    }
    void open() {
        {
            std::lock_guard guard(lock_);
            closed_ = false;
        }
        moved_.notify_all();
    }
    // Bounded: the workers reach the gate within their next picture; the limit only ends a wait
    // for workers that never come.
    bool wait_for_waiting(int requests) {
        std::unique_lock guard(lock_);
        return moved_.wait_for(guard, 60s, [&] { return waiting_ >= requests; });
    }

private:
    std::mutex lock_;
    std::condition_variable moved_;
    bool closed_ = false;
    int waiting_ = 0;
};

// The writer token of the Velto that writes in `data`, from the lock it holds there; empty until it
// holds one.
std::string writer_token_in(const std::filesystem::path& data) {
    std::error_code error;
    for (std::filesystem::directory_iterator it(data / "writers", error), end; !error && it != end; it.increment(error))
        if (it->path().extension() == ".lock") return it->path().stem().string();
    return {};
}

// Two Veltos on one data folder, the second started from a copy of the program while the first
// downloads covers, after the first one's lock file was removed: the second's clean-up at the start
// of its run keeps every file in flight that is named for the first (one is laid down beside its
// own, so that there is one whatever the moment), and removes those of a writer that ended, with
// its lock; the first makes its lock file again. The first records every cover
// it fetched, none lost to the second.
TEST(SteamSyncArt, ASecondVeltoFromAnotherCopyLeavesTheFirstOnesFilesInFlight) {
    constexpr int GAMES = 300;
    TempDir home;
    const auto data = home / "Library";
    const auto file = data / storage::LIBRARY_FILE_NAME;
    std::filesystem::create_directories(data);
    make_library(file, GAMES, true);
    std::filesystem::create_directories(home / "steam");
    const auto copy = home / "other copy" / "velto";
    std::filesystem::create_directories(copy.parent_path());
    std::filesystem::copy_file(VELTO_BINARY, copy);

    PictureGate gate;
    SteamServices services(80ms, FIRST_APP);
    const PictureGate::OpenedAtEnd opened_at_end{gate};
    services.on_picture = [&gate] { gate.pass(); };
    auto environment = services.environment(home);
    environment["VELTO_NO_SYNC"] = "1";
    environment["VELTO_LOG"] = "info";
    RunningProcess first(VELTO_BINARY, {"--data-dir", data.string()}, environment, home / "first.txt");
    // Bounded: covers flow within a second or two; the limit only ends a run that never gets there.
    const std::string covers = "SELECT count(*) FROM media_assets WHERE kind = 'cover' AND path IS NOT NULL";
    for (int i = 0; i < 3000 && (writer_token_in(data).empty() || count(file, covers) < 10); ++i)
        std::this_thread::sleep_for(10ms);
    const std::string token = writer_token_in(data);
    ASSERT_FALSE(token.empty()) << "the first Velto holds no writer lock\n" << first.err();
    ASSERT_GE(count(file, covers), 10) << first.err();

    const auto in_flight = data / fmt::format("media/steam/{}/cover.{}-99999.part", FIRST_APP + GAMES - 1, token);
    const auto ended = data / fmt::format("media/steam/{}/cover.fedcba9876543210-7.part", FIRST_APP + GAMES - 2);
    for (const auto& path : {in_flight, ended}) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "half a picture";
    }
    std::ofstream(data / "writers" / "fedcba9876543210.lock").put('\n');
    // The first one's lock file removed by hand, as a tool that prunes the folder would, while each
    // of its workers waits for a picture, so that it writes nothing until the second one's clean-up
    // is over: it still runs all the same.
    gate.close();
    ASSERT_TRUE(gate.wait_for_waiting(steam::ART_WORKERS)) << "the first Velto's workers never all waited";
    const auto first_lock = data / "writers" / (token + ".lock");
    std::filesystem::remove(first_lock);

    RunningProcess second(copy.string(), {"--data-dir", data.string()}, environment, home / "second.txt");
    ASSERT_TRUE(second.wait_for_err("unfinished files of an earlier run", 3000)) << second.err();
    ASSERT_FALSE(std::filesystem::exists(first_lock)) << "the lock file was back before the clean-up";
    EXPECT_TRUE(std::filesystem::exists(in_flight)) << "the second Velto removed the first one's file in flight";
    EXPECT_FALSE(std::filesystem::exists(ended));
    EXPECT_FALSE(std::filesystem::exists(data / "writers" / "fedcba9876543210.lock"));
    // Made again, locked, before the first one's next picture.
    gate.open();
    for (int i = 0; i < 3000 && !std::filesystem::exists(first_lock); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(std::filesystem::exists(first_lock)) << "the first Velto never made its lock file again";

    // Both go on to the end of their runs, recording every cover either fetched.
    for (int i = 0; i < 6000 && count(file, covers) < GAMES; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(count(file, covers), GAMES);
    const int second_status = second.stop(SIGTERM);
    const int first_status = first.stop(SIGTERM);
    EXPECT_TRUE(WIFEXITED(first_status) && WEXITSTATUS(first_status) == 0) << first.err();
    EXPECT_TRUE(WIFEXITED(second_status) && WEXITSTATUS(second_status) == 0) << second.err();
    EXPECT_EQ(first.err().find("could not record art"), std::string::npos) << first.err();
    EXPECT_EQ(second.err().find("could not record art"), std::string::npos) << second.err();
}

}  // namespace
}  // namespace velto::app
