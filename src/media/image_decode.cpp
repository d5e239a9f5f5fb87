// Picture files to packed RGB or RGBA pixels. The order is fixed: the file's size, then its format
// (signature first, file name second), then the header's dimensions and decoded size, and only then
// the pixels.
#include "media/image_decode.hpp"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImageReader>
#include <QString>

#include <fmt/format.h>
#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <cctype>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>

namespace velto::media {

namespace {

// Other stands for formats that are recognised but not decoded here, which lets load_image_file
// tell an unsupported picture from an unknown file.
enum class Format { Png, Jpeg, Other };

QString qt_path(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// Qt's allocation limit is one value for the whole process, read by every picture reader on every
// thread. The limits here are checked before Qt allocates anything, so Qt's own only has to let
// through what they allow; it is set once while the program loads, before any thread exists, and
// never by a decoder.
[[maybe_unused]] const bool allocation_limit_set = [] {
    // Qt takes this limit in whole megabytes. The division rounds down, so the extra one keeps
    // Qt's limit above MAX_DECODED_BYTES.
    QImageReader::setAllocationLimit(static_cast<int>(MAX_DECODED_BYTES / (1024 * 1024)) + 1);
    return true;
}();

/// The size of the file, or the system's reason, or the over-the-limit text.
std::expected<std::uintmax_t, std::string> checked_size(const std::filesystem::path& path, std::uintmax_t limit) {
    std::error_code error;
    // The overload with an error code reports a missing or unreadable file through `error` instead
    // of throwing.
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return std::unexpected(error.message());
    if (size > limit) return std::unexpected(fmt::format("file is {} bytes, over the limit", size));
    return size;
}

/// The formats the image library recognises by their first bytes.
std::optional<Format> format_from_signature(std::string_view head) {
    constexpr std::string_view png{"\x89PNG\r\n\x1a\n", 8};
    constexpr std::string_view jpeg{"\xff\xd8\xff", 3};
    if (head.starts_with(png)) return Format::Png;
    if (head.starts_with(jpeg)) return Format::Jpeg;
    // The TIFF marks contain a zero byte, so their length is given explicitly; a plain literal
    // would end at that byte, and "MM" alone would then match.
    constexpr std::array<std::string_view, 6> others{"GIF87a", "GIF89a", "BM", std::string_view{"II*\0", 4},
                                                     std::string_view{"MM\0*", 4}, "qoif"};
    for (std::string_view other : others)
        if (head.starts_with(other)) return Format::Other;
    // Bytes 4 to 7 of a RIFF file hold its length, so only the bytes around them are compared. The
    // size test comes first because substr throws when its start lies past the end.
    if (head.size() >= 12 && head.starts_with("RIFF") && head.substr(8, 4) == "WEBP") return Format::Other;
    return std::nullopt;
}

// Used only when the signature says nothing. The extension is compared in lower case with its dot,
// so "A.JPG" counts as JPEG; ".ico" is recognised here alone, as format_from_signature has no test
// for it.
std::optional<Format> format_from_extension(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    // The character passes through unsigned char because tolower is undefined for negative values,
    // which a plain char above 127 can have.
    std::ranges::transform(ext, ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".png") return Format::Png;
    if (ext == ".jpg" || ext == ".jpeg") return Format::Jpeg;
    for (std::string_view other : {".gif", ".bmp", ".tif", ".tiff", ".webp", ".qoi", ".ico"})
        if (ext == other) return Format::Other;
    return std::nullopt;
}

// Reads a big-endian number, as PNG stores them: the bytes 0, 0, 1, 0 give 256. The caller makes
// sure that four bytes are there. Going through unsigned char keeps bytes above 127 from being
// sign-extended.
std::uint32_t be32(const char* bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}

/// Bytes a pixel in the file's own colour type: from the PNG header, or from the JPEG's component
/// count as the reader reports it.
std::optional<std::uint64_t> bytes_per_pixel(const QByteArray& head, QImageReader& reader, Format format) {
    if (format == Format::Jpeg) return reader.imageFormat() == QImage::Format_Grayscale8 ? 1 : 3;
    // 29 bytes reach the end of the IHDR fields: 8 of signature, 4 of length, 4 of type and 13 of
    // data. That puts the type at 12, width at 16, height at 20, bit depth at 24 and colour type
    // at 25.
    if (head.size() < 29 || head.mid(12, 4) != "IHDR") return std::nullopt;
    const int depth = static_cast<unsigned char>(head[24]);
    const int colour = static_cast<unsigned char>(head[25]);
    int channels = 0;
    // PNG's colour types are 0 grey, 2 RGB, 3 palette index, 4 grey with alpha and 6 RGBA; other
    // values do not exist, so the header is refused.
    switch (colour) {
        case 0: channels = 1; break;
        case 2: channels = 3; break;
        case 3: channels = 1; break;
        case 4: channels = 2; break;
        case 6: channels = 4; break;
        default: return std::nullopt;
    }
    // The division rounds down and the result is at least 1: 1-bit grey gives 1 / 8 = 0 and is
    // raised to 1, while RGBA with 16 bits gives 64 / 8 = 8.
    return std::max<std::uint64_t>(1, static_cast<std::uint64_t>(channels * depth) / 8);
}

/// Decodes from `device` with the dimension and memory limits checked on the header first.
std::expected<QImage, std::string> decode_limited(QIODevice& device, Format format, std::uint32_t max_side,
                                                  QSize cover = {}) {
    // Peeking leaves the device where it is, so the reader created next still starts at the first
    // byte.
    const QByteArray head = device.peek(29);
    QImageReader reader(&device, format == Format::Png ? "png" : "jpeg");
    // With content detection off, the format passed in is binding: a PNG handed over as JPEG fails
    // canRead and gets NOT_JPEG_TEXT instead of being decoded as PNG.
    reader.setDecideFormatFromContent(false);
    // No rotation from the picture's metadata is applied, so the width and height checked below
    // are those of the pixels that come out.
    reader.setAutoTransform(false);
    if (!reader.canRead()) return std::unexpected(format == Format::Jpeg ? std::string(NOT_JPEG_TEXT) : reader.errorString().toStdString());
    // The PNG header is read here, not by the library, which would read on past it to the pixel data.
    const bool png_header = format == Format::Png && head.size() >= 29 && head.mid(12, 4) == "IHDR";
    const QSize size = png_header ? QSize() : reader.size();
    if (!png_header && (!size.isValid() || size.isEmpty())) return std::unexpected(reader.errorString().toStdString());
    const std::uint64_t width = png_header ? be32(head.constData() + 16) : static_cast<std::uint64_t>(size.width());
    const std::uint64_t height = png_header ? be32(head.constData() + 20) : static_cast<std::uint64_t>(size.height());
    const std::optional<std::uint64_t> bpp = bytes_per_pixel(head, reader, format);
    if (!bpp) return std::unexpected(reader.errorString().toStdString());
    // Memory is checked before the sides, so a picture over both limits reports MEMORY_LIMIT_TEXT.
    // Both checks must stay ahead of read(), which allocates the pixels.
    if (width * height * *bpp > MAX_DECODED_BYTES) return std::unexpected(std::string(MEMORY_LIMIT_TEXT));
    if (width > max_side || height > max_side) return std::unexpected(std::string(DIMENSION_LIMIT_TEXT));
    // The default box is invalid and decode_cover_file passes 0 x 0; both skip the scaling. The
    // tests on width and height prevent a division by zero, since a PNG's sides come straight from
    // its header.
    if (cover.width() > 0 && cover.height() > 0 && width > 0 && height > 0) {
        // The smaller of the two shrinking factors that still let the picture cover the box.
        const double scale = std::max(cover.width() / static_cast<double>(width), cover.height() / static_cast<double>(height));
        // A factor of 1 or more would enlarge the picture, so it keeps its own size. For 800 x
        // 1200 and a 200 x 200 box the factors are 0.25 and about 0.17; the larger gives 200 x
        // 300, which fills the box on both sides.
        if (scale < 1.0) {
            // Rounding up keeps a fractional side from falling short of the box. The size has to
            // be set before read(), which then returns the picture already scaled.
            reader.setScaledSize(QSize(std::max(1, static_cast<int>(std::ceil(static_cast<double>(width) * scale))),
                                       std::max(1, static_cast<int>(std::ceil(static_cast<double>(height) * scale)))));
        }
    }
    QImage image = reader.read();
    if (image.isNull()) return std::unexpected(reader.errorString().toStdString());
    return image;
}

/// The rows of `image` converted to `target` and packed without padding into a shared buffer. The
/// JPEG reader's 32-bit colour pictures are converted straight into the packed buffer in one pass.
template <int Channels>
PixelBuffer<Channels> pack(QImage image, QImage::Format target) {
    // `target` must take exactly `Channels` bytes a pixel, because the row copy below takes width
    // x Channels bytes from each converted row.
    PixelBuffer<Channels> out;
    out.width = static_cast<std::uint32_t>(image.width());
    out.height = static_cast<std::uint32_t>(image.height());
    const std::size_t row_bytes = std::size_t{out.width} * Channels;
    auto pixels = std::make_shared<PixelBytes>(row_bytes * out.height);
    // A 32-bit picture would otherwise be converted into a second image first and then copied.
    // qRed, qGreen and qBlue pick the colours out of the pixel's value, so the byte order of the
    // machine does not matter.
    if (Channels == 3 && image.format() == QImage::Format_RGB32) {
        for (std::uint32_t y = 0; y < out.height; ++y) {
            const auto* from = reinterpret_cast<const QRgb*>(image.constScanLine(static_cast<int>(y)));
            std::uint8_t* to = pixels->data() + y * row_bytes;
            for (std::uint32_t x = 0; x < out.width; ++x, to += 3) {
                to[0] = static_cast<std::uint8_t>(qRed(from[x]));
                to[1] = static_cast<std::uint8_t>(qGreen(from[x]));
                to[2] = static_cast<std::uint8_t>(qBlue(from[x]));
            }
        }
    } else {
        if (image.format() != target) image.convertTo(target);
        // QImage pads its rows to a multiple of 4 bytes: an RGB row 5 pixels wide has 15 bytes of
        // colour in 16 bytes of storage. Copying row by row leaves that padding out, where one
        // copy of the whole block would skew the picture.
        for (std::uint32_t y = 0; y < out.height; ++y)
            std::memcpy(pixels->data() + y * row_bytes, image.constScanLine(static_cast<int>(y)), row_bytes);
    }
    out.pixels = std::move(pixels);
    return out;
}

/// What the header of a PNG or JPEG picture in `device` declares.
std::expected<ImageSize, std::string> header_size(QIODevice& device, Format format) {
    // For a PNG this peek is the only access and the device does not move; the JPEG reader below
    // may move it, so a caller that goes on to decode has to rewind.
    const QByteArray head = device.peek(29);
    if (format == Format::Png) {
        if (head.size() < 29 || head.mid(12, 4) != "IHDR") return std::unexpected(std::string("the PNG header is broken"));
        // The sides are returned as the header states them, zero included; limits are left to the
        // caller.
        return ImageSize{be32(head.constData() + 16), be32(head.constData() + 20)};
    }
    QImageReader reader(&device, "jpeg");
    reader.setDecideFormatFromContent(false);
    const QSize size = reader.size();
    if (!size.isValid()) return std::unexpected(reader.errorString().toStdString());
    return ImageSize{static_cast<std::uint32_t>(size.width()), static_cast<std::uint32_t>(size.height())};
}

// Narrows the sniffed type to the two formats that are decoded. A recognised GIF and unknown bytes
// both give no format, so both end in the same unsupported-format message.
std::optional<Format> png_or_jpeg(std::string_view bytes) {
    const auto type = sniff_image_type(bytes);
    if (type == ImageType::Png) return Format::Png;
    if (type == ImageType::Jpeg) return Format::Jpeg;
    return std::nullopt;
}

}  // namespace

// Small blocks come from the heap, blocks of PAGE_MAPPED_BYTES or more from their own memory
// mapping, which goes back to the system as soon as it is released. The block must be released
// with the same byte count, since that count alone tells the two kinds apart.
void* allocate_pixel_bytes(std::size_t bytes) {
    if (bytes < PAGE_MAPPED_BYTES) return ::operator new(bytes);
    void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap reports failure with MAP_FAILED, not with null. Throwing bad_alloc makes both kinds of
    // block fail in the same way.
    if (block == MAP_FAILED) throw std::bad_alloc();
    return block;
}

void release_pixel_bytes(void* block, std::size_t bytes) noexcept {
    if (block == nullptr) return;
    // This test has to mirror the one in allocate_pixel_bytes; a different threshold or byte count
    // would pass mapped memory to operator delete, or heap memory to munmap.
    if (bytes < PAGE_MAPPED_BYTES) ::operator delete(block);
    else ::munmap(block, bytes);
}

std::string_view image_type_name(ImageType type) {
    switch (type) {
        case ImageType::Png: return "Png";
        case ImageType::Jpeg: return "Jpeg";
        case ImageType::Gif: return "Gif";
        case ImageType::WebP: return "WebP";
        case ImageType::Bmp: return "Bmp";
        case ImageType::Tiff: return "Tiff";
        case ImageType::Ico: return "Ico";
        case ImageType::Avif: return "Avif";
        case ImageType::Qoi: return "Qoi";
    }
    // Reached only for a value that is none of the listed enumerators.
    return "Unknown";
}

// Looks at the leading bytes only and ignores file names. Input shorter than a signature simply
// does not match it, so empty input gives no type.
std::optional<ImageType> sniff_image_type(std::string_view bytes) {
    constexpr std::string_view png{"\x89PNG\r\n\x1a\n", 8};
    constexpr std::string_view jpeg{"\xff\xd8\xff", 3};
    if (bytes.starts_with(png)) return ImageType::Png;
    if (bytes.starts_with(jpeg)) return ImageType::Jpeg;
    if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) return ImageType::Gif;
    // The size test must come before substr, which throws if its start lies beyond the end of the
    // bytes.
    if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") return ImageType::WebP;
    if (bytes.starts_with("BM")) return ImageType::Bmp;
    if (bytes.starts_with(std::string_view("II*\0", 4)) || bytes.starts_with(std::string_view("MM\0*", 4)))
        return ImageType::Tiff;
    // The length is essential here: the literal begins with a zero byte, so without it the prefix
    // would be empty and match any input.
    if (bytes.starts_with(std::string_view("\0\0\1\0", 4))) return ImageType::Ico;
    // An AVIF file opens with a 4-byte box length, which varies and is skipped; the box type
    // "ftyp" and the brand "avif" follow it.
    if (bytes.size() >= 12 && bytes.substr(4, 8) == "ftypavif") return ImageType::Avif;
    if (bytes.starts_with("qoif")) return ImageType::Qoi;
    return std::nullopt;
}

std::expected<ImageSize, std::string> read_image_size(std::string_view bytes) {
    const auto format = png_or_jpeg(bytes);
    if (!format) return std::unexpected(std::string(UNSUPPORTED_FORMAT_TEXT));
    // fromRawData does not copy, so `bytes` has to stay alive while the buffer is in use; here
    // that is only until the function returns.
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return header_size(buffer, *format);
}

std::expected<QImage, std::string> decode_downloaded_image(std::string_view bytes) {
    const auto format = png_or_jpeg(bytes);
    if (!format) return std::unexpected(std::string(UNSUPPORTED_FORMAT_TEXT));
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    const auto size = header_size(buffer, *format);
    if (!size) return std::unexpected(size.error());
    // One side is widened to 64 bits before multiplying: 70,000 x 70,000 is 4.9 billion, more than
    // 32 bits can hold.
    const std::uint64_t pixels = std::uint64_t{size->width} * size->height;
    // The header alone decides, before any pixel is decoded. Both the sides and their product are
    // limited, since two sides that are each allowed can still make too many pixels together.
    if (size->width > MAX_DOWNLOADED_SIDE || size->height > MAX_DOWNLOADED_SIDE || pixels > MAX_DOWNLOADED_PIXELS)
        return std::unexpected(fmt::format("the picture is {} x {} pixels, over the limit of {} per side and {} "
                                           "megapixels",
                                           size->width, size->height, MAX_DOWNLOADED_SIDE,
                                           MAX_DOWNLOADED_PIXELS / 1'000'000));
    // Reading a JPEG's size may have moved the buffer, and decode_limited expects the picture to
    // start at the current position.
    buffer.seek(0);
    return decode_limited(buffer, *format, MAX_DOWNLOADED_SIDE);
}

// Wraps the packed pixels in a QImage without copying them. A shared pointer on the heap keeps
// them alive, and the cleanup function deletes it when the last QImage sharing the data lets go.
// The pixels are passed as const, so Qt copies them before a write and the shared buffer is not
// changed.
template <int Channels>
QImage PixelBuffer<Channels>::to_image() const {
    if (width == 0 || height == 0 || !pixels) return {};
    auto* keep = new std::shared_ptr<const PixelBytes>(pixels);
    return QImage(
        pixels->data(), static_cast<int>(width), static_cast<int>(height), static_cast<qsizetype>(width) * Channels,
        Channels == 3 ? QImage::Format_RGB888 : QImage::Format_RGBA8888,
        [](void* held) { delete static_cast<std::shared_ptr<const PixelBytes>*>(held); }, keep);
}

// to_image is defined in this source file, so the two channel counts in use are instantiated here
// for other files to link against.
template struct PixelBuffer<3>;
template struct PixelBuffer<4>;

std::expected<QImage, std::string> load_image_file(const std::filesystem::path& path) {
    if (auto size = checked_size(path, MAX_IMAGE_FILE_BYTES); !size) return std::unexpected(size.error());
    QFile file(qt_path(path));
    if (!file.open(QIODevice::ReadOnly)) return std::unexpected(file.errorString().toStdString());
    // 16 bytes are enough for the signature tests, the longest of which looks at the first 12.
    const QByteArray head = file.peek(16);
    std::optional<Format> format = format_from_signature(std::string_view(head.constData(), head.size()));
    // The signature wins over the name: JPEG data in a file called "a.png" is read as JPEG. The
    // name only decides when the first bytes are unknown, and the reader still has to accept the
    // content.
    if (!format) format = format_from_extension(path);
    if (!format) return std::unexpected(std::string(UNKNOWN_FORMAT_TEXT));
    if (*format == Format::Other) return std::unexpected(std::string(UNSUPPORTED_FORMAT_TEXT));
    return decode_limited(file, *format, MAX_IMAGE_SIDE);
}

// Takes the image by value, so the conversion in pack works on this function's own handle and a
// caller's copy keeps its format.
RgbPixelBuffer rgb_pixels(QImage image) { return pack<3>(std::move(image), QImage::Format_RGB888); }

std::expected<RgbPixelBuffer, std::string> decode_image_file_rgb(const std::filesystem::path& path) {
    auto image = load_image_file(path);
    if (!image) return std::unexpected(image.error());
    // Alpha is dropped, not blended: a straight-alpha source keeps the colours its pixels store.
    if (image->hasAlphaChannel()) image->convertTo(QImage::Format_RGBA8888);
    return pack<3>(std::move(*image), QImage::Format_RGB888);
}

std::expected<RgbaPixelBuffer, std::string> decode_image_file_rgba(const std::filesystem::path& path) {
    auto image = load_image_file(path);
    if (!image) return std::unexpected(image.error());
    // Pictures without an alpha channel come out fully opaque, with alpha 255, from the conversion
    // to RGBA.
    return pack<4>(std::move(*image), QImage::Format_RGBA8888);
}

std::expected<RgbPixelBuffer, std::string> decode_cover_file(const std::filesystem::path& path) {
    // A box of 0 x 0 turns the scaling off, so the cover is decoded at its full size.
    return decode_cover_file_within(path, 0, 0);
}

std::expected<RgbPixelBuffer, std::string> decode_cover_file_within(const std::filesystem::path& path,
                                                                    std::uint32_t width, std::uint32_t height) {
    auto size = checked_size(path, MAX_COVER_FILE_BYTES);
    if (!size) return std::unexpected(size.error());
    QFile file(qt_path(path));
    if (!file.open(QIODevice::ReadOnly)) return std::unexpected(file.errorString().toStdString());
    // One byte more than the size asks to see whether the file grew since the size was taken.
    const auto expected = static_cast<qint64>(*size);
    // Reading everything at once lets the size be compared before decoding starts. For a size of
    // 1000 the call asks for 1001 bytes: 1001 returned means the file grew and is reported as
    // "more", while 900 means it shrank and is reported as 900.
    QByteArray bytes = file.read(expected + 1);
    if (file.error() != QFileDevice::NoError) return std::unexpected(file.errorString().toStdString());
    if (bytes.size() != expected)
        return std::unexpected(fmt::format("the file changed while it was read ({} bytes, then {})", expected,
                                           bytes.size() > expected ? "more" : std::to_string(bytes.size())));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // Covers are decoded as JPEG whatever the file is called. The box is capped at MAX_COVER_SIDE
    // before the cast, so a huge request cannot turn into a negative int; a 0 in either direction
    // switches the scaling off.
    auto image = decode_limited(buffer, Format::Jpeg, MAX_COVER_SIDE,
                                QSize(static_cast<int>(std::min<std::uint32_t>(width, MAX_COVER_SIDE)),
                                      static_cast<int>(std::min<std::uint32_t>(height, MAX_COVER_SIDE))));
    if (!image) return std::unexpected(image.error());
    return pack<3>(std::move(*image), QImage::Format_RGB888);
}

}  // namespace velto::media
