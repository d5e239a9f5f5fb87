// Video files decoded through FFmpeg into tightly packed RGBA frames, one at a time, in order.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace velto::media {

/// Widest and tallest video frame decoded; larger videos are refused when they are opened.
inline constexpr std::uint32_t MAX_VIDEO_SIDE = 4096;

/// One decoded picture: RGBA bytes, alpha 255, rows top to bottom without padding.
struct DecodedFrame {
    std::vector<std::uint8_t> pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

/// Gets every frame in order; returning false stops the decoding.
using FrameCallback = std::function<bool(DecodedFrame&&)>;

/// What one decoding run did: the frames handed to the callback (a refused one included) and
/// the frames left out because their size was over the limit.
struct DecodeCount {
    std::uint64_t frames = 0;
    std::uint64_t dropped = 0;
};

/// Decodes the best video stream of `path`. Fails with "the video couldn't be opened: <why>" when
/// the file cannot be opened or its size is over MAX_VIDEO_SIDE, and with FFmpeg's text when
/// reading fails later; a damaged packet in the middle is skipped.
std::expected<DecodeCount, std::string> decode_video_frames(const std::filesystem::path& path,
                                                            const FrameCallback& on_frame);

/// decode_video_frames, after checking that `path` is a regular file ("<path> isn't there").
std::expected<DecodeCount, std::string> play_trailer_file(const std::filesystem::path& path,
                                                          const FrameCallback& on_frame);

/// Sends FFmpeg's own log lines to the target "velto::media::ffmpeg": errors as errors, the rest
/// at debug level. Process-wide; safe to call any number of times from any thread.
void route_ffmpeg_logs();

}  // namespace velto::media
