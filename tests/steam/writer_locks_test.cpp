// The writer locks of the data folder where they fail: a file system that refuses locks still gets
// every picture, a writer's lock file that goes is made again before its next file, and a clean-up
// never takes a missing or untestable lock for an ended writer, while it still removes old leftovers.
#include "platform/writer_locks.hpp"

#include "art_fixture.hpp"
#include "logging/logging.hpp"
#include "steam/art_files.hpp"
#include "steam/art_run.hpp"
#include "steam/shots.hpp"
#include "steam/trailers.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>

// While set, every lock asked for a file in a "writers" folder is refused as a file system without
// a lock service refuses it: the stand-in at the machine's edge passes every other call on. It
// counts the writer's locks taken on a file already under its ".lock" name, where a clean-up could
// have found it unlocked.
namespace {
std::atomic<bool> refusing_locks{false};
std::atomic<int> locked_under_its_name{0};
}

extern "C" int flock(int fd, int operation) noexcept {
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
    const bool writers = !error && path.parent_path().filename() == "writers";
    if (writers && refusing_locks.load()) {
        errno = ENOLCK;
        return -1;
    }
    if (writers && (operation & LOCK_SH) != 0 && path.extension() == ".lock") locked_under_its_name.fetch_add(1);
    return static_cast<int>(::syscall(SYS_flock, fd, operation));
}

namespace velto::platform {
void PrintTo(WriterState state, std::ostream* out) {
    *out << (state == WriterState::Running ? "Running" : state == WriterState::Ended ? "Ended" : "Unknown");
}
}  // namespace velto::platform

namespace velto::steam {
namespace {

using namespace std::chrono_literals;
using platform::WriterState;
using test::HttpTestResponse;

constexpr const char* OTHER = "0123456789abcdef";

class WriterLocksTest : public test::ArtLibraryTest {
protected:
    WriterLocksTest() {
        on("/IStoreBrowseService/GetItems/v1/", test::json_answer(R"({"response":{"store_items":[]}})"));
        log().sinks().push_back(lines_);
        log().set_level(spdlog::level::info);
    }
    ~WriterLocksTest() override {
        std::erase(log().sinks(), lines_);
        log().set_level(level_);
        refusing_locks = false;
    }

    static spdlog::logger& log() { return logging::target("velto::steam::art"); }

    std::vector<std::string> lines_with(std::string_view text) const {
        std::vector<std::string> found;
        for (auto& line : lines_->last_formatted())
            if (line.find(text) != std::string::npos) found.push_back(line);
        return found;
    }
    std::vector<std::string> files_in(const std::filesystem::path& folder) const {
        std::vector<std::string> names;
        std::error_code error;
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            names.push_back(it->path().filename().string());
        std::ranges::sort(names);
        return names;
    }
    std::filesystem::path own_lock() const { return data / "writers" / (platform::writer_token() + ".lock"); }

