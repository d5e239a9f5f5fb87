// Short video files encoded through FFmpeg, for the video tests and the decoding benchmark.
#pragma once

#include <filesystem>
#include <string>

namespace velto::media::testing {

/// An MPEG-4 video of `frames` frames of `width` × `height` at 30 frames a second into the
/// container that the file name's extension names. Frame i is a flat grey whose brightness grows
/// with i (luma 16 + 200 × i / frames), so decoded frames show their order. Returns FFmpeg's error
/// text, empty on success.
std::string encode_video(const std::filesystem::path& path, int width, int height, int frames);

}  // namespace velto::media::testing
