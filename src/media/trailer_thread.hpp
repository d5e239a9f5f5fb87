// The "velto-trailer" thread: finds a game's trailer, caches it, and plays it over and over as RGBA
// frames paced at 33.367 ms each, for as long as the shared generation still holds its value.
#pragma once

#include "media/video_decode.hpp"
#include "platform/long_threads.hpp"
#include "steam/trailers.hpp"

#include <QImage>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace velto::media {

/// The time each trailer frame is shown, whatever the file's own frame rate.
inline constexpr std::chrono::nanoseconds TRAILER_FRAME_TIME{33'367'000};

/// One frame on its way to the window; `image` is RGBA8888 of `width` × `height`.
struct TrailerFrame {
    std::uint64_t generation = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    QImage image;
};

/// Where a trailer thread hands its frames (the window's posting, in the running program). Called
/// on the trailer thread.
using TrailerSink = std::function<void(TrailerFrame&&)>;

/// What one trailer thread owns.
struct TrailerJob {
    std::filesystem::path data_dir;
    std::shared_ptr<std::atomic<std::uint64_t>> trailer_generation;
    std::uint64_t generation = 0;
    std::uint32_t app_id = 0;
};

/// The frame callback of one pass: drops everything once the generation moved on, waits for each
/// frame's moment (late frames go at once, none is skipped), and hands the frame to the sink.
class TrailerPacer {
public:
    using Clock = std::chrono::steady_clock;

    TrailerPacer(const TrailerJob& job, TrailerSink sink, Clock::time_point start)
        : counter_(job.trailer_generation), generation_(job.generation), sink_(std::move(sink)), deadline_(start) {}

    /// False once the generation changed. A frame with fewer than width × height × 4 bytes is
    /// dropped and counted, and decoding goes on.
    bool operator()(DecodedFrame&& frame);

    /// Frames refused because their bytes did not cover their size.
    std::uint64_t short_frames() const { return short_frames_; }

private:
    std::shared_ptr<std::atomic<std::uint64_t>> counter_;
    std::uint64_t generation_;
    TrailerSink sink_;
    Clock::time_point deadline_;
    std::uint64_t short_frames_ = 0;
};

/// True when VELTO_NO_TRAILERS is set, to any value: no trailer thread is started.
bool trailers_disabled();

/// The thread's body: builds a client, downloads or finds the cache file, then plays it pass after
/// pass until the generation changes, a pass yields no frames, or playing fails (logged). Once
/// `stop` is set, a download under way ends at once (its ".part" file is never moved into place).
void trailer_thread_main(TrailerJob job, TrailerSink sink, steam::TrailerEndpoints endpoints,
                         platform::StopSignal& stop);

/// Starts a "velto-trailer" long thread running trailer_thread_main with the process's endpoints;
/// closing Velto stops and joins it. Returns false without starting one when trailers are
/// disabled; the error's text when the thread cannot be started.
std::expected<bool, std::string> start_trailer_thread(TrailerJob job, TrailerSink sink);

}  // namespace velto::media