    // A half-written picture of `token`'s, last written `age` ago.
    std::filesystem::path plant_part(const std::string& name, std::chrono::hours age) {
        const auto path = data / "media/steam/1" / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "half a picture";
        std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - age);
        return path;
    }

    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> lines_ = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(200);
    spdlog::level::level_enum level_ = log().level();
};

// Whether someone holds the lock of the file at `path`, as another process would see it.
bool is_held(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool refused = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return refused;
}

// Locks refused under data/writers: the covers and banners of the run (one from Steam's own copies),
// a screenshot and a trailer are all stored; the log says once why there is no lock, and no lock
// file is left that would tell another Velto this one has ended.
TEST_F(WriterLocksTest, WhereTheFolderRefusesLocksEveryPictureIsStoredAndTheLogSaysWhyOnce) {
    refusing_locks = true;
    const std::string jpeg = test::jpeg_bytes(60, 90);
    std::vector<ArtJob> jobs;
    for (int n = 0; n < 4; ++n) {
        const std::uint32_t app = 1000 + n;
        const auto game = add_game(fmt::format("Game {}", n), std::to_string(app));
        jobs.push_back({game, app, ArtKind::Cover});
        jobs.push_back({game, app, ArtKind::Banner});
        for (const char* name : {"library_600x900_2x.jpg", "header_2x.jpg"})
            on(fmt::format("/pictures/store_item_assets/steam/apps/{}/{}", app, name), HttpTestResponse::text(200, jpeg));
    }
    const auto cached = add_game("Cached", "2000");
    jobs.push_back({cached, 2000, ArtKind::Cover});
    const auto cache = dir / "librarycache";
    std::filesystem::create_directories(cache / "2000");
    std::ofstream(cache / "2000/library_600x900.jpg", std::ios::binary) << jpeg;

    ArtProgress progress;
    ASSERT_TRUE(run_art_download(http(), data, library, jobs, progress, {cache, std::nullopt}, [](auto) {}, endpoints,
                                 server_.url("/grid")));
    EXPECT_EQ(progress.saved.load(), jobs.size());
    EXPECT_EQ(progress.failed.load(), 0u);
    EXPECT_EQ(progress.missing.load(), 0u);
    EXPECT_EQ(count("SELECT count(*) FROM media_assets WHERE path IS NOT NULL"), std::ssize(jobs));
    EXPECT_TRUE(std::filesystem::exists(data / "media/steam/2000/cover.jpg"));

    on("/ss/a.jpg", HttpTestResponse::text(200, jpeg));
    conn.execute("INSERT INTO screenshots (game_id, ordinal, url) VALUES (?, 0, ?)", cached, server_.url("/ss/a.jpg")).value();
    ArtProgress shots;
    ASSERT_TRUE(run_screenshot_download(http(), data, library, shots, [](auto) {}));
    EXPECT_EQ(shots.saved.load(), 1u);
    EXPECT_EQ(count("SELECT count(*) FROM screenshots WHERE path IS NOT NULL"), 1);

    on("/IStoreBrowseService/GetItems/v1/",
       test::json_answer(R"({"response":{"store_items":[{"trailers":{"highlights":[{"microtrailer":[)"
                         R"({"type":"video/mp4","filename":"2000.mp4"}]}]}}]}})"));
    on("/videos/store_trailers/2000.mp4", HttpTestResponse::text(200, "a short film"));
    const std::atomic<bool> cancel{false};
    auto trailer = download_trailer(data, http(), {server_.url(), server_.url("/videos")}, 2000, cancel, [](auto) {});
    ASSERT_TRUE(trailer && *trailer) << (trailer ? "no trailer" : trailer.error());

    const auto said = lines_with("could not lock");
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find((data / "writers").string() + ": No locks available"), std::string::npos) << said[0];
    EXPECT_EQ(files_in(data / "writers"), std::vector<std::string>{});
}

