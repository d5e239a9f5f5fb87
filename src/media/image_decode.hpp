// Decoding picture files from the data folder into pixels the window can show. Runs on any thread
// but the UI thread.
#pragma once

#include <QImage>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace velto::media {

/// The largest picture file that is decoded at all.
inline constexpr std::uintmax_t MAX_IMAGE_FILE_BYTES = 33'554'432;

/// The picture in `path` as 8-bit RGB (alpha dropped, grey spread to all channels), or why not.
/// The format comes from the file's content.
std::expected<QImage, std::string> decode_image_file_rgb(const std::filesystem::path& path);

/// The same as straight 8-bit RGBA; pictures without alpha get alpha 255.
std::expected<QImage, std::string> decode_image_file_rgba(const std::filesystem::path& path);

}  // namespace velto::media
