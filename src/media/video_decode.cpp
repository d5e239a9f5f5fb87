// Decoding with libavformat and libavcodec; libswscale converts each picture straight into the
// frame's RGBA bytes, so there is one pass over each frame.
#include "media/video_decode.hpp"

#include "logging/logging.hpp"
#include "media/av_error.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <fmt/format.h>

#include <cstdarg>
#include <mutex>
#include <system_error>

namespace velto::media {

namespace {

// Turns a video file into RGBA frames, handed one by one to a callback on the calling thread.
// decode_video_frames installs the log routing, then uses one Decoder per call: open finds the
// video stream and prepares its codec, and run alternates between taking frames out of the codec
// and feeding it packets, passing each frame through convert. Errors travel back as text, and only
// those from opening get the prefix added here.
std::string open_error(std::string_view why) { return fmt::format("the video couldn't be opened: {}", why); }

bool size_allowed(int width, int height) {
    // The signs are tested before the casts, so only sides from 1 to 4096 pass: 4096 × 2160 is
    // allowed, 4097 × 100 and 0 × 100 are not.
    return width > 0 && height > 0 && static_cast<std::uint32_t>(width) <= MAX_VIDEO_SIDE &&
           static_cast<std::uint32_t>(height) <= MAX_VIDEO_SIDE;
}

// FFmpeg calls this from any thread, sometimes with a line in several pieces: each thread keeps
// its pieces until the line ends.
void ffmpeg_log(void* context, int level, const char* format, va_list arguments) {
    // FFmpeg's level numbers grow with verbosity, so this drops what is chattier than debug.
    if (level > AV_LOG_DEBUG) return;
    thread_local std::string pending;
    // Carried from call to call: FFmpeg clears it after a piece without a line end, so the
    // continuation gets no second prefix.
    thread_local int print_prefix = 1;
    char line[1024];
    va_list copy;
    // Formatting uses up an argument list, so it works on a copy and leaves the caller's list
    // intact.
    va_copy(copy, arguments);
    av_log_format_line2(context, level, format, copy, line, sizeof line, &print_prefix);
    va_end(copy);
    pending += line;
    if (pending.empty() || pending.back() != '\n') return;
    pending.pop_back();
    auto& log = logging::target("velto::media::ffmpeg");
    // The level of the piece that ends the line decides for the whole line.
    if (level <= AV_LOG_ERROR) {
        log.error("{}", pending);
    } else {
        log.debug("{}", pending);
    }
    pending.clear();
}

// Owns its FFmpeg objects through raw pointers, so it must not be copied: both copies would free
// them. Call open once and run only after it succeeded. The destructor also suits a half-finished
// open, since these free functions accept pointers that are still null.
struct Decoder {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* scaler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;

    ~Decoder() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        sws_freeContext(scaler);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    std::expected<void, std::string> open(const std::filesystem::path& path) {
        int rc = avformat_open_input(&format, path.c_str(), nullptr, nullptr);
        if (rc < 0) return std::unexpected(open_error(av_error_text(rc)));
        rc = avformat_find_stream_info(format, nullptr);
        if (rc < 0) return std::unexpected(open_error(av_error_text(rc)));
        const AVCodec* decoder = nullptr;
        stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
        if (stream < 0) return std::unexpected(open_error(av_error_text(stream)));
        const AVCodecParameters* parameters = format->streams[stream]->codecpar;
        // Checked on the declared size, before any codec context or frame is allocated.
        if (!size_allowed(parameters->width, parameters->height)) {
            return std::unexpected(open_error(fmt::format("its size {} × {} is over the limit", parameters->width,
                                                          parameters->height)));
        }
        codec = avcodec_alloc_context3(decoder);
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        if (!codec || !packet || !frame) return std::unexpected(open_error("out of memory"));
        // The stream's parameters must be in the context before the codec is opened, as many
        // decoders need the size and extra data from there.
        rc = avcodec_parameters_to_context(codec, parameters);
        if (rc >= 0) rc = avcodec_open2(codec, decoder, nullptr);
        if (rc < 0) return std::unexpected(open_error(av_error_text(rc)));
        return {};
    }

