// The Play details screen and the screenshot viewer as drawn: the panel, cover frame and column at
// 1920 × 1080, the action buttons from the left, the cells that a news line or a logo moves, the
// lines that keep a long word whole, the empty action row, and the screenshot fitted into its
// rectangle.
#include "window_fixture.hpp"

#include "ui/main_view.hpp"

#include <QImage>

#include <functional>

namespace velto::ui::testing {
namespace {

class DetailsScreenViewTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        window->globals().set_reduced_motion(true);
        window->show();
        resize(1920, 1080);
    }

    void open(QStringList labels) {
        QList<TextRow> rows;
        for (const QString& label : labels) rows.append(TextRow{label});
        state().set_details_actions(std::move(rows));
        state().set_details_action_index(0);
        state().set_details_title(QStringLiteral("Harbor Lights"));
        state().set_details_subtitle(QStringLiteral("PC · 2019"));
        state().set_details_install_lines(QStringLiteral("Steam: owned, installed"));
        state().set_details_description(QStringLiteral("A short description."));
        state().set_details_open(true);
        lay_out();
    }

    qreal y_of(const char* name) { return scene_rect(name).y(); }
};

TEST_F(DetailsScreenViewTest, PanelCoverColumnAndButtonsAt1920x1080) {
    open({QStringLiteral("Play"), QStringLiteral("Screenshots"), QStringLiteral("Close")});
    EXPECT_EQ(scene_rect("detailsPanel"), QRectF(192, 108, 1536, 864));
    EXPECT_EQ(scene_rect("detailsCoverFrame"), QRectF(192 + 24, 108 + 24, 240, 816));
    EXPECT_EQ(scene_rect("detailsCover"), QRectF(192 + 24, 108 + 24, 240, 360));
    EXPECT_EQ(scene_rect("detailsColumn"), QRectF(192 + 288, 108 + 24, 1224, 816));

    // From the left, 12 apart, each its label's natural width + 36 and 44.2 high.
    QQuickItem* row = item("detailsActionRow");
    ASSERT_NE(row, nullptr);
    qreal x = 0;
    int buttons = 0;
    for (QQuickItem* button : row->childItems()) {
        if (button->objectName() != QStringLiteral("detailsActionButton")) continue;
        QQuickItem* caption = find_in(button, QStringLiteral("caption"));
        ASSERT_NE(caption, nullptr);
        EXPECT_DOUBLE_EQ(button->x(), x);
        EXPECT_DOUBLE_EQ(button->width(), caption->implicitWidth() + 36);
        EXPECT_NEAR(button->height(), 44.2, 1e-4);
        x += button->width() + 12;
        ++buttons;
    }
    EXPECT_EQ(buttons, 3);
    EXPECT_NEAR(row->height(), 44.2, 1e-4);

    // The action row stands right above the bottom of the column; the description takes the rest.
    const QRectF column = scene_rect("detailsColumn");
    const QRectF area = scene_rect("detailsDescriptionArea");
    EXPECT_NEAR(scene_rect("detailsActionRow").bottom(), column.bottom(), 1);
    EXPECT_NEAR(area.bottom() + 10, scene_rect("detailsActionRow").top(), 1);
}

TEST_F(DetailsScreenViewTest, ANewsLinePushesTheCellsBelowItByItsHeightAndTheGap) {
    open({QStringLiteral("Close")});
    const qreal install = y_of("detailsInstallLines");
    const qreal area_height = scene_rect("detailsDescriptionArea").height();
    state().set_details_news(QStringLiteral("Latest news, March 5, 2024: Patch 2. Fixes."));
    lay_out();
    const qreal news = scene_rect("detailsNews").height();
    ASSERT_GT(news, 0);
    EXPECT_NEAR(y_of("detailsInstallLines"), install + news + 10, 0.5);
    EXPECT_NEAR(scene_rect("detailsDescriptionArea").height(), area_height - news - 10, 0.5);
}

// The facts, the news and the status break their lines between words only: a word wider than the
// column stays whole on one line, clipped by the facts and the status and shortened with … by the
// news, while a phrase of the same letters wraps.
TEST_F(DetailsScreenViewTest, LongWordsAreNotBrokenInsideTheDetailsLines) {
    open({QStringLiteral("Close")});
    MainWindowState& s = state();
    const struct {
        const char* name;
        std::function<void(const QString&)> set;
        bool elided;
    } lines[] = {
        {"detailsFacts", [&](const QString& t) { s.set_details_facts(t); }, false},
        {"detailsNews", [&](const QString& t) { s.set_details_news(t); }, true},
        {"detailsStatus", [&](const QString& t) { s.set_details_status(t); }, false},
    };
    const QString word = QString(QStringLiteral("Thundercloud")).repeated(20);
    const QString phrase = QString(QStringLiteral("Thundercloud ")).repeated(20).trimmed();
    for (const auto& line : lines) {
        SCOPED_TRACE(line.name);
        line.set(phrase);
        lay_out();
        QQuickItem* text = item(line.name);
        ASSERT_NE(text, nullptr);
        EXPECT_GT(text->property("lineCount").toInt(), 1) << "a phrase wider than the column wraps";
        const qreal phrase_height = text->height();

        line.set(word);
        lay_out();
        EXPECT_EQ(text->property("lineCount").toInt(), 1) << "the long word was broken";
        EXPECT_LT(text->height(), phrase_height);
        EXPECT_EQ(text->property("truncated").toBool(), line.elided);
        EXPECT_EQ(text->clip(), !line.elided);
        line.set(QString());
    }
}

TEST_F(DetailsScreenViewTest, TheTitleIs28PixelsOr18WithALogoAbove) {
    open({QStringLiteral("Close")});
    QQuickItem* title = item("detailsTitle");
    EXPECT_EQ(title->property("font").value<QFont>().pixelSize(), 28);
    const qreal title_y = y_of("detailsTitle");
    QImage logo(1000, 200, QImage::Format_ARGB32);
    logo.fill(Qt::white);
    state().set_details_logo_image(logo);
    state().set_details_has_logo(true);
    lay_out();
    EXPECT_EQ(title->property("font").value<QFont>().pixelSize(), 18);
    EXPECT_EQ(scene_rect("detailsLogo"), QRectF(192 + 288, 108 + 24, 1224, 110));
    EXPECT_NEAR(y_of("detailsTitle"), title_y + 110 + 10, 0.5);
}

TEST_F(DetailsScreenViewTest, WithNoButtonsTheDescriptionKeepsTheSpareHeight) {
    open({});
    const QRectF column = scene_rect("detailsColumn");
    EXPECT_EQ(scene_rect("detailsActionRow").height(), 0);
    // Title, subtitle, install lines, description and the empty row: the description reaches down to
    // the last gap above the empty row.
    EXPECT_NEAR(scene_rect("detailsDescriptionArea").bottom() + 10, column.bottom(), 1);
    EXPECT_GT(scene_rect("detailsDescriptionArea").height(), 600);
}

TEST_F(DetailsScreenViewTest, TheScreenshotIsFittedIntoItsRectangle) {
    for (const QSize size : {QSize(1920, 1080), QSize(1280, 720)}) {
        SCOPED_TRACE(size.width());
        resize(size.width(), size.height());
        state().set_screenshot_viewer_open(true);
        lay_out();
        EXPECT_EQ(scene_rect("screenshotPicture"),
                  QRectF(72, 24, size.width() - 144, size.height() - 84));
        EXPECT_EQ(scene_rect("screenshotCaption").y(), size.height() - 48);
    }
}

}  // namespace
}  // namespace velto::ui::testing
