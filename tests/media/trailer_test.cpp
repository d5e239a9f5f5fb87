// The trailer path end to end against a loopback Steam: the store lookup, the cached download, the
// decoder's RGBA frames reaching the sink in order, and the faults that must show nothing.
#include "media/trailer_thread.hpp"
#include "logging/logging.hpp"
#include "net/download.hpp"
#include "support/http_test_server.hpp"
#include "support/temp_dir.hpp"
#include "video_files.hpp"

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <fstream>
#include <mutex>

namespace velto::media {
namespace {

using velto::testing::HttpTestRequest;
using velto::testing::HttpTestResponse;

constexpr std::uint32_t APP = 730;

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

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
        }, endpoints());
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
    trailer_thread_main(started, [&](TrailerFrame&& f) { frames.push_back(std::move(f)); }, endpoints());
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

TEST(TrailerSwitch, NoTrailersStartsNoThread) {
    velto::testing::EnvGuard off("VELTO_NO_TRAILERS", "1");
    auto counter = std::make_shared<std::atomic<std::uint64_t>>(0);
    const auto started = start_trailer_thread({"/nonexistent", counter, 0, APP}, nullptr);
    ASSERT_TRUE(started.has_value());
    EXPECT_FALSE(*started);
    EXPECT_EQ(counter.use_count(), 1);
}

class DownloadTest : public ::testing::Test {
protected:
    net::DownloadResult fetch(const std::string& path, bool cancelled = false) {
        std::atomic<bool> cancel{cancelled};
        return net::download_with_retry(*client_, server_.url(path), cancel,
                                        [this](std::chrono::milliseconds d) { waits_.push_back(d); });
    }
    std::size_t count(const std::string& path) const {
        std::size_t n = 0;
        for (const auto& r : server_.requests()) n += r.path() == path;
        return n;
    }
    velto::testing::HttpTestServer server_{[this](const HttpTestRequest& r) {
        std::lock_guard guard(mutex_);
        if (r.path() == "/flaky") return ++flaky_ <= 3 ? HttpTestResponse::text(503, "") : HttpTestResponse::text(200, "body");
        return HttpTestResponse::text(404, "");
    }};
    std::unique_ptr<net::HttpGet> client_ = *net::build_http_client();
    std::vector<std::chrono::milliseconds> waits_;
    std::mutex mutex_;
    int flaky_ = 0;
};

TEST_F(DownloadTest, StatusesRetriesAndLimits) {
    server_.route("/gone", HttpTestResponse::text(410, ""));
    server_.route("/refused", HttpTestResponse::text(401, ""));
    server_.route("/busy", HttpTestResponse::text(503, ""));
    server_.route("/slow", {.status = 429, .headers = {{"Retry-After", "300"}}});
    server_.route("/exact", HttpTestResponse::text(200, std::string(net::DOWNLOAD_BODY_LIMIT, 'x')));
    server_.route("/big", HttpTestResponse::text(200, std::string(net::DOWNLOAD_BODY_LIMIT + 1, 'x')));

    EXPECT_EQ(fetch("/gone"), net::DownloadResult(std::nullopt));
    EXPECT_EQ(fetch("/refused"), std::unexpected(std::string("status 401")));
    EXPECT_TRUE(waits_.empty());

    EXPECT_EQ(fetch("/flaky"), net::DownloadResult(std::optional<std::string>("body")));
    ASSERT_EQ(waits_.size(), 3U);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_GE(waits_[i].count(), 500 << i);
        EXPECT_LT(waits_[i].count(), (500 << i) + 250);
    }
    waits_.clear();
    EXPECT_EQ(fetch("/busy"), std::unexpected(std::string("gave up after 4 tries: status 503")));
    EXPECT_EQ(count("/busy"), 4U);
    EXPECT_EQ(waits_.size(), 4U);
    waits_.clear();
    EXPECT_EQ(fetch("/slow"), std::unexpected(std::string("gave up after 4 tries: status 429")));
    EXPECT_EQ(waits_.front(), std::chrono::seconds(120));

    EXPECT_EQ(fetch("/refused", true), std::unexpected(std::string("cancelled")));
    EXPECT_EQ(count("/refused"), 1U);
    EXPECT_EQ(fetch("/exact").value()->size(), net::DOWNLOAD_BODY_LIMIT);
    EXPECT_EQ(fetch("/big"), std::unexpected(std::string("file is too large")));
}

TEST(WriteFileAtomic, CreatesFoldersAndCleansUpAFailedMove) {
    velto::testing::TempDir dir;
    const auto target = dir / "a/b/cover.jpg";
    ASSERT_TRUE(net::write_file_atomic(target, "new").has_value());
    EXPECT_EQ(read_file(target), "new");
    EXPECT_FALSE(std::filesystem::exists(dir / "a/b/cover.part"));

    // A folder in the way (not empty) makes the move fail; the part file goes.
    std::filesystem::create_directories(dir / "blocked/keep");
    EXPECT_FALSE(net::write_file_atomic(dir / "blocked", "x").has_value());
    EXPECT_FALSE(std::filesystem::exists(dir / "blocked.part"));
}

}  // namespace
}  // namespace velto::media
