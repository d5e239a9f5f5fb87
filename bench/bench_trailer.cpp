// Trailer decoding: a 3-second 640 × 360 MPEG-4 trailer decoded to RGBA frames by the trailer
// decoder, against FFmpeg decoding the same file to its own pictures and nothing more (the floor).
#include "media/video_decode.hpp"
#include "support/temp_dir.hpp"
#include "video_files.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Encodes the clip on the first call and returns the same path afterwards. Both benchmarks call it
// before their timing loop, so encoding is never timed. The 90 frames passed here are the count
// both of them check for.
const std::filesystem::path& trailer_file() {
    static const auto* dir = new velto::testing::TempDir;
    static const std::filesystem::path path = [] {
        auto p = dir->path() / "trailer.mp4";
        velto::media::testing::encode_video(p, 640, 360, 90);
        return p;
    }();
    return path;
}

// FFmpeg's own decode of every frame; the frames are counted, not converted.
long bare_decode(const std::filesystem::path& path) {
    AVFormatContext* format = nullptr;
    // A failed open frees the context itself, so returning here leaks nothing; the -1 then fails
    // the caller's check for 90 frames.
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return -1;
    avformat_find_stream_info(format, nullptr);
    const AVCodec* decoder = nullptr;
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    AVCodecContext* codec = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(codec, format->streams[stream]->codecpar);
    avcodec_open2(codec, decoder, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    long frames = 0;
    while (av_read_frame(format, packet) >= 0) {
        // One packet may yield no frame or several, so the decoder is emptied after each packet;
        // otherwise a later send could be refused because its output is full.
        if (packet->stream_index == stream && avcodec_send_packet(codec, packet) >= 0) {
            while (avcodec_receive_frame(codec, frame) == 0) ++frames;
        }
        // Packets of other streams are released too, as each av_read_frame hands over a new
        // reference.
        av_packet_unref(packet);
    }
    // A null packet tells the decoder that the input has ended, and it then gives out the frames
    // it still held back. Without this the count could fall short of 90.
    avcodec_send_packet(codec, nullptr);
    while (avcodec_receive_frame(codec, frame) == 0) ++frames;
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return frames;
}

void BM_Floor_BareDecode(benchmark::State& state) {
    const auto& path = trailer_file();
    long frames = 0;
    for (auto _ : state) frames = bare_decode(path);
    if (frames != 90) state.SkipWithError("the floor decoded the wrong number of frames");
    state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(BM_Floor_BareDecode)->Unit(benchmark::kMillisecond);

void BM_TrailerDecodeToRgba(benchmark::State& state) {
    const auto& path = trailer_file();
    std::uint64_t frames = 0;
    for (auto _ : state) {
        auto count = velto::media::decode_video_frames(path, [](velto::media::DecodedFrame&& frame) {
            benchmark::DoNotOptimize(frame.pixels.data());
            return true;
        });
        // A failed decode counts as 0 frames and so fails the check below, which sees only the
        // last iteration.
        frames = count ? count->frames : 0;
    }
    if (frames != 90) state.SkipWithError("the trailer decoder gave the wrong number of frames");
    state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(BM_TrailerDecodeToRgba)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
