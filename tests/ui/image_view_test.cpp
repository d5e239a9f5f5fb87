// The picture view with the software renderer: views of one decoded picture (games whose covers are
// one file) draw from one copy of it in the renderer's form, each view draws its own picture, and the
// copy goes with the last view that drew it.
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

TEST(ImageViewTest, ViewsOfOnePictureShareOneDrawnCopyThatGoesWithTheLastOfThem) {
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

    // Each view gets a picture of its own over the decoded pixels, as each game's tile does.
    views[0]->set_image(red.to_image());
    views[1]->set_image(red.to_image());
    views[2]->set_image(blue.to_image());
    EXPECT_EQ(drawn(), (Colours{0xff0000, 0xff0000, 0x0000ff}));
    EXPECT_EQ(ImageView::shared_drawn_forms_held(), 2u);

    views[1]->set_image(blue.to_image());
    EXPECT_EQ(drawn(), (Colours{0xff0000, 0x0000ff, 0x0000ff}));
    EXPECT_EQ(ImageView::shared_drawn_forms_held(), 2u);

    views[0]->set_image(blue.to_image());
    EXPECT_EQ(drawn(), (Colours{0x0000ff, 0x0000ff, 0x0000ff}));
    EXPECT_EQ(ImageView::shared_drawn_forms_held(), 1u) << "red's copy stays after its last view let go";

    views[0]->set_image(QImage());
    views[1].reset();
    EXPECT_EQ(drawn()[2], 0x0000ffu);
    EXPECT_EQ(ImageView::shared_drawn_forms_held(), 1u);
    views[2].reset();
    EXPECT_EQ(ImageView::shared_drawn_forms_held(), 0u);
}

}  // namespace
}  // namespace velto::ui
