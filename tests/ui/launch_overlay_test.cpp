// The launch overlay on a real window: its layers, their boxes at two window sizes, the optional
// pictures following their flags, and the pointer stopped at the overlay.
#include "window_fixture.hpp"

#include "support/picture_dir.hpp"

#include <QTest>

#include <filesystem>

namespace velto::ui::testing {
namespace {

// Each test drives the overlay through the window's state and then looks at the real window: item
// boxes in scene coordinates, pixels of a grabbed picture, or the commands that clicks produce. A
// test starts with show_overlay, which sets size, text and flag before the window is shown and
// returns once it is exposed. Later state changes act on that same open window.
class LaunchOverlayTest : public WindowTest {
protected:
    void show_overlay(QSize size, const QString& text = QStringLiteral("Starting Harbor Lights…")) {
        window->quick_window().resize(size);
        state().set_launch_text(text);
        state().set_launch_overlay_on(true);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window->quick_window()));
    }

    // Gives the item's rectangle in scene coordinates, so boxes compare directly with the window
    // size whatever the item's parents are. A missing item gives an empty rectangle, which fails
    // the comparisons here.
    QRectF box(const char* name) {
        QQuickItem* found = item(name);
        if (!found) return {};
        return found->mapRectToScene(QRectF(0, 0, found->width(), found->height()));
    }

    static QImage filled(QSize size, QColor colour) {
        QImage picture(size, QImage::Format_ARGB32);
        picture.fill(colour);
        return picture;
    }
};

TEST_F(LaunchOverlayTest, BoxesFollowTheWindow) {
    show_overlay({1920, 1080});
    state().set_details_logo_image(filled({400, 100}, Qt::white));
    state().set_details_has_logo(true);
    EXPECT_EQ(box("launchOverlay"), QRectF(0, 0, 1920, 1080));
    // The top is 30 % and the height 25 % of the window's: 324 and 270 of 1080, later 210 and 175
    // of 700. The 4:1 picture does not shape this box; 640 wide would make it only 160 high.
    EXPECT_EQ(box("LaunchLogo"), QRectF(640, 324, 640, 270));
    const QRectF text = box("launchText");
    // 78 % of the height: 842.4 of 1080, and 546 of 700 after the resize.
    EXPECT_DOUBLE_EQ(text.top(), 842.4);
    EXPECT_EQ(text.left(), 0);
    EXPECT_EQ(text.width(), 1920);

    // Resizing moves everything at once.
    window->quick_window().resize(1000, 700);
    // The new size reaches the items through the event loop, so the boxes are read only after the
    // overlay has taken it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("launchOverlay")->width() == 1000; }));
    EXPECT_EQ(box("LaunchLogo"), QRectF(250, 210, 500, 175));
    EXPECT_DOUBLE_EQ(box("launchText").top(), 546);
}

TEST_F(LaunchOverlayTest, PicturesFollowTheirFlags) {
    show_overlay({1280, 720});
    QQuickItem* backdrop = item("LaunchBackdropArt");
    QQuickItem* logo = item("LaunchLogo");
    // The loader item exists whether or not its picture does; its "item" property is null until
    // something is loaded. The checks follow the flags without waiting, so loading has to be
    // synchronous.
    auto present = [](QQuickItem* loader) { return loader->property("item").value<QObject*>() != nullptr; };
    EXPECT_FALSE(present(backdrop));
    EXPECT_FALSE(present(logo));
    // Nothing but black and the white line.
    QImage picture = window->grab();
    EXPECT_EQ(QColor(picture.pixel(10, 10)), QColor(Qt::black));
    EXPECT_EQ(QColor(picture.pixel(10, 700)), QColor(Qt::black));

    state().set_details_backdrop_image(filled({160, 90}, QColor(0xff, 0x00, 0x00)));
    state().set_details_has_backdrop(true);
    // No logo image was set in this test: the flag alone decides whether the logo's item exists.
    state().set_details_has_logo(true);
    EXPECT_TRUE(present(backdrop));
    EXPECT_TRUE(present(logo));
    picture = window->grab();
    // The top 40 % shows the art at 70 %; lower down the scrim darkens it.
    const QColor top(picture.pixel(10, 10));
    // 70 % of 255 is 178.5, about 0xb3; the tolerance of 2 absorbs rounding. The 160 x 90 art has
    // the window's proportions.
    EXPECT_NEAR(top.red(), 0xb3, 2);
    EXPECT_EQ(top.green(), 0);
    const QColor bottom(picture.pixel(10, 719));
    // Without the scrim this pixel would be near 0xb3 too.
    EXPECT_LT(bottom.red(), 0x30);

    state().set_details_has_backdrop(false);
    EXPECT_FALSE(present(backdrop));
    EXPECT_EQ(QColor(window->grab().pixel(10, 10)), QColor(Qt::black));

    state().set_launch_overlay_on(false);
    // Switched off, the overlay is gone from the item tree, not merely hidden.
    EXPECT_EQ(WindowTest::find_in(window->quick_window().contentItem(), QStringLiteral("launchOverlay")), nullptr);
}

