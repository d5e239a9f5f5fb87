// Sound files made by the tests: WAV written by hand, other formats encoded through FFmpeg.
#pragma once

#include <filesystem>
#include <string>

namespace velto::sound::testing {

/// A mono 16-bit WAV file of a 440 Hz tone.
void write_wav(const std::filesystem::path& path, double seconds, int rate = 44100);

/// A mono 440 Hz tone encoded with FFmpeg's encoder `encoder` ("flac", "libvorbis") into the
/// container that the file name's extension names. Returns FFmpeg's error text, empty on success.
std::string encode_tone(const std::filesystem::path& path, const char* encoder, double seconds);

}  // namespace velto::sound::testing