// What a clean-up makes of another writer's unfinished file, by what its lock tells and the file's
// age: only an ended writer's goes at once; a missing or untestable lock keeps it for a day; a held
// lock keeps it whatever its age.
TEST_F(WriterLocksTest, TheCleanUpRemovesAFileOnlyWhenItsWriterEndedOrItIsADayOld) {
    enum class Lock { Missing, Held, Unheld, Refused };
    struct Case {
        const char* name;
        Lock lock;
        std::chrono::hours age;
        bool kept;
    };
    const Case cases[] = {
        {"no lock file, young", Lock::Missing, 1h, true},
        {"no lock file, old", Lock::Missing, 30h, false},
        {"locks refused, young", Lock::Refused, 1h, true},
        {"locks refused, old", Lock::Refused, 30h, false},
        {"ended, young", Lock::Unheld, 0h, false},
        {"held, old", Lock::Held, 30h * 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(data / "writers");
        std::filesystem::create_directories(data / "writers");
        const auto lock = data / "writers" / (std::string(OTHER) + ".lock");
        if (c.lock != Lock::Missing) std::ofstream(lock).put('\n');
        const int held = c.lock == Lock::Held ? ::open(lock.c_str(), O_RDONLY | O_CLOEXEC) : -1;
        if (held >= 0) {
            ASSERT_EQ(::syscall(SYS_flock, held, LOCK_SH), 0);
        }
        const WriterState state = c.lock == Lock::Held     ? WriterState::Running
                                  : c.lock == Lock::Unheld ? WriterState::Ended
                                                           : WriterState::Unknown;
        const auto part = plant_part(fmt::format("cover.{}-1.part", OTHER), c.age);
        refusing_locks = c.lock == Lock::Refused;
        // The held lock is this process's own descriptor: flock refuses a second open file of the
        // same process as it refuses another process.
        EXPECT_EQ(platform::writer_state(data / "writers", OTHER), state);
        EXPECT_EQ(remove_leftover_parts(data), c.kept ? 0u : 1u);
        refusing_locks = false;
        EXPECT_EQ(std::filesystem::exists(part), c.kept);
        if (held >= 0) ::close(held);
    }
}

// Velto's own lock file removed by hand, or replaced by a file nobody holds, is made again, held,
// before the next file is written and at the clean-up; the run's own unfinished files stay.
TEST_F(WriterLocksTest, AWriterMakesItsLockFileAgainBeforeItsNextFile) {
    ASSERT_TRUE(write_file_atomic(data, data / "media/a.jpg", "one"));
    ASSERT_TRUE(is_held(own_lock()));
    const auto own_part = plant_part(fmt::format("cover.{}-1.part", platform::writer_token()), 30h);

    std::filesystem::remove(own_lock());
    ASSERT_TRUE(write_file_atomic(data, data / "media/b.jpg", "two"));
    EXPECT_TRUE(is_held(own_lock())) << "the removed lock file was not made again";

    std::filesystem::remove(own_lock());
    std::ofstream(own_lock()).put('\n');
    ASSERT_FALSE(is_held(own_lock()));
    EXPECT_EQ(remove_leftover_parts(data), 0u);
    EXPECT_TRUE(is_held(own_lock())) << "the replaced lock file was not made again";
    EXPECT_TRUE(std::filesystem::exists(own_part));
    EXPECT_EQ(files_in(data / "writers"), std::vector<std::string>{platform::writer_token() + ".lock"});
    EXPECT_EQ(locked_under_its_name.load(), 0) << "a lock file took its name before it was locked";
}

// A picture from Steam's own copies that can't be written counts as failed, with its reason in the
// log, and is not recorded as "none found", so the next run tries it again.
TEST_F(WriterLocksTest, ACopyThatCannotBeWrittenCountsAsFailedWithItsReason) {
    const auto game = add_game("Cached", "2000");
    const auto cache = dir / "librarycache";
    std::filesystem::create_directories(cache / "2000");
    std::ofstream(cache / "2000/library_600x900.jpg", std::ios::binary) << test::jpeg_bytes(60, 90);
    std::filesystem::create_directories(data / "media/steam");
    std::ofstream(data / "media/steam/2000") << "a file where the game's folder goes";

    ArtProgress progress;
    ASSERT_TRUE(run_art_download(http(), data, library, {{game, 2000, ArtKind::Cover}}, progress, {cache, std::nullopt},
                                 [](auto) {}, endpoints, server_.url("/grid")));
    EXPECT_EQ(progress.failed.load(), 1u);
    EXPECT_EQ(progress.missing.load(), 0u);
    EXPECT_EQ(progress.saved.load(), 0u);
    EXPECT_EQ(count("SELECT count(*) FROM media_assets"), 0) << "recorded as none found";
    EXPECT_EQ(lines_with("Cover art for app 2000 failed: ").size(), 1u);
}

}  // namespace
}  // namespace velto::steam