TEST_F(LaunchOverlayTest, LongAndEmptyTitles) {
    show_overlay({800, 600}, QStringLiteral("Starting The Very Long Name Of A Game That Goes On And On And On…"));
    QQuickItem* text = item("launchText");
    // Confirms that the title really is wider than the 800 px window, the case in which the text
    // starts at the left instead of being centred.
    EXPECT_GT(text->property("implicitWidth").toReal(), 800);
    EXPECT_EQ(text->property("horizontalAlignment").toInt(), Qt::AlignLeft);
    EXPECT_EQ(text->property("lineCount").toInt(), 1);

    state().set_launch_text(QStringLiteral("Starting …"));
    EXPECT_EQ(text->property("horizontalAlignment").toInt(), Qt::AlignHCenter);
    EXPECT_EQ(text->property("text").toString(), QStringLiteral("Starting …"));
}

TEST_F(LaunchOverlayTest, PressesStopAtTheOverlay) {
    main_window_on_command(*window, [](WindowCommand command) {
        calls().push_back("command(" + std::to_string(int(command)) + ")");
    });
    show_overlay({1280, 720});
    QQuickItem* settings = item("settingsButton");
    // The button is still laid out beneath the overlay, so its centre can be computed now and
    // reused once the overlay is off.
    const QPoint at = settings->mapToScene(QPointF(settings->width() / 2, settings->height() / 2)).toPoint();
    QTest::mouseClick(&window->quick_window(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(&window->quick_window(), Qt::LeftButton, {}, at);
    QTest::mouseClick(&window->quick_window(), Qt::RightButton, {}, at);
    EXPECT_TRUE(calls().empty()) << "nothing beneath the overlay reacted";

    // The counter-check: the same click at the same point now sends exactly one command, so the
    // earlier silence came from the overlay and not from a missed button.
    state().set_launch_overlay_on(false);
    QTest::mouseClick(&window->quick_window(), Qt::LeftButton, {}, at);
    EXPECT_EQ(calls(), std::vector<std::string>{"command(4)"});
}

TEST_F(LaunchOverlayTest, Picture) {
    show_overlay({1920, 1080});
    QImage art(1920, 1080, QImage::Format_RGB32);
    for (int y = 0; y < art.height(); ++y)
        for (int x = 0; x < art.width(); ++x) art.setPixel(x, y, qRgb(40 + x / 24, 60 + y / 18, 120));
    // Only a null grab or a failed save fails this test; the picture's content is not compared.
    state().set_details_backdrop_image(art);
    state().set_details_has_backdrop(true);
    QImage logo(600, 200, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, and the loop below leaves a margin of 20 px at the
    // sides and 40 px above and below.
    logo.fill(Qt::transparent);
    for (int y = 40; y < 160; ++y)
        for (int x = 20; x < 580; ++x) logo.setPixel(x, y, qRgba(255, 210, 90, 255));
    state().set_details_logo_image(logo);
    state().set_details_has_logo(true);
    const QImage picture = window->grab();
    ASSERT_FALSE(picture.isNull());
    const std::filesystem::path dir = velto::testing::picture_dir();
    // QImage::save does not create folders; an existing folder is no error here.
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(picture.save(QString::fromStdString((dir / "launch_overlay_1920x1080.png").string())));
}

}  // namespace
}  // namespace velto::ui::testing
