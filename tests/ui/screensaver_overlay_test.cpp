// The screensaver overlay on a real window (its picture cover-fitted and dimmed, the clock held to
// the bottom-right corner, pointer input stopped) and the Play trailer frame layer on its own.
#include "component_host.hpp"
#include "window_fixture.hpp"

#include <QAccessible>
#include <QTest>

namespace velto::ui::testing {
namespace {

/// Three vertical bands, red, green and blue, each `band` wide and `height` tall.
QImage bands(int band, int height) {
    QImage picture(band * 3, height, QImage::Format_RGB32);
    for (int x = 0; x < picture.width(); ++x) {
        const QRgb colour = x < band ? qRgb(255, 0, 0) : x < 2 * band ? qRgb(0, 255, 0) : qRgb(0, 0, 255);
        for (int y = 0; y < height; ++y) picture.setPixel(x, y, colour);
    }
    return picture;
}

class ScreensaverOverlayTest : public WindowTest {
protected:
    void show_overlay(QSize size) {
        window->quick_window().resize(size);
        state().set_clock_text(QStringLiteral("9:05 PM"));
        state().set_screensaver_on(true);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window->quick_window()));
    }
    QRectF box(const char* name) {
        QQuickItem* found = item(name);
        return found ? found->mapRectToScene(QRectF(0, 0, found->width(), found->height())) : QRectF();
    }
};

TEST_F(ScreensaverOverlayTest, PictureCoversTheWindowDimmedAndCentred) {
    show_overlay({1280, 720});
    // A 3:1 picture in a 16:9 window fills the height and loses equal strips left and right:
    // scale 7.2, drawn 2160 wide from x = -440, so the red band ends at x = 280 and green at 1000.
    state().set_screensaver_image(bands(100, 100));
    QImage picture = window->grab();
    const auto near = [](QColor got, QColor want) {
        return std::abs(got.red() - want.red()) <= 3 && std::abs(got.green() - want.green()) <= 3 &&
               std::abs(got.blue() - want.blue()) <= 3;
    };
    EXPECT_TRUE(near(picture.pixelColor(270, 100), QColor(217, 0, 0))) << "85 % of red over black";
    EXPECT_TRUE(near(picture.pixelColor(290, 100), QColor(0, 217, 0)));
    EXPECT_TRUE(near(picture.pixelColor(990, 100), QColor(0, 217, 0)));
    EXPECT_TRUE(near(picture.pixelColor(1010, 100), QColor(0, 0, 217)));

    // A tall picture fills the width instead, cut at the top and bottom: each band is 1280 / 3 wide.
    state().set_screensaver_image(bands(10, 100));
    picture = window->grab();
    EXPECT_TRUE(near(picture.pixelColor(400, 5), QColor(217, 0, 0)));
    EXPECT_TRUE(near(picture.pixelColor(460, 715), QColor(0, 217, 0)));
    EXPECT_TRUE(near(picture.pixelColor(1270, 360), QColor(0, 0, 217)));

    // No picture: black, with the clock still there.
    state().set_screensaver_image(QImage());
    picture = window->grab();
    EXPECT_EQ(picture.pixelColor(10, 10), QColor(Qt::black));
    EXPECT_TRUE(item("screensaverClock")->isVisible());
}

TEST_F(ScreensaverOverlayTest, ClockKeepsItsRightAndBottomEdgesWhateverTheTextAndSize) {
    show_overlay({1280, 720});
    const QRectF clock = box("screensaverClock");
    EXPECT_DOUBLE_EQ(clock.right(), 1280 - 48);
    EXPECT_DOUBLE_EQ(clock.bottom(), 720 - 40);
    EXPECT_EQ(item("screensaverClock")->property("font").value<QFont>().pixelSize(), 40);

    state().set_clock_text(QStringLiteral("12:45 AM and longer"));
    const QRectF longer = box("screensaverClock");
    EXPECT_GT(longer.width(), clock.width());
    EXPECT_DOUBLE_EQ(longer.right(), 1280 - 48) << "a longer text grows to the left";

    window->quick_window().resize(900, 600);
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("screensaverOverlay")->width() == 900; }));
    EXPECT_EQ(box("screensaverOverlay"), QRectF(0, 0, 900, 600));
    EXPECT_DOUBLE_EQ(box("screensaverClock").right(), 900 - 48);
    EXPECT_DOUBLE_EQ(box("screensaverClock").bottom(), 600 - 40);
}

