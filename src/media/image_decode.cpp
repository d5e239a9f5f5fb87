// Picture files to RGB or RGBA pixels, with the size check before anything is read.
#include "media/image_decode.hpp"

#include <QImageReader>
#include <QString>

#include <fmt/format.h>

#include <system_error>

namespace velto::media {

namespace {

std::expected<QImage, std::string> decode(const std::filesystem::path& path, QImage::Format format) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return std::unexpected(error.message());
    if (size > MAX_IMAGE_FILE_BYTES) return std::unexpected(fmt::format("file is {} bytes, over the limit", size));

    QImageReader reader(QString::fromStdString(path.string()));
    reader.setDecideFormatFromContent(true);
    QImage image = reader.read();
    if (image.isNull()) return std::unexpected(reader.errorString().toStdString());
    if (image.format() != format) image.convertTo(format);
    return image;
}

}  // namespace

std::expected<QImage, std::string> decode_image_file_rgb(const std::filesystem::path& path) {
    return decode(path, QImage::Format_RGB888);
}

std::expected<QImage, std::string> decode_image_file_rgba(const std::filesystem::path& path) {
    return decode(path, QImage::Format_RGBA8888);
}

}  // namespace velto::media
