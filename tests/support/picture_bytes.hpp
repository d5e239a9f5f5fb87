// Pictures made on the spot for the tests: a picture of one colour, and a picture encoded into the
// bytes a file or a server's answer would hold.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

#include <string>

namespace velto::testing {

/// A picture of `width` x `height` pixels in one colour.
inline QImage filled_picture(int width, int height, QColor colour, QImage::Format format = QImage::Format_RGB32) {
    QImage image(width, height, format);
    image.fill(colour);
    return image;
}

/// `image` encoded as `format` ("PNG", "JPG", …) at `quality`; a picture Qt cannot encode fails the test.
inline std::string picture_bytes(const QImage& image, const char* format, int quality = 90) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format, quality)) ADD_FAILURE() << "could not encode a " << format;
    return bytes.toStdString();
}

/// A picture of one colour, encoded as `format`.
inline std::string filled_picture_bytes(int width, int height, QColor colour, const char* format) {
    return picture_bytes(filled_picture(width, height, colour), format);
}

}  // namespace velto::testing
