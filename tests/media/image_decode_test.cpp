// The picture decoders against files the tests write: the size limits at the byte, format detection
// by content then by name, the colour layouts that come out, and headers over the limits refused
// before a pixel buffer is made.
#include "media/image_decode.hpp"

#include "support/picture_bytes.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QImageReader>

#include <cstdint>
#include <fstream>
#include <string>

namespace velto::media {
namespace {

using testing::filled_picture;
using testing::picture_bytes;
using testing::TempDir;

void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::uint32_t crc32(const std::string& data) {
    std::uint32_t crc = 0xffffffff;
    for (unsigned char c : data) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

std::string be32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

/// A PNG that is only a signature and a header claiming the given size: decoding it would fail, so
/// a limit text proves the header was refused before any pixels were read or allocated.
std::string png_header_only(std::uint32_t width, std::uint32_t height, char colour_type) {
    const std::string body = "IHDR" + be32(width) + be32(height) + std::string{8, colour_type, 0, 0, 0};
    return std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + body + be32(crc32(body));
}

/// A real JPEG padded with bytes after its end marker up to `size`.
std::string padded_jpeg(std::size_t size) {
    std::string bytes = picture_bytes(filled_picture(60, 90, Qt::red), "JPEG");
    bytes.resize(size, '\0');
    return bytes;
}

class ImageDecodeTest : public ::testing::Test {
protected:
    TempDir dir;
};

TEST_F(ImageDecodeTest, FileSizeLimitsAreExactToTheByte) {
    struct Case {
        std::size_t size;
        bool cover;
        std::string error;  // empty: accepted
    };
    const Case cases[] = {
        {MAX_COVER_FILE_BYTES, true, ""},
        {MAX_COVER_FILE_BYTES + 1, true, "file is 16777217 bytes, over the limit"},
        {20'000'000, false, ""},
        {MAX_IMAGE_FILE_BYTES, false, ""},
        {MAX_IMAGE_FILE_BYTES + 1, false, "file is 33554433 bytes, over the limit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const auto path = dir / "cover.jpg";
        write_file(path, padded_jpeg(c.size));
        const auto decoded = c.cover ? decode_cover_file(path) : decode_image_file_rgb(path);
        if (c.error.empty()) {
            ASSERT_TRUE(decoded) << decoded.error();
            EXPECT_EQ(decoded->width, 60u);
            EXPECT_EQ(decoded->height, 90u);
        } else {
            ASSERT_FALSE(decoded);
            EXPECT_EQ(decoded.error(), c.error);
        }
    }
    write_file(dir / "big.jpg", padded_jpeg(20'000'000));
    EXPECT_EQ(decode_cover_file(dir / "big.jpg").error(), "file is 20000000 bytes, over the limit");
}

TEST_F(ImageDecodeTest, FormatComesFromContentThenFromName) {
    const std::string png = picture_bytes(filled_picture(4, 2, QColor(10, 20, 30)), "PNG");
    write_file(dir / "png_named.jpg", png);
    const auto as_rgb = decode_image_file_rgb(dir / "png_named.jpg");
    ASSERT_TRUE(as_rgb) << as_rgb.error();
    EXPECT_EQ(as_rgb->width, 4u);
    EXPECT_EQ((*as_rgb->pixels)[0], 10);
    EXPECT_EQ(decode_cover_file(dir / "png_named.jpg").error(), NOT_JPEG_TEXT);

    // No known signature: the name says PNG, so it is tried as PNG and fails as a damaged PNG.
    write_file(dir / "x.png", "not a picture at all");
    const auto unknown_png = load_image_file(dir / "x.png");
    ASSERT_FALSE(unknown_png);
    EXPECT_NE(unknown_png.error(), UNKNOWN_FORMAT_TEXT);
    write_file(dir / "x.dat", "not a picture at all");
    EXPECT_EQ(load_image_file(dir / "x.dat").error(), UNKNOWN_FORMAT_TEXT);
    write_file(dir / "anim.png", "GIF89a\x01\x00\x01\x00");
    EXPECT_EQ(load_image_file(dir / "anim.png").error(), UNSUPPORTED_FORMAT_TEXT);
    write_file(dir / "x.GIF", "no signature");
    EXPECT_EQ(load_image_file(dir / "x.GIF").error(), UNSUPPORTED_FORMAT_TEXT);

    const auto missing = decode_cover_file(dir / "missing.jpg");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), std::make_error_code(std::errc::no_such_file_or_directory).message());
}

TEST_F(ImageDecodeTest, ACoverIsDecodedDownToTheBoxItCovers) {
    write_file(dir / "cover.jpg", picture_bytes(filled_picture(400, 600, QColor(200, 40, 40), QImage::Format_RGB32), "JPEG", 90));
    struct Case {
        std::uint32_t box_width, box_height, width, height;
    };
    for (const Case& c : {Case{200, 300, 200, 300}, Case{100, 300, 200, 300}, Case{300, 100, 300, 450},
                          Case{800, 900, 400, 600}, Case{0, 0, 400, 600}, Case{225, 0, 400, 600}}) {
        SCOPED_TRACE(::testing::Message() << c.box_width << " x " << c.box_height);
        const auto decoded = decode_cover_file_within(dir / "cover.jpg", c.box_width, c.box_height);
        ASSERT_TRUE(decoded) << decoded.error();
        EXPECT_EQ(decoded->width, c.width);
        EXPECT_EQ(decoded->height, c.height);
        EXPECT_NEAR((*decoded->pixels)[0], 200, 8);
    }
    // The limits are the file's own: a box does not let a file over them through.
    write_file(dir / "wide.jpg", picture_bytes(filled_picture(4100, 8, QColor(1, 2, 3), QImage::Format_RGB32), "JPEG", 50));
    EXPECT_FALSE(decode_cover_file_within(dir / "wide.jpg", 100, 100));
}

TEST_F(ImageDecodeTest, ColourLayoutsComeOutPacked) {
    // A grey JPEG spreads grey over the three channels.
    const QImage grey_picture = filled_picture(7, 3, QColor(128, 128, 128), QImage::Format_Grayscale8);
    write_file(dir / "grey.jpg", picture_bytes(grey_picture, "JPEG", 100));
    const auto grey = decode_cover_file(dir / "grey.jpg");
    ASSERT_TRUE(grey) << grey.error();
    ASSERT_EQ(grey->pixels->size(), 7u * 3u * 3u);  // packed: no row padding for width 7
    for (std::size_t i = 0; i < grey->pixels->size(); i += 3) {
        EXPECT_EQ((*grey->pixels)[i], (*grey->pixels)[i + 1]);
        EXPECT_EQ((*grey->pixels)[i], (*grey->pixels)[i + 2]);
    }

    // A 16-bit PNG is scaled to 8 bits.
    QImage deep = filled_picture(3, 3, QColor(255, 0, 0), QImage::Format_RGBA64);
    write_file(dir / "deep.png", picture_bytes(deep, "PNG"));
    const auto loaded = load_image_file(dir / "deep.png");
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(loaded->depth(), 64);
    const auto scaled = decode_image_file_rgb(dir / "deep.png");
    ASSERT_TRUE(scaled);
    EXPECT_EQ((*scaled->pixels)[0], 255);
    EXPECT_EQ((*scaled->pixels)[1], 0);

    // Transparency: dropped by the RGB decode without blending, kept by the RGBA one.
    QImage clear(2, 1, QImage::Format_ARGB32);
    clear.setPixel(0, 0, qRgba(200, 100, 50, 0));
    clear.setPixel(1, 0, qRgba(1, 2, 3, 128));
    write_file(dir / "clear.png", picture_bytes(clear, "PNG"));
    const auto rgb = decode_image_file_rgb(dir / "clear.png");
    ASSERT_TRUE(rgb);
    EXPECT_EQ(*rgb->pixels, (PixelBytes{200, 100, 50, 1, 2, 3}));
    const auto rgba = decode_image_file_rgba(dir / "clear.png");
    ASSERT_TRUE(rgba);
    EXPECT_EQ(*rgba->pixels, (PixelBytes{200, 100, 50, 0, 1, 2, 3, 128}));
    write_file(dir / "opaque.jpg", picture_bytes(filled_picture(2, 2, Qt::white), "JPEG", 100));
    const auto opaque = decode_image_file_rgba(dir / "opaque.jpg");
    ASSERT_TRUE(opaque);
    EXPECT_EQ((*opaque->pixels)[3], 255);

    // The window image shares the packed bytes.
    const QImage shown = rgb->to_image();
    EXPECT_EQ(shown.constBits(), rgb->pixels->data());
    EXPECT_EQ(shown.pixel(1, 0), qRgb(1, 2, 3));
}

TEST_F(ImageDecodeTest, DamagedAndOversizedPicturesAreRefused) {
    std::string jpeg = picture_bytes(filled_picture(64, 64, Qt::blue), "JPEG");
    write_file(dir / "cut.jpg", jpeg.substr(0, 40));
    EXPECT_FALSE(decode_cover_file(dir / "cut.jpg"));
    EXPECT_FALSE(decode_image_file_rgb(dir / "cut.jpg"));

    write_file(dir / "wide.png", png_header_only(9000, 100, 2));
    EXPECT_EQ(load_image_file(dir / "wide.png").error(), DIMENSION_LIMIT_TEXT);
    write_file(dir / "tall.png", png_header_only(1, 8193, 0));
    EXPECT_EQ(load_image_file(dir / "tall.png").error(), DIMENSION_LIMIT_TEXT);
    {
        std::string header = png_header_only(8192, 8192, 6);
        std::string body = header.substr(12, 17);
        body[12] = 16;  // 16 bits a channel: 8192 × 8192 × 8 bytes, exactly the most decoded data
        write_file(dir / "deep.png", header.substr(0, 12) + body + be32(crc32(body)));
    }
    const auto at_limit = load_image_file(dir / "deep.png");  // passes the limits, then has no pixels
    ASSERT_FALSE(at_limit);
    EXPECT_NE(at_limit.error(), MEMORY_LIMIT_TEXT);
    EXPECT_NE(at_limit.error(), DIMENSION_LIMIT_TEXT);

    write_file(dir / "wide.jpg", picture_bytes(filled_picture(5000, 30, Qt::green), "JPEG"));
    EXPECT_TRUE(decode_image_file_rgb(dir / "wide.jpg"));
    EXPECT_EQ(decode_cover_file(dir / "wide.jpg").error(), DIMENSION_LIMIT_TEXT);
}

TEST_F(ImageDecodeTest, DecodingNeverWritesQtsProcessWideAllocationLimit) {
    // Set once before any decoder runs, high enough for the most decoded data the decoders allow.
    const int at_start = QImageReader::allocationLimit();
    EXPECT_GT(std::uint64_t(at_start) * 1024 * 1024, MAX_DECODED_BYTES);

    // Every reader of the process reads the value, so a decoder on a worker thread must never write it.
    QImageReader::setAllocationLimit(300);
    write_file(dir / "cover.jpg", picture_bytes(filled_picture(20, 30, Qt::red), "JPEG"));
    write_file(dir / "picture.png", picture_bytes(filled_picture(20, 30, Qt::blue, QImage::Format_ARGB32), "PNG"));
    EXPECT_TRUE(decode_cover_file(dir / "cover.jpg"));
    EXPECT_TRUE(decode_image_file_rgba(dir / "picture.png"));
    EXPECT_EQ(QImageReader::allocationLimit(), 300);
    QImageReader::setAllocationLimit(at_start);
}

}  // namespace
}  // namespace velto::media

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);  // the picture format plugins are found through it
    return RUN_ALL_TESTS();
}
