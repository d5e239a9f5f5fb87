// Music files decoded through FFmpeg into the mixer's format.
#pragma once

#include "sound/mixer.hpp"

#include <expected>
#include <filesystem>
#include <memory>
#include <string>

namespace velto::sound {

/// Opens `path` and decodes its best audio stream, resampled to SAMPLE_RATE stereo float. Fails
/// with FFmpeg's error text when the file cannot be opened or yields no sound at its start.
std::expected<std::unique_ptr<Source>, std::string> open_music_source(const std::filesystem::path& path);

}  // namespace velto::sound
