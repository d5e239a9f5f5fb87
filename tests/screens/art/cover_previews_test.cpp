// Cover previews from a loopback server through the real HTTP client: the scale-and-cut cases, the
// candidates that give no preview, and the bounds on what an answer's addresses may cost.
#include "screens/art/cover_previews.hpp"

#include "support/http_test_server.hpp"
#include "support/picture_bytes.hpp"
#include "support/temp_dir.hpp"

#include <QImage>
#include <gtest/gtest.h>

namespace velto::screens {
namespace {

using velto::testing::HttpTestResponse;
using velto::testing::HttpTestServer;
using velto::testing::filled_picture_bytes;
using velto::testing::picture_bytes;

// A picture in three bands of red, green and blue, across (columns) or down (rows).
QImage bands(int width, int height, bool across) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int band = across ? x * 3 / width : y * 3 / height;
            image.setPixel(x, y, band == 0 ? qRgb(255, 0, 0) : band == 1 ? qRgb(0, 255, 0) : qRgb(0, 0, 255));
        }
    return image;
}

QRgb pixel(const media::RgbPixelBuffer& preview, int x, int y) {
    const std::uint8_t* p = preview.pixels->data() + (static_cast<std::size_t>(y) * preview.width + x) * 3;
    return qRgb(p[0], p[1], p[2]);
}

class CoverPreviewTest : public ::testing::Test {
protected:
    CoverPreviewTest() {
        for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            env.push_back(std::make_unique<velto::testing::EnvGuard>(name, nullptr));
        http = std::move(net::build_http_client().value());
    }
    std::optional<media::RgbPixelBuffer> preview_of(const std::string& body) {
        server.route("/p", HttpTestResponse::text(200, body));
        return fetch_cover_preview(*http, server.url("/p"));
    }

    std::vector<std::unique_ptr<velto::testing::EnvGuard>> env;
    HttpTestServer server;
    std::unique_ptr<net::HttpGet> http;
};

TEST(CoverPreviewCut, ScaledToFillAndCutInTheMiddle) {
    EXPECT_EQ(preview_cut(600, 900), (PreviewCut{200, 300, 0, 0}));
    EXPECT_EQ(preview_cut(920, 430), (PreviewCut{642, 300, 221, 0}));
    EXPECT_EQ(preview_cut(100, 1000), (PreviewCut{200, 2000, 0, 850}));
    EXPECT_EQ(preview_cut(1, 1), (PreviewCut{300, 300, 50, 0}));
}

TEST(CoverPreviewAddress, OnlyHttpsOrThisMachine) {
    EXPECT_TRUE(answer_address_allowed("https://cdn2.steamgriddb.com/thumb/a.png"));
    EXPECT_TRUE(answer_address_allowed("http://127.0.0.1:8080/thumb/a.png?x=1"));
    EXPECT_FALSE(answer_address_allowed("http://cdn2.steamgriddb.com/thumb/a.png"));
    EXPECT_FALSE(answer_address_allowed("file:///etc/passwd"));
    EXPECT_FALSE(answer_address_allowed("https://user@host/a.png"));
    EXPECT_FALSE(answer_address_allowed("a.png"));
}

TEST_F(CoverPreviewTest, PicturesOfEveryShapeFillTheirPreview) {
    // Portrait at 2:3: nothing cut.
    auto tall = preview_of(picture_bytes(bands(600, 900, false), "PNG"));
    ASSERT_TRUE(tall);
    EXPECT_EQ(tall->width, 200u);
    EXPECT_EQ(tall->height, 300u);
    EXPECT_EQ(tall->pixels->size(), 200u * 300u * 3u);
    EXPECT_EQ(pixel(*tall, 100, 5), qRgb(255, 0, 0));
    EXPECT_EQ(pixel(*tall, 100, 294), qRgb(0, 0, 255));
    // A banner: the middle columns only, so the green band fills it edge to edge.
    auto wide = preview_of(picture_bytes(bands(920, 430, true), "PNG"));
    ASSERT_TRUE(wide);
    for (int x : {0, 199}) EXPECT_EQ(pixel(*wide, x, 150), qRgb(0, 255, 0)) << x;
    // A slim strip: rows 850 to 1149 of 2000, inside the green band.
    auto slim = preview_of(picture_bytes(bands(100, 1000, false), "PNG"));
    ASSERT_TRUE(slim);
    for (int y : {0, 299}) EXPECT_EQ(pixel(*slim, 100, y), qRgb(0, 255, 0)) << y;
    // Transparency is dropped.
    QImage clear(40, 60, QImage::Format_ARGB32);
    clear.fill(qRgba(0, 0, 255, 0));
    auto glass = preview_of(picture_bytes(clear, "PNG"));
    ASSERT_TRUE(glass);
    EXPECT_EQ(glass->pixels->size(), 200u * 300u * 3u);
}

TEST_F(CoverPreviewTest, WhatCannotBeHadGivesNoPreviewAndTheOthersStay) {
    server.route("/ok.png", HttpTestResponse::text(200, picture_bytes(bands(60, 90, false), "PNG")));
    server.route("/gone.png", HttpTestResponse::text(404, ""));
    server.route("/text.png", HttpTestResponse::text(200, "not a picture"));
    server.route("/gif.png", HttpTestResponse::text(200, "GIF89a\x01\x00\x01\x00"));
    // Over the body cap, and a header that declares more than the preview decodes.
    server.route("/huge.png", HttpTestResponse::text(200, std::string(PREVIEW_BODY_LIMIT + 1, 'x')));
    server.route("/wide.png", HttpTestResponse::text(200, filled_picture_bytes(PREVIEW_MAX_SIDE + 1, 8, Qt::white, "PNG")));
    std::vector<steam::SteamGridDbImage> candidates;
    for (const char* name : {"/ok.png", "/gone.png", "/text.png", "/gif.png", "/huge.png", "/wide.png", "/ok.png"})
        candidates.push_back({server.url("/full.jpg"), server.url(name)});
    candidates.push_back({"", "http://192.0.2.1/ok.png"});
    const auto previews = fetch_cover_previews(candidates, *http);
    ASSERT_EQ(previews.size(), candidates.size());
    const bool expected[] = {true, false, false, false, false, false, true, false};
    for (std::size_t i = 0; i < previews.size(); ++i) EXPECT_EQ(previews[i].has_value(), expected[i]) << i;
    // Only thumbnails were fetched, one after another; the refused address was never asked for.
    for (const auto& request : server.requests()) EXPECT_NE(request.path(), "/full.jpg");
    EXPECT_EQ(server.requests().size(), 7u);
    EXPECT_TRUE(fetch_cover_previews({}, *http).empty());
}

}  // namespace
}  // namespace velto::screens