TEST_F(ScreensaverOverlayTest, PointerDoesNothingAndReadersFindItsNodes) {
    main_window_on_command(*window, [](WindowCommand command) { calls().push_back(std::to_string(int(command))); });
    show_overlay({1280, 720});
    const QPoint at = centre_of("settingsButton");
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
        QTest::mouseClick(&window->quick_window(), button, {}, at);
    QTest::mouseDClick(&window->quick_window(), Qt::LeftButton, {}, at);
    QTest::mouseMove(&window->quick_window(), at + QPoint(5, 5));
    EXPECT_TRUE(calls().empty()) << "nothing beneath the screensaver reacted";
    EXPECT_TRUE(state().screensaver_on()) << "only an input action ends it";

    // What an assistive reader finds: the overlay and the clock as text, the picture as an image.
    struct Node {
        const char* name;
        QAccessible::Role role;
        QString label;
    };
    const Node nodes[] = {
        {"screensaverOverlay", QAccessible::StaticText, QStringLiteral("Screensaver. Press any button.")},
        {"screensaverClock", QAccessible::StaticText, QStringLiteral("9:05 PM")},
        {"screensaverPicture", QAccessible::Graphic, QString()},
    };
    for (const auto& node : nodes) {
        SCOPED_TRACE(node.name);
        QAccessibleInterface* found = QAccessible::queryAccessibleInterface(item(node.name));
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->role(), node.role);
        EXPECT_EQ(found->text(QAccessible::Name), node.label);
    }

    state().set_screensaver_on(false);
    EXPECT_EQ(find_in(window->quick_window().contentItem(), QStringLiteral("screensaverOverlay")), nullptr);
    QTest::mouseClick(&window->quick_window(), Qt::LeftButton, {}, at);
    EXPECT_EQ(calls(), std::vector<std::string>{"4"}) << "the same click reaches the button once it is gone";
}

TEST(PlayTrailerFrame, DimsAndCoverFitsTheFrame) {
    MainWindowState props(nullptr);
    ComponentHost host({640, 360}, &props);
    ASSERT_TRUE(host.active);
    host.window.setColor(Qt::black);
    QQuickItem* layer = host.make(QStringLiteral("import QtQuick\nimport Velto\nPlayTrailerFrame { width: 640; height: 360 }"));
    ASSERT_NE(layer, nullptr);
    // A 1:1 frame in a 16:9 layer fills the width and is cut at the top and bottom.
    QImage frame(100, 100, QImage::Format_RGBA8888);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) frame.setPixelColor(x, y, y < 50 ? QColor(255, 255, 255) : QColor(0, 0, 255));
    props.set_trailer_frame(frame);
    const QImage picture = host.window.grabWindow();
    const QColor top = picture.pixelColor(320, 10);
    const QColor bottom = picture.pixelColor(320, 350);
    EXPECT_NEAR(top.red(), 140, 3) << "55 % of white over black";
    EXPECT_NEAR(bottom.blue(), 140, 3);
    EXPECT_NEAR(bottom.red(), 0, 3);
    // The frame's middle row is the layer's middle row.
    EXPECT_NEAR(picture.pixelColor(320, 170).red(), 140, 3);
    EXPECT_NEAR(picture.pixelColor(320, 190).red(), 0, 3);
}

}  // namespace
}  // namespace velto::ui::testing
