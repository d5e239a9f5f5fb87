// The trailer thread and its pacing.
#include "media/trailer_thread.hpp"

#include "logging/logging.hpp"
#include "net/http_client.hpp"

#include <cstdlib>
#include <cstring>
#include <thread>

namespace velto::media {

namespace {

// Takes one trailer from download or cache to timed frames in the sink. start_trailer_thread puts
// trailer_thread_main on a long thread; that body gets a file path, then plays the file in a loop,
// with a new TrailerPacer as the decoder's callback on each pass. Two signals end the work: the
// shared generation counter, read before each pass and at each frame, and the StopSignal, which
// the HTTP client and the download watch.
spdlog::logger& log() { return logging::target("velto::ui::trailers"); }

}  // namespace

bool TrailerPacer::operator()(DecodedFrame&& frame) {
    // False makes the decoder end its run. The check comes before the wait, so a frame already
    // waiting is still delivered, tagged with its own generation.
    if (counter_->load() != generation_) return false;
    // Counted from the previous deadline, not from now, so lateness doesn't add up: with deadlines
    // at 33.367, 66.734 and 100.101 ms, a second frame ready at 80 ms goes at once and the third
    // still waits for 100.101 ms.
    deadline_ += TRAILER_FRAME_TIME;
    if (deadline_ > Clock::now()) std::this_thread::sleep_until(deadline_);

    const std::uint64_t needed = std::uint64_t{frame.width} * frame.height * 4;
    if (frame.width == 0 || frame.height == 0 || frame.width > MAX_VIDEO_SIDE || frame.height > MAX_VIDEO_SIDE ||
        frame.pixels.size() < needed) {
        ++short_frames_;
        return true;
    }
    QImage image(static_cast<int>(frame.width), static_cast<int>(frame.height), QImage::Format_RGBA8888);
    if (image.isNull()) {
        ++short_frames_;
        return true;
    }
    const std::size_t row = std::size_t{frame.width} * 4;
    for (std::uint32_t y = 0; y < frame.height; ++y) {
        std::memcpy(image.scanLine(static_cast<int>(y)), frame.pixels.data() + y * row, row);
    }
    if (sink_) sink_(TrailerFrame{generation_, frame.width, frame.height, std::move(image)});
    return true;
}

bool trailers_disabled() { return std::getenv("VELTO_NO_TRAILERS") != nullptr; }

void trailer_thread_main(TrailerJob job, TrailerSink sink, steam::TrailerEndpoints endpoints,
                         platform::StopSignal& stop) {
    auto http = net::build_http_client(&stop.flag());
    if (!http) {
        log().debug("no trailer for {}: {}", job.app_id, http.error());
        return;
    }
    const steam::Sleeper sleep = [&stop](std::chrono::milliseconds duration) { stop.sleep_for(duration); };
    auto path = steam::download_trailer(job.data_dir, **http, endpoints, job.app_id, stop.flag(), sleep);
    if (!path) {
        log().debug("no trailer for {}: {}", job.app_id, path.error());
        return;
    }
    if (!*path) return;

    while (job.trailer_generation->load() == job.generation) {
        // A new pacer restarts the deadlines at the current time, so time spent between passes
        // doesn't make the next one rush.
        TrailerPacer pacer(job, sink, TrailerPacer::Clock::now());
        // Passed by reference because the callback type would otherwise store a copy, and
        // short_frames() below would read 0.
        auto played = play_trailer_file(**path, std::ref(pacer));
        if (pacer.short_frames() > 0) {
            log().debug("trailer for {}: {} frames were left out", job.app_id, pacer.short_frames());
        }
        if (!played) {
            log().warn("trailer for {} couldn't play: {}", job.app_id, played.error());
            return;
        }
        if (played->dropped > 0) log().debug("trailer for {}: {} frames were left out", job.app_id, played->dropped);
        // A file without frames is not opened again and again.
        if (played->frames == 0) return;
    }
}

std::expected<bool, std::string> start_trailer_thread(TrailerJob job, TrailerSink sink) {
    if (trailers_disabled()) return false;
    auto stop = std::make_shared<platform::StopSignal>();
    // Taken before `job` is moved into the thread's closure below.
    auto generation = job.trailer_generation;
    auto started = platform::long_threads().start(
        "velto-trailer",
        [job = std::move(job), sink = std::move(sink), stop]() mutable {
            trailer_thread_main(std::move(job), std::move(sink), steam::TrailerEndpoints::process(), *stop);
        },
        // A new generation ends the playing at the next frame; the signal ends a download. The
        // generation is held weakly, so a finished thread's entry keeps no counter alive.
        [stop, generation = std::weak_ptr(generation)] {
            if (auto current = generation.lock()) current->fetch_add(1);
            stop->request();
        });
    if (!started) return std::unexpected(std::move(started.error()));
    return true;
}

}  // namespace velto::media