    // The frame in `frame` as RGBA; nothing when its size is not allowed.
    std::optional<DecodedFrame> convert() {
        // Checked again for each frame, because a stream can change its picture size after the
        // header that open looked at.
        if (!size_allowed(frame->width, frame->height)) return std::nullopt;
        // Reuses the scaler while size and pixel format stay the same and replaces it when they
        // change. Source and target sizes are equal, so only the pixel format is converted.
        scaler = sws_getCachedContext(scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                      frame->width, frame->height, AV_PIX_FMT_RGBA, SWS_POINT, nullptr, nullptr,
                                      nullptr);
        if (!scaler) return std::nullopt;
        DecodedFrame out;
        out.width = static_cast<std::uint32_t>(frame->width);
        out.height = static_cast<std::uint32_t>(frame->height);
        // Widened to 64 bits before multiplying. A 1920 × 1080 frame takes 8,294,400 bytes, with a
        // stride of 7,680 and no padding between rows.
        out.pixels.resize(std::uint64_t{out.width} * out.height * 4);
        std::uint8_t* planes[4] = {out.pixels.data(), nullptr, nullptr, nullptr};
        const int strides[4] = {frame->width * 4, 0, 0, 0};
        const int rows = sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
        if (rows != frame->height) return std::nullopt;
        return out;
    }

    std::expected<DecodeCount, std::string> run(const FrameCallback& on_frame) {
        DecodeCount count;
        bool draining = false;
        while (true) {
            // Frames are taken out before more data goes in: one packet may yield no frame or
            // several, and EAGAIN means the codec wants input.
            int rc = avcodec_receive_frame(codec, frame);
            if (rc == 0) {
                auto decoded = convert();
                // The pixels were already converted into their own buffer, so the codec's frame
                // can be released whether or not that worked.
                av_frame_unref(frame);
                if (!decoded) {
                    ++count.dropped;
                    continue;
                }
                // Counted before the callback runs, so a frame it refuses is included.
                ++count.frames;
                if (!on_frame(std::move(*decoded))) return count;
                continue;
            }
            if (rc == AVERROR_EOF || (rc == AVERROR(EAGAIN) && draining)) return count;
            if (rc != AVERROR(EAGAIN)) return std::unexpected(av_error_text(rc));
            rc = av_read_frame(format, packet);
            if (rc == AVERROR_EOF) {
                draining = true;
                // A null packet tells the codec that the input has ended; the loop then collects
                // the frames it still holds back until it reports the end.
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            if (rc < 0) return std::unexpected(av_error_text(rc));
            // Packets of other streams, such as sound, count as sent and are just released.
            // Sending happens only after the codec asked for input, so its queue has room.
            const int sent = packet->stream_index == stream ? avcodec_send_packet(codec, packet) : 0;
            av_packet_unref(packet);
            // A damaged packet in the middle is skipped; the decoder picks up at the next one.
            if (sent < 0 && sent != AVERROR_INVALIDDATA) return std::unexpected(av_error_text(sent));
        }
    }
};

}  // namespace

std::expected<DecodeCount, std::string> decode_video_frames(const std::filesystem::path& path,
                                                            const FrameCallback& on_frame) {
    route_ffmpeg_logs();
    Decoder decoder;
    if (auto opened = decoder.open(path); !opened) return std::unexpected(std::move(opened.error()));
    return decoder.run(on_frame);
}

std::expected<DecodeCount, std::string> play_trailer_file(const std::filesystem::path& path,
                                                          const FrameCallback& on_frame) {
    std::error_code error;
    // The overload with an error code doesn't throw; a path that can't be examined gives the same
    // text as a missing one.
    if (!std::filesystem::is_regular_file(path, error)) return std::unexpected(fmt::format("{} isn't there", path.string()));
    return decode_video_frames(path, on_frame);
}

void route_ffmpeg_logs() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(ffmpeg_log); });
}

}  // namespace velto::media
