// Decoding picture files from the data folder into pixels the window can show. The size limits are
// checked before a file is read and the picture's dimensions before any pixel buffer exists, so a
// hostile or broken file costs at most one header read. Runs on any thread but the UI thread; no
// routine keeps state or logs, the callers decide what to show.
#pragma once

#include <QImage>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

namespace velto::media {

/// The largest picture file `load_image_file` reads at all.
inline constexpr std::uintmax_t MAX_IMAGE_FILE_BYTES = 33'554'432;
/// The largest cover thumbnail `decode_cover_file` reads.
inline constexpr std::uintmax_t MAX_COVER_FILE_BYTES = 16'777'216;
/// Widest and tallest picture `load_image_file` decodes.
inline constexpr std::uint32_t MAX_IMAGE_SIDE = 8192;
/// Widest and tallest cover thumbnail.
inline constexpr std::uint32_t MAX_COVER_SIDE = 4096;
/// The most decoded pixel data, counted in the file's own colour type before any conversion.
inline constexpr std::uint64_t MAX_DECODED_BYTES = 536'870'912;

/// Texts of the decoder's own failures.
inline constexpr const char* UNKNOWN_FORMAT_TEXT = "the image format could not be determined";
inline constexpr const char* UNSUPPORTED_FORMAT_TEXT = "the image format is not supported";
inline constexpr const char* DIMENSION_LIMIT_TEXT = "the image dimensions are over the limit";
inline constexpr const char* MEMORY_LIMIT_TEXT = "the decoded image would be over the memory limit";
inline constexpr const char* NOT_JPEG_TEXT = "the file is not a JPEG image";

/// Maps blocks of at least `PAGE_MAPPED_BYTES` straight from the system and unmaps them on release;
/// smaller ones come from the heap. Decoded pictures live for a while and go in any order (the grid's
/// cover cache evicts the least recently seen); from the heap they would leave holes behind that keep
/// the process's resident memory high long after the pictures are gone.
void* allocate_pixel_bytes(std::size_t bytes);
void release_pixel_bytes(void* block, std::size_t bytes) noexcept;
inline constexpr std::size_t PAGE_MAPPED_BYTES = 65'536;

template <class T>
struct PixelAllocator {
    using value_type = T;
    PixelAllocator() noexcept = default;
    template <class U>
    PixelAllocator(const PixelAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(allocate_pixel_bytes(n * sizeof(T))); }
    void deallocate(T* block, std::size_t n) noexcept { release_pixel_bytes(block, n * sizeof(T)); }
    template <class U>
    bool operator==(const PixelAllocator<U>&) const noexcept { return true; }
};

using PixelBytes = std::vector<std::uint8_t, PixelAllocator<std::uint8_t>>;

/// Tightly packed pixels (`channels` bytes each, rows top to bottom without padding) in a shared
/// buffer; `to_image` wraps them for the window without copying.
template <int Channels>
struct PixelBuffer {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::shared_ptr<const PixelBytes> pixels = std::make_shared<const PixelBytes>();

    /// A window image over the same bytes; the buffer lives as long as the image does.
    QImage to_image() const;
};

/// Red, green, blue.
using RgbPixelBuffer = PixelBuffer<3>;
/// Red, green, blue, straight alpha.
using RgbaPixelBuffer = PixelBuffer<4>;

/// The picture in `path`, PNG or JPEG, found from its content and else from its file name, in the
/// file's own colour type (as close as the image library keeps it).
std::expected<QImage, std::string> load_image_file(const std::filesystem::path& path);

/// The picture as 8-bit RGB: grey spread to all channels, 16-bit channels scaled, alpha dropped.
std::expected<RgbPixelBuffer, std::string> decode_image_file_rgb(const std::filesystem::path& path);

/// The picture as 8-bit straight RGBA; pictures without alpha get alpha 255.
std::expected<RgbaPixelBuffer, std::string> decode_image_file_rgba(const std::filesystem::path& path);

/// A grid cover thumbnail: always decoded as JPEG, read in one piece, at most 16 MiB and 4096 × 4096.
std::expected<RgbPixelBuffer, std::string> decode_cover_file(const std::filesystem::path& path);
/// As `decode_cover_file`, but a cover larger than `width` × `height` is decoded smaller, as small as
/// it can be while it still covers that box (its sides keep their ratio); a smaller one, or a box
/// with a side of 0, keeps its own size. The limits apply to the file's own size.
std::expected<RgbPixelBuffer, std::string> decode_cover_file_within(const std::filesystem::path& path,
                                                                    std::uint32_t width, std::uint32_t height);

/// The pixels of a picture in memory as packed 8-bit RGB (alpha dropped, grey spread to all channels).
RgbPixelBuffer rgb_pixels(QImage image);

/// A picture type told from the first bytes of its data.
enum class ImageType { Png, Jpeg, Gif, WebP, Bmp, Tiff, Ico, Avif, Qoi };

/// The type's name as error texts print it: "Png", "Jpeg", "Gif", "WebP" and so on.
std::string_view image_type_name(ImageType type);

/// The type whose signature `bytes` starts with, or none.
std::optional<ImageType> sniff_image_type(std::string_view bytes);

struct ImageSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

/// The width and height a PNG or JPEG picture declares in its header; no pixel is decoded.
std::expected<ImageSize, std::string> read_image_size(std::string_view bytes);

/// Widest and tallest downloaded picture, and the most pixels one may have.
inline constexpr std::uint32_t MAX_DOWNLOADED_SIDE = 16'384;
inline constexpr std::uint64_t MAX_DOWNLOADED_PIXELS = 100'000'000;

/// A downloaded PNG or JPEG picture in memory, decoded only when the size its header declares is
/// at most MAX_DOWNLOADED_SIDE per side and MAX_DOWNLOADED_PIXELS in all.
std::expected<QImage, std::string> decode_downloaded_image(std::string_view bytes);

}  // namespace velto::media
