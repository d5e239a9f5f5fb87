// The picture view with the software renderer: views of one decoded picture (games whose covers are
// one file) draw from one texture of it in the renderer's form, each view draws its own picture, and
// the texture goes with the last view that drew it; rounded corners cut the picture.
#include "media/image_decode.hpp"
#include "ui/image_view.hpp"

#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>
#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace velto::ui {
namespace {

constexpr int SIDE = 60;

media::RgbPixelBuffer solid(std::array<std::uint8_t, 3> rgb) {
    auto bytes = std::make_shared<media::PixelBytes>(std::size_t{SIDE} * SIDE * 3);
    for (std::size_t i = 0; i < bytes->size(); ++i) (*bytes)[i] = rgb[i % 3];
    return {SIDE, SIDE, std::move(bytes)};
}

TEST(ImageViewTest, ViewsOfOnePictureShareOneTextureThatGoesWithTheLastOfThem) {
    QQuickWindow window;
    window.resize(3 * SIDE, SIDE);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_EQ(window.rendererInterface()->graphicsApi(), QSGRendererInterface::Software);
    const media::RgbPixelBuffer red = solid({255, 0, 0});
    const media::RgbPixelBuffer blue = solid({0, 0, 255});
    std::array<std::unique_ptr<ImageView>, 3> views;
    for (int i = 0; i < 3; ++i) {
        views[i] = std::make_unique<ImageView>(window.contentItem());
        views[i]->setPosition(QPointF(i * SIDE, 0));
        views[i]->setSize(QSizeF(SIDE, SIDE));
    }
    const auto drawn = [&] {
        const QImage shot = window.grabWindow();
        std::array<QRgb, 3> colours{};
        for (int i = 0; i < 3; ++i) colours[i] = shot.pixel(i * SIDE + SIDE / 2, SIDE / 2) & 0xffffff;
        return colours;
    };
    using Colours = std::array<QRgb, 3>;
    const std::uint64_t made_before = ImageView::shared_textures_made();
    const auto made = [&] { return ImageView::shared_textures_made() - made_before; };

    // Each view gets a picture of its own over the decoded pixels, as each game's tile does.
    views[0]->set_image(red.to_image());
    views[1]->set_image(red.to_image());
    views[2]->set_image(blue.to_image());
    EXPECT_EQ(drawn(), (Colours{0xff0000, 0xff0000, 0x0000ff}));
    EXPECT_EQ(ImageView::shared_textures_in_use(), 2u);
    EXPECT_EQ(made(), 2u);

    // A scroll hands the tiles other games with the same covers: nothing is converted or uploaded.
    for (int turn = 0; turn < 4; ++turn) {
        views[0]->set_image((turn % 2 == 0 ? blue : red).to_image());
        views[2]->set_image((turn % 2 == 0 ? red : blue).to_image());
        EXPECT_EQ(drawn()[0], turn % 2 == 0 ? 0x0000ffu : 0xff0000u);
    }
    EXPECT_EQ(made(), 2u) << "a view shown another picture of the same pixels made a texture of its own";

    views[1]->set_image(blue.to_image());
    EXPECT_EQ(drawn(), (Colours{0xff0000, 0x0000ff, 0x0000ff}));
    EXPECT_EQ(ImageView::shared_textures_in_use(), 2u);

    views[0]->set_image(blue.to_image());
    EXPECT_EQ(drawn(), (Colours{0x0000ff, 0x0000ff, 0x0000ff}));
    EXPECT_EQ(ImageView::shared_textures_in_use(), 1u) << "red's texture is drawn no more once its last view let go";

    // Rounded views of one picture at one size share their rounded texture, apart from the plain one.
    for (const auto& view : views) view->set_corner_radius(3);
    EXPECT_EQ(drawn(), (Colours{0x0000ff, 0x0000ff, 0x0000ff}));
    EXPECT_EQ(ImageView::shared_textures_in_use(), 1u);
    EXPECT_EQ(made(), 3u);
    views[2]->setSize(QSizeF(SIDE - 10, SIDE));
    drawn();
    EXPECT_EQ(ImageView::shared_textures_in_use(), 2u) << "a view of another size has its own rounded texture";
    for (const auto& view : views) view->set_corner_radius(0);

    views[0]->set_image(QImage());
    views[1].reset();
    EXPECT_EQ(drawn()[2], 0x0000ffu);
    EXPECT_EQ(ImageView::shared_textures_in_use(), 1u);
    views[2].reset();
    drawn();
    EXPECT_EQ(ImageView::shared_textures_in_use(), 0u);
}

// A view with rounded corners cuts its picture to them: what lies under the view shows in each corner,
// blended along the arc, while the picture fills the rest up to every edge; a resize cuts the corners
// of the new size, a fit picture is cut only where it reaches a corner, and a radius of 0 cuts nothing.
TEST(ImageViewTest, RoundedCornersShowWhatLiesUnderThem) {
    QQuickWindow window;
    window.setColor(QColor(0, 255, 0));
    window.resize(400, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QImage picture(400, 600, QImage::Format_RGB888);
    picture.fill(QColor(255, 0, 0));
    ImageView view(window.contentItem());
    view.setPosition(QPointF(20, 30));
    view.setSize(QSizeF(160, 204));
    view.set_fill_mode(ImageView::Crop);
    view.set_image(picture);
    view.set_corner_radius(3);

    constexpr QRgb RED = 0xff0000, GREEN = 0x00ff00;
    const auto corners_cut = [&](QRect box) -> ::testing::AssertionResult {
        const QImage shot = window.grabWindow();
        for (const QPoint corner : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()}) {
            const int sx = corner.x() == box.left() ? 1 : -1, sy = corner.y() == box.top() ? 1 : -1;
            const auto at = [&](int dx, int dy) { return shot.pixel(corner.x() + sx * dx, corner.y() + sy * dy) & 0xffffff; };
            const QRgb along = at(1, 0);
            const bool blended = qRed(along) > 60 && qGreen(along) > 60;
            if (at(0, 0) != GREEN || !blended || at(3, 3) != RED || at(1, 1) != RED || at(box.width() / 2, 0) != RED)
                return ::testing::AssertionFailure()
                       << "corner " << corner.x() << "," << corner.y() << " (RGB as numbers): " << at(0, 0) << " " << along << " "
                       << at(1, 1) << " " << at(3, 3) << " " << at(box.width() / 2, 0);
        }
        return ::testing::AssertionSuccess();
    };
    EXPECT_TRUE(corners_cut(QRect(20, 30, 160, 204)));

    view.setSize(QSizeF(100, 100));
    EXPECT_TRUE(corners_cut(QRect(20, 30, 100, 100)));

    // Fit: the picture, narrower than the view, stands in its middle; its corners lie on no corner of
    // the view and keep their pixels.
    view.set_fill_mode(ImageView::Fit);
    const QImage fit = window.grabWindow();
    EXPECT_EQ(fit.pixel(20, 30) & 0xffffff, GREEN);
    EXPECT_EQ(fit.pixel(20 + 17, 30) & 0xffffff, RED) << "a picture 66.7 px wide from x 16.7";

    view.set_fill_mode(ImageView::Crop);
    view.set_corner_radius(0);
    EXPECT_EQ(window.grabWindow().pixel(20, 30) & 0xffffff, RED);
}

}  // namespace
}  // namespace velto::ui
