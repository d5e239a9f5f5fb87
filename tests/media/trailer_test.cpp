// The trailer path end to end against a loopback Steam: the store lookup, the cached download, the
// decoder's RGBA frames reaching the sink in order, and the faults that must show nothing.
#include "media/trailer_thread.hpp"
#include "logging/logging.hpp"
#include "support/http_test_server.hpp"
#include "support/temp_dir.hpp"
#include "video_files.hpp"

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace velto::media {
namespace {

using velto::testing::HttpTestRequest;
using velto::testing::read_file;
using velto::testing::HttpTestResponse;

constexpr std::uint32_t APP = 730;

std::string store_answer(const std::string& filename) {
    return R"({"response":{"store_items":[{"trailers":{"highlights":[{"microtrailer":[{"type":"video/webm","filename":"a.webm"}]},)"
           R"({"microtrailer":[{"type":"video/mp4","filename":")" + filename + R"("}]}]}}]}})";
}

class TrailerTest : public ::testing::Test {
protected:
    TrailerTest() {
        EXPECT_EQ(media::testing::encode_video(video_, 32, 16, 8), "");
        for (auto& log : {"velto::ui::trailers", "velto::media::ffmpeg"}) {
            logging::target(log).set_level(spdlog::level::debug);
            logging::target(log).sinks().push_back(lines_);
        }
        server_.route("/IStoreBrowseService/GetItems/v1/",
                      {.status = 200, .headers = {{"Content-Type", "application/json"}}, .body = store_answer("730/micro.mp4")});
    }
    ~TrailerTest() override {
        for (auto& log : {"velto::ui::trailers", "velto::media::ffmpeg"}) std::erase(logging::target(log).sinks(), lines_);
    }

    steam::TrailerEndpoints endpoints() const { return {server_.url(), server_.url("/videos")}; }
    TrailerJob job() const { return {dir_.path(), counter_, counter_->load(), APP}; }

    // Runs the thread's body here; the sink stops it after `passes` full passes of 8 frames.
    std::vector<TrailerFrame> play(int passes) {
        std::vector<TrailerFrame> frames;
        trailer_thread_main(job(), [&](TrailerFrame&& frame) {
            frames.push_back(std::move(frame));
            if (frames.size() == static_cast<std::size_t>(passes) * 8) counter_->fetch_add(1);
        }, endpoints(), stop_);
        return frames;
    }
    std::string all_lines() const {
        std::string out;
        for (auto& line : lines_->last_formatted()) out += line;
        return out;
    }

    velto::testing::TempDir dir_;
    std::filesystem::path video_ = dir_ / "source.mp4";
    std::shared_ptr<std::atomic<std::uint64_t>> counter_ = std::make_shared<std::atomic<std::uint64_t>>(5);
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> lines_ = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(50);
    platform::StopSignal stop_;
    velto::testing::HttpTestServer server_;
};

TEST(TrailerRequest, DocumentIsCompactSortedAndEncoded) {
    EXPECT_EQ(steam::trailer_request_document(730),
              R"({"context":{"country_code":"US","language":"english"},"data_request":{"include_trailers":true},"ids":[{"appid":730}]})");
    const auto address = steam::trailer_list_address({"https://api.example", "https://v.example"}, 730);
    EXPECT_TRUE(address.starts_with("https://api.example/IStoreBrowseService/GetItems/v1/?input_json=%7B%22context%22%3A%7B"));
    EXPECT_EQ(address.substr(address.find('=')).find_first_of("{}\":,[] "), std::string::npos);
}

TEST(TrailerChoice, PicksTheFirstUsableMp4) {
    const std::string base = "https://v.example";
    struct Case { const char* item; std::optional<std::string> want; };
    const Case cases[] = {
        {R"({"trailers":{"highlights":[{"microtrailer":[{"type":"video/webm","filename":"w"}]},{"microtrailer":[{"type":"video/mp4","filename":"second"}]}]}})",
         base + "/store_trailers/second"},
        // The first mp4 file without a name spoils its entry, even with a later named one.
        {R"({"trailers":{"highlights":[{"microtrailer":[{"type":"video/mp4"},{"type":"video/mp4","filename":"late"}]}],"other_trailers":[{"microtrailer":[{"type":"video/mp4","filename":"other"}]}]}})",
         base + "/store_trailers/other"},
        {R"({"trailers":{"other_trailers":[{"microtrailer":["x",{"type":"video/mp4","filename":"a/b?c"}]}]}})",
         base + "/store_trailers/a/b?c"},
        {R"({"trailers":{"highlights":[{"microtrailer":[{"type":"video/webm","filename":"w"}]}]}})", std::nullopt},
        {R"({"trailers":[]})", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(steam::collect_trailer_entries(steam::Json::parse(c.item), base), c.want) << c.item;
}

TEST_F(TrailerTest, DownloadsOnceThenPlaysFramesInOrderWithTheirGeneration) {
    server_.route("/videos/store_trailers/730/micro.mp4", HttpTestResponse::text(200, read_file(video_)));
    const auto frames = play(2);

    ASSERT_EQ(frames.size(), 16U);
    const auto cached = steam::trailer_cache_path(dir_.path(), APP);
    EXPECT_EQ(read_file(cached), read_file(video_));
    EXPECT_FALSE(std::filesystem::exists(cached.parent_path() / "microtrailer.part"));
    int previous = -1;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const auto& f = frames[i];
        EXPECT_EQ(f.generation, 5U);
        ASSERT_EQ(f.image.size(), QSize(32, 16));
        const QColor pixel = f.image.pixelColor(16, 8);
        EXPECT_EQ(pixel.alpha(), 255);
        // Brightness grows within a pass and starts over with the second.
        if (i % 8 == 0) previous = -1;
        EXPECT_GT(pixel.red(), previous) << "frame " << i;
        previous = pixel.red();
    }

    // A later start plays from the cache with no request at all.
    const auto requests = server_.requests().size();
    EXPECT_EQ(requests, 2U);
    counter_->store(5);
    EXPECT_EQ(play(1).size(), 8U);
    EXPECT_EQ(server_.requests().size(), requests);
}

TEST_F(TrailerTest, MovedOnSelectionStoresTheFileButShowsNothing) {
    server_.route("/videos/store_trailers/730/micro.mp4", HttpTestResponse::text(200, read_file(video_)));
    const auto started = job();
    counter_->fetch_add(1);
    std::vector<TrailerFrame> frames;
    trailer_thread_main(started, [&](TrailerFrame&& f) { frames.push_back(std::move(f)); }, endpoints(), stop_);
    EXPECT_TRUE(frames.empty());
    EXPECT_TRUE(std::filesystem::is_regular_file(steam::trailer_cache_path(dir_.path(), APP)));
}

TEST_F(TrailerTest, DamagedFileIsLoggedAndShowsNothing) {
    auto bytes = read_file(video_);
    bytes.resize(bytes.size() / 3);  // the index at the end is gone
    server_.route("/videos/store_trailers/730/micro.mp4", HttpTestResponse::text(200, bytes));
    const auto frames = play(1);
    EXPECT_TRUE(frames.empty());
    const auto text = all_lines();
    EXPECT_NE(text.find("trailer for 730 couldn't play: the video couldn't be opened"), std::string::npos) << text;
    // FFmpeg's own complaint arrives through Velto's logging under its target.
    EXPECT_NE(text.find("velto::media::ffmpeg"), std::string::npos) << text;
    // A damaged cache file stays; it is not fetched again.
    EXPECT_TRUE(std::filesystem::exists(steam::trailer_cache_path(dir_.path(), APP)));
}

TEST_F(TrailerTest, MissingTrailerWritesNothingAndLogsNothing) {
    // The video server has no such file (the test server's 404).
    EXPECT_TRUE(play(1).empty());
    EXPECT_FALSE(std::filesystem::exists(dir_ / "media"));
    EXPECT_EQ(all_lines(), "");
}

TEST_F(TrailerTest, ShortOrOversizedFramesAreDroppedAndCounted) {
    std::vector<TrailerFrame> shown;
    TrailerPacer pacer(job(), [&](TrailerFrame&& f) { shown.push_back(std::move(f)); }, TrailerPacer::Clock::now());
    EXPECT_TRUE(pacer(DecodedFrame{std::vector<std::uint8_t>(4 * 4 * 4 - 1), 4, 4}));
    // 65536 × 65536 × 4 wraps to 0 in 32 bits; the size is counted in 64.
    EXPECT_TRUE(pacer(DecodedFrame{{}, 65536, 65536}));
    EXPECT_TRUE(pacer(DecodedFrame{std::vector<std::uint8_t>(4 * 4 * 4, 7), 4, 4}));
    EXPECT_EQ(pacer.short_frames(), 2U);
    ASSERT_EQ(shown.size(), 1U);
    EXPECT_EQ(shown[0].image.pixelColor(3, 3), QColor(7, 7, 7, 7));

    counter_->fetch_add(1);
    EXPECT_FALSE(pacer(DecodedFrame{std::vector<std::uint8_t>(64, 7), 4, 4}));
    EXPECT_EQ(shown.size(), 1U);
}

// Closing Velto while a trailer downloads from a server that takes its time: the request ends at
// once and no file is stored, neither then nor when the server answers later.
TEST_F(TrailerTest, AStopEndsADownloadUnderWayAndStoresNothing) {
    std::mutex lock;
    std::condition_variable changed;
    bool asked = false;
    bool released = false;
    const std::string video = read_file(video_);
    velto::testing::HttpTestServer slow([&](const HttpTestRequest&) {
        std::unique_lock guard(lock);
        asked = true;
        changed.notify_all();
        // Far longer than a stop takes; a stop that did not end the request gets the video.
        changed.wait_for(guard, std::chrono::seconds(20), [&] { return released; });
        return HttpTestResponse::text(200, video);
    });
    server_.route("/IStoreBrowseService/GetItems/v1/",
                  {.status = 200, .headers = {}, .body = store_answer("730/micro.mp4")});
    const steam::TrailerEndpoints endpoints{server_.url(), slow.url("/videos")};
    std::thread thread([&] { trailer_thread_main(job(), nullptr, endpoints, stop_); });
    {
        std::unique_lock guard(lock);
        changed.wait(guard, [&] { return asked; });
    }
    // What closing Velto does: a new generation and the stop signal.
    counter_->fetch_add(1);
    stop_.request();
    thread.join();
    {
        std::lock_guard guard(lock);
        released = true;
    }
    changed.notify_all();
    const auto cached = steam::trailer_cache_path(dir_.path(), APP);
    EXPECT_FALSE(std::filesystem::exists(cached));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.path()))
        EXPECT_FALSE(entry.path().extension() == ".part") << entry.path();
}

TEST(TrailerSwitch, NoTrailersStartsNoThread) {
    velto::testing::EnvGuard off("VELTO_NO_TRAILERS", "1");
    auto counter = std::make_shared<std::atomic<std::uint64_t>>(0);
    const auto started = start_trailer_thread({"/nonexistent", counter, 0, APP}, nullptr);
    ASSERT_TRUE(started.has_value());
    EXPECT_FALSE(*started);
    EXPECT_EQ(counter.use_count(), 1);
}

}  // namespace
}  // namespace velto::media
