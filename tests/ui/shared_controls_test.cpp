// The shared controls, each loaded on its own into an offscreen window at the text sizes of its users:
// their size rules, their colours per state, what a click and the accessible actions fire, that none
// of them takes the keyboard focus, and the key field's keys and focus requests.
#include "component_host.hpp"
#include "ui/app_globals.hpp"

#include <QAccessible>
#include <QColor>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string_view>
#include <vector>

namespace velto::ui::testing {
namespace {

const QColor ACCENT(0xff, 0xb4, 0x54);
const QColor TEXT(0xf3, 0xf4, 0xf7);
const QColor TEXT_MUTED(0xa8, 0xae, 0xbd);
const QColor TEXT_ON_ACCENT(0x0f, 0x11, 0x17);
const QColor SURFACE_RAISED(0x23, 0x27, 0x33);
const QColor SURFACE(0x18, 0x1b, 0x23);

const QString LONG_TEXT = QStringLiteral(
    "Velto looks for pictures of every game in your library and keeps them on this computer, so that the "
    "grid and the details screen show them even while you are offline.");

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui = std::make_unique<ComponentHost>(QSize(900, 700));
        ASSERT_TRUE(ui->active);
        host = &ui->window;
    }
    void TearDown() override { ui.reset(); }

    /// Builds a component of the module from QML text and puts it into the window at (20, 20).
    QQuickItem* make(const QString& qml) {
        QQuickItem* item = ui->make(QStringLiteral("import QtQuick\nimport QtQuick.Layouts\nimport Velto\n") + qml);
        if (item == nullptr) return nullptr;
        if (item->x() == 0 && item->y() == 0) item->setPosition(QPointF(20, 20));
        settle(item);
        return item;
    }

    /// Lets the window lay out and draw what changed.
    void settle(QQuickItem* item) {
        if (item != nullptr) item->polish();
        QCoreApplication::processEvents();
    }

    /// The item named "b" inside a layout built from QML text, once the layout has placed it.
    QQuickItem* laid_out(const QString& qml) {
        QQuickItem* layout = make(qml);
        settle(layout);
        return part(layout, "b");
    }

    static QQuickItem* part(QQuickItem* control, const char* name) {
        auto* found = control->findChild<QQuickItem*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static QColor colour(QQuickItem* item, const char* property = "color") {
        return item->property(property).value<QColor>();
    }
    static QColor border(QQuickItem* item) {
        return item->property("border").value<QObject*>()->property("color").value<QColor>();
    }
    static qreal border_width(QQuickItem* item) {
        return item->property("border").value<QObject*>()->property("width").toReal();
    }
    static int pixel_size(QQuickItem* text) { return text->property("font").value<QFont>().pixelSize(); }

    void click(QQuickItem* item, QPointF at) {
        QTest::mouseClick(host, Qt::LeftButton, {}, item->mapToScene(at).toPoint());
    }
    void type(const QString& text) {
        for (QChar c : text) QTest::keyClick(host, c.toLatin1());
    }
    void click_centre(QQuickItem* item) { click(item, QPointF(item->width() / 2, item->height() / 2)); }

    /// Whether any item of the control's tree holds the keyboard focus.
    static bool focus_inside(QQuickItem* item) {
        if (item->hasActiveFocus()) return true;
        for (QQuickItem* child : item->childItems())
            if (focus_inside(child)) return true;
        return false;
    }

    std::unique_ptr<ComponentHost> ui;
    QQuickWindow* host = nullptr;
};

// Layouts place items on whole pixels: a size that is `floor` rounded up.
void expect_rounded_up(qreal size, qreal floor) {
    EXPECT_GE(size, floor);
    EXPECT_LT(size, floor + 1);
}

QAccessibleInterface* accessible(QQuickItem* item) {
    QAccessible::setActive(true);
    return QAccessible::queryAccessibleInterface(item);
}

TEST_F(ControlsTest, ActionButtonHeightFollowsTheTextSizeAndWidthTheCaption) {
    for (const qreal size : {15.0, 17.0, 18.0, 20.0}) {
        for (const char* label : {"", "Scan a folder…"}) {
            SCOPED_TRACE(::testing::Message() << size << " px, \"" << label << '"');
            QQuickItem* button = make(QStringLiteral("ActionButton { font_size: %1; label: \"%2\" }").arg(size).arg(QString::fromUtf8(label)));
            QQuickItem* caption = part(button, "caption");
            EXPECT_NEAR(button->height(), 2.6 * size, 1e-9);
            EXPECT_EQ(pixel_size(caption), size);
            EXPECT_EQ(caption->property("font").value<QFont>().weight(), QFont::Bold);
            const qreal caption_width = caption->implicitWidth();
            if (*label == '\0') {
                EXPECT_EQ(caption_width, 0);
            }
            EXPECT_NEAR(button->width(), caption_width + 36, 1e-9);
            // Centred, with 18 px on each side.
            EXPECT_NEAR(caption->x(), 18, 0.5);
        }
    }
    // 17 px, the details screen's size, gives 44.2 px.
    QQuickItem* details = make(QStringLiteral("ActionButton { font_size: 17; label: \"Play\" }"));
    EXPECT_NEAR(details->height(), 44.2, 1e-9);

    // In a layout the button is never narrower than its caption plus 36 px, and keeps its height.
    QQuickItem* laid = laid_out(QStringLiteral(
        "ColumnLayout { width: 10; height: 300; ActionButton { objectName: \"b\"; font_size: 20; label: \"Open Steam's key page\"; Layout.fillHeight: true } }"));
    expect_rounded_up(laid->width(), part(laid, "caption")->implicitWidth() + 36);
    EXPECT_NEAR(laid->height(), 52, 1e-9);

    // A caption wider than the button overflows both sides evenly and is neither shortened nor clipped.
    QQuickItem* narrow = make(QStringLiteral("ActionButton { width: 40; font_size: 20; label: \"Sign out of Epic and GOG\" }"));
    QQuickItem* caption = part(narrow, "caption");
    EXPECT_GT(caption->width(), 40);
    EXPECT_NEAR(caption->x() + caption->width() / 2, 20, 0.5);
    EXPECT_FALSE(narrow->clip());
    EXPECT_EQ(caption->property("truncated").toBool(), false);
}

TEST_F(ControlsTest, ActionButtonColoursFollowSelected) {
    QQuickItem* button = make(QStringLiteral("ActionButton { font_size: 15; label: \"Add a game…\" }"));
    QQuickItem* face = part(button, "face");
    QQuickItem* caption = part(button, "caption");
    const QSizeF size = button->size();
    EXPECT_EQ(face->property("radius").toReal(), 4);
    EXPECT_EQ(border_width(face), 0);
    EXPECT_EQ(colour(face), SURFACE_RAISED);
    EXPECT_EQ(colour(caption), TEXT);
    button->setProperty("selected", true);
    EXPECT_EQ(colour(face), ACCENT);
    EXPECT_EQ(colour(caption), TEXT_ON_ACCENT);
    EXPECT_EQ(button->size(), size);
    EXPECT_FALSE(focus_inside(button));
    button->setProperty("selected", false);
    EXPECT_EQ(colour(face), SURFACE_RAISED);

    // Hovering draws nothing different.
    QTest::mouseMove(host, button->mapToScene(QPointF(10, 10)).toPoint());
    EXPECT_EQ(colour(face), SURFACE_RAISED);
}

TEST_F(ControlsTest, ToolbarButtonSizesAndHover) {
    QQuickItem* plain = make(QStringLiteral("ToolbarButton { x: 500; y: 500; label: \"Surprise me\" }"));
    QQuickItem* caption = part(plain, "caption");
    EXPECT_EQ(pixel_size(caption), 13) << "13 px when no size is set";
    EXPECT_EQ(caption->property("font").value<QFont>().weight(), QFont::Normal);
    EXPECT_NEAR(plain->width(), caption->implicitWidth() + 20, 1e-9);
    EXPECT_NEAR(plain->height(), caption->implicitHeight() + 10, 1e-9);

    QQuickItem* empty = make(QStringLiteral("ToolbarButton { font_size: 18 }"));
    EXPECT_EQ(empty->width(), 20);
    EXPECT_EQ(empty->height(), 10);

    // The toolbar's height floor of Play mode, set by its user; the caption is centred in it.
    QQuickItem* play = make(QStringLiteral("ToolbarButton { font_size: 18; label: \"Settings\"; height: Math.max(implicitHeight, 52); width: 200 }"));
    QQuickItem* play_caption = part(play, "caption");
    EXPECT_EQ(pixel_size(play_caption), 18);
    EXPECT_EQ(play->height(), 52);
    EXPECT_NEAR(play_caption->x(), (200 - play_caption->width()) / 2, 0.5);
    EXPECT_NEAR(play_caption->y(), (52 - play_caption->height()) / 2, 0.5);

    // In a layout it is never smaller than its caption plus 20 by 10 px.
    QQuickItem* laid = laid_out(QStringLiteral(
        "RowLayout { width: 5; height: 5; ToolbarButton { objectName: \"b\"; label: \"About\"; Layout.preferredWidth: 1; Layout.preferredHeight: 1 } }"));
    expect_rounded_up(laid->width(), part(laid, "caption")->implicitWidth() + 20);
    expect_rounded_up(laid->height(), part(laid, "caption")->implicitHeight() + 10);

    // Only the fill follows the pointer.
    QQuickItem* face = part(plain, "face");
    EXPECT_EQ(face->property("radius").toReal(), 4);
    EXPECT_EQ(colour(face), SURFACE);
    QTest::mouseMove(host, plain->mapToScene(QPointF(5, 5)).toPoint());
    QTest::mouseMove(host, plain->mapToScene(QPointF(6, 6)).toPoint());
    EXPECT_TRUE(plain->property("hovered").toBool());
    EXPECT_EQ(colour(face), SURFACE_RAISED);
    EXPECT_EQ(colour(caption), TEXT);
    QTest::mouseMove(host, QPoint(880, 680));
    EXPECT_FALSE(plain->property("hovered").toBool());
    EXPECT_EQ(colour(face), SURFACE);
    EXPECT_EQ(colour(caption), TEXT);
}

// Every control that reports a press: where a click lands and which accessible actions it offers.
struct Pressable {
    const char* name;
    const char* qml;
    const char* value;  // the property that the press must leave alone, or null
    std::vector<QPointF> spots;
    QAccessible::Role role;
    // The toolbar button's caption is a text of its own; the other controls' parts expose nothing.
    int exposed_parts = 0;
};

TEST_F(ControlsTest, AClickAndTheAccessiblePressEachFireOnceAndTakeNoFocus) {
    const std::vector<Pressable> cases = {
        {"ActionButton", "ActionButton { font_size: 15; label: \"Find installed games\"; description: \"Looks in the usual folders.\" }", nullptr,
         {{2, 2}, {100, 20}}, QAccessible::Button},
        {"ToolbarButton", "ToolbarButton { label: \"Menu\"; width: 80; height: 36 }", nullptr, {{1, 1}, {40, 18}}, QAccessible::Button, 1},
        {"OnOffToggle",
         "OnOffToggle { width: 500; font_size: 15; label: \"Reduce motion\"; description: \"Turns animations off.\"; on: true }", "on",
         {{3, 3}, {20, 30}, {20, 48}, {480, 37}}, QAccessible::CheckBox},
        {"CheckRow", "CheckRow { width: 500; font_size: 20; label: \"Covers\"; description: \"312 to download\"; checked: false }", "checked",
         {{2, 2}, {20, 32}, {60, 20}, {60, 44}, {490, 60}}, QAccessible::CheckBox},
    };
    // Whatever holds the focus keeps it through the clicks.
    QQuickItem* holder = make(QStringLiteral("Item { x: 880; y: 680; width: 10; height: 10 }"));
    holder->forceActiveFocus();
    for (const Pressable& c : cases) {
        SCOPED_TRACE(c.name);
        QQuickItem* control = make(QString::fromLatin1(c.qml));
        ASSERT_NE(control, nullptr);
        QSignalSpy activated(control, SIGNAL(activated()));
        const QVariant value = c.value != nullptr ? control->property(c.value) : QVariant();
        for (const QPointF& spot : c.spots) {
            SCOPED_TRACE(::testing::Message() << "at " << spot.x() << ", " << spot.y());
            activated.clear();
            click(control, spot);
            EXPECT_EQ(activated.count(), 1);
            EXPECT_FALSE(focus_inside(control));
            EXPECT_TRUE(holder->hasActiveFocus());
        }
        // Not selected, and it still fires; the press never changes the value it shows.
        EXPECT_FALSE(control->property("selected").toBool());
        if (c.value != nullptr) {
            EXPECT_EQ(control->property(c.value), value);
        }

        QAccessibleInterface* face = accessible(control);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->role(), c.role);
        ASSERT_EQ(face->childCount(), c.exposed_parts);
        for (int part = 0; part < c.exposed_parts; ++part) {
            EXPECT_EQ(face->child(part)->role(), QAccessible::StaticText);
            EXPECT_EQ(face->child(part)->text(QAccessible::Name), face->text(QAccessible::Name));
        }
        QAccessibleActionInterface* actions = face->actionInterface();
        ASSERT_NE(actions, nullptr);
        std::vector<QString> names = {QAccessibleActionInterface::pressAction()};
        if (c.role == QAccessible::CheckBox) names.push_back(QAccessibleActionInterface::toggleAction());
        for (const QString& action : names) {
            SCOPED_TRACE(action.toStdString());
            activated.clear();
            actions->doAction(action);
            EXPECT_EQ(activated.count(), 1);
        }
        if (c.value != nullptr) {
            EXPECT_EQ(control->property(c.value), value);
        }
        EXPECT_FALSE(focus_inside(control));
        EXPECT_FALSE(control->property("activeFocusOnTab").toBool());
    }
}

TEST_F(ControlsTest, AccessibleNamesDescriptionsAndStates) {
    QQuickItem* button = make(QStringLiteral("ActionButton { font_size: 17; label: \"Play\"; description: \"Steam is starting it.\" }"));
    EXPECT_EQ(accessible(button)->text(QAccessible::Name), QStringLiteral("Play"));
    EXPECT_EQ(accessible(button)->text(QAccessible::Description), QStringLiteral("Steam is starting it."));
    QQuickItem* toolbar = make(QStringLiteral("ToolbarButton { label: \"About\" }"));
    EXPECT_EQ(accessible(toolbar)->text(QAccessible::Name), QStringLiteral("About"));
    EXPECT_TRUE(accessible(toolbar)->text(QAccessible::Description).isEmpty());

    for (const char* control : {"OnOffToggle", "CheckRow"}) {
        SCOPED_TRACE(control);
        const char* value = std::string_view(control) == "CheckRow" ? "checked" : "on";
        QQuickItem* row = make(QStringLiteral("%1 { width: 400; font_size: 15; label: \"Menu sounds\"; description: \"Clicks and swooshes.\" }").arg(QLatin1String(control)));
        QAccessibleInterface* face = accessible(row);
        EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Menu sounds"));
        EXPECT_EQ(face->text(QAccessible::Description), QStringLiteral("Clicks and swooshes."));
        EXPECT_TRUE(face->state().checkable);
        EXPECT_FALSE(face->state().checked);
        row->setProperty(value, true);
        EXPECT_TRUE(face->state().checked);
    }
}

TEST_F(ControlsTest, SectionHeaderTitleOverWrappedDescription) {
    for (const qreal size : {15.0, 20.0}) {
        SCOPED_TRACE(size);
        QQuickItem* header = make(QStringLiteral("SettingsSectionHeader { width: 600; font_size: %1; title: \"Library folder\"; description: \"Where Velto keeps its library.\" }").arg(size));
        QQuickItem* title = part(header, "titleText");
        QQuickItem* description = part(header, "descriptionText");
        // 19.5 px is drawn at 20 px: Qt Quick's text sizes are whole pixels.
        EXPECT_EQ(pixel_size(title), std::lround(1.3 * size));
        EXPECT_EQ(title->property("font").value<QFont>().weight(), QFont::Bold);
        EXPECT_EQ(pixel_size(description), size);
        EXPECT_EQ(colour(title), TEXT);
        EXPECT_EQ(colour(description), TEXT_MUTED);
        EXPECT_EQ(title->width(), 600);
        EXPECT_EQ(description->width(), 600);
        EXPECT_NEAR(description->y(), title->height() + 4, 1e-9);
        EXPECT_NEAR(header->height(), title->implicitHeight() + 4 + description->implicitHeight(), 1e-9);
        EXPECT_FALSE(header->property("activeFocusOnTab").toBool());
        QAccessibleInterface* face = accessible(header);
        EXPECT_TRUE(face == nullptr || face->role() == QAccessible::NoRole || face->role() == QAccessible::Client) << face->role();

        // An empty description measures nothing.
        header->setProperty("description", QString());
        EXPECT_NEAR(header->height(), title->implicitHeight() + 4, 1e-9);

        // A long one wraps, and narrowing the header wraps it onto more lines; the title stays on one
        // line while it fits, and wraps too in a header narrower than it, which grows to hold it.
        header->setProperty("description", LONG_TEXT);
        const qreal wide = header->height();
        const int wide_lines = description->property("lineCount").toInt();
        EXPECT_EQ(title->property("lineCount").toInt(), 1);
        header->setWidth(200);
        EXPECT_GT(description->property("lineCount").toInt(), wide_lines);
        EXPECT_GT(header->height(), wide);
        EXPECT_NEAR(header->height(), title->implicitHeight() + 4 + description->implicitHeight(), 1e-9);
        header->setWidth(title->implicitWidth() - 10);
        EXPECT_EQ(title->property("lineCount").toInt(), 2);
        EXPECT_FALSE(title->property("truncated").toBool());
        EXPECT_NEAR(description->y(), title->height() + 4, 1e-9);
    }
}

TEST_F(ControlsTest, OnOffToggleLayoutValueAndColours) {
    for (const qreal size : {15.0, 20.0}) {
        SCOPED_TRACE(size);
        QQuickItem* row = make(QStringLiteral("OnOffToggle { width: 600; font_size: %1; label: \"Reduce motion\"; description: \"Turns animations off.\" }").arg(size));
        QQuickItem* label = part(row, "labelText");
        QQuickItem* description = part(row, "descriptionText");
        QQuickItem* value = part(row, "valueText");
        QQuickItem* column = part(row, "column");
        QQuickItem* card = part(row, "card");
        // Short texts: exactly 5 × the text size.
        EXPECT_NEAR(row->height(), 5 * size, 1e-9);
        EXPECT_EQ(pixel_size(label), size);
        EXPECT_EQ(pixel_size(value), size);
        EXPECT_EQ(pixel_size(description), std::lround(0.85 * size));

        // The value keeps its natural width, 14 px from the right edge; the column takes the rest.
        EXPECT_EQ(value->property("text").toString(), QStringLiteral("Off"));
        EXPECT_EQ(colour(value), TEXT_MUTED);
        EXPECT_NEAR(value->width(), value->implicitWidth(), 1e-9);
        EXPECT_NEAR(value->x() + value->width(), 600 - 14, 1e-9);
        EXPECT_EQ(value->y(), 14);
        EXPECT_NEAR(value->height(), row->height() - 28, 1e-9);
        EXPECT_EQ(value->property("verticalAlignment").toInt(), Qt::AlignVCenter);
        EXPECT_EQ(column->x(), 14);
        EXPECT_EQ(column->y(), 14);
        EXPECT_NEAR(column->width(), 600 - 42 - value->width(), 1e-9);
        // Label and description centred together, 4 px apart.
        const qreal pair = label->height() + 4 + description->height();
        EXPECT_NEAR(label->y(), (column->height() - pair) / 2, 1e-9);
        EXPECT_NEAR(description->y(), label->y() + label->height() + 4, 1e-9);

        // `on` and `selected` combine freely.
        EXPECT_EQ(colour(card), SURFACE_RAISED);
        EXPECT_EQ(border_width(card), 0);
        row->setProperty("selected", true);
        EXPECT_EQ(border_width(card), 3);
        EXPECT_EQ(border(card), ACCENT);
        EXPECT_EQ(value->property("text").toString(), QStringLiteral("Off"));
        EXPECT_EQ(colour(value), TEXT_MUTED);
        row->setProperty("selected", false);
        row->setProperty("on", true);
        EXPECT_EQ(value->property("text").toString(), QStringLiteral("On"));
        EXPECT_EQ(colour(value), ACCENT);
        EXPECT_EQ(border_width(card), 0);
        EXPECT_EQ(colour(card), SURFACE_RAISED);
        EXPECT_NEAR(value->x() + value->width(), 600 - 14, 1e-9);

        // An empty description keeps the 4 px gap; the label is centred with it.
        row->setProperty("description", QString());
        EXPECT_EQ(description->height(), 0);
        EXPECT_NEAR(label->y(), (column->height() - label->height() - 4) / 2, 1e-9);

        // A description that wraps makes the row taller than 5 × the size, and a narrower row taller still.
        row->setProperty("description", LONG_TEXT);
        row->setWidth(360);
        const qreal three_sixty = row->height();
        const int lines = description->property("lineCount").toInt();
        EXPECT_GT(lines, 1);
        EXPECT_GE(three_sixty, 5 * size);
        EXPECT_NEAR(three_sixty, std::max(5 * size, label->height() + 4 + description->implicitHeight() + 28), 1e-9);
        row->setWidth(240);
        EXPECT_GT(description->property("lineCount").toInt(), lines);
        EXPECT_GT(row->height(), three_sixty);
        EXPECT_GT(row->height(), 5 * size);
        EXPECT_NEAR(value->x() + value->width(), 240 - 14, 1e-9);

        // A label longer than its column wraps and is never shortened: the row grows to hold it, and
        // the value keeps its place at the right.
        row->setProperty("label", LONG_TEXT);
        EXPECT_GT(label->property("lineCount").toInt(), 1);
        EXPECT_FALSE(label->property("truncated").toBool());
        EXPECT_LE(label->property("contentWidth").toReal(), column->width() + 0.5);
        EXPECT_NEAR(row->height(), std::max(5 * size, label->height() + 4 + description->implicitHeight() + 28), 1e-9);
        EXPECT_NEAR(value->x() + value->width(), 240 - 14, 1e-9);
    }
}

TEST_F(ControlsTest, CheckRowHeightBoxAndElidedDescription) {
    for (const qreal size : {15.0, 20.0}) {
        SCOPED_TRACE(size);
        // The page's layout offers more height than the row wants.
        QQuickItem* layout = make(QStringLiteral(
            "ColumnLayout { width: 500; height: 400; CheckRow { objectName: \"row\"; Layout.fillWidth: true; Layout.fillHeight: true; font_size: %1; label: \"Installed games only\"; description: \"Leave off to import every game you own.\" } }").arg(size));
        settle(layout);
        QQuickItem* row = part(layout, "row");
        QQuickItem* box = part(row, "box");
        QQuickItem* tick = part(row, "tickMark");
        QQuickItem* column = part(row, "column");
        QQuickItem* label = part(row, "labelText");
        QQuickItem* description = part(row, "descriptionText");
        QQuickItem* card = part(row, "card");
        EXPECT_EQ(row->width(), 500);
        EXPECT_NEAR(row->height(), 3.2 * size, 1e-9) << "exactly 48 or 64 px, however much the page offers";
        EXPECT_EQ(pixel_size(label), size);
        EXPECT_EQ(pixel_size(description), std::lround(0.8 * size));
        EXPECT_EQ(pixel_size(tick), size);

        // The box: 1.2 × the size, 12 px from the left, centred in the height.
        const qreal b = 1.2 * size;
        EXPECT_NEAR(box->width(), b, 1e-9);
        EXPECT_NEAR(box->height(), b, 1e-9);
        EXPECT_EQ(box->x(), 12);
        EXPECT_NEAR(box->y(), (row->height() - b) / 2, 1e-9);
        EXPECT_NEAR(column->x(), 12 + b + 12, 1e-9);
        EXPECT_NEAR(column->width(), 500 - 36 - b, 1e-9);
        EXPECT_NEAR(label->y(), (row->height() - label->height() - description->height()) / 2, 1e-9);
        EXPECT_NEAR(description->y(), label->y() + label->height(), 1e-9);

        // Unticked: a 2 px muted outline and nothing inside; ticked: accent fill and outline, dark mark.
        EXPECT_EQ(border_width(box), 2);
        EXPECT_EQ(colour(box).alpha(), 0);
        EXPECT_EQ(border(box), TEXT_MUTED);
        EXPECT_FALSE(tick->isVisible());
        row->setProperty("checked", true);
        EXPECT_EQ(colour(box), ACCENT);
        EXPECT_EQ(border(box), ACCENT);
        EXPECT_TRUE(tick->isVisible());
        EXPECT_EQ(tick->property("text").toString(), QStringLiteral("✓"));
        EXPECT_EQ(colour(tick), TEXT_ON_ACCENT);
        EXPECT_NEAR(tick->x(), (b - tick->width()) / 2, 1e-9);

        // The card's selection border is independent of the tick.
        EXPECT_EQ(border_width(card), 0);
        row->setProperty("selected", true);
        EXPECT_EQ(border_width(card), 3);
        EXPECT_EQ(border(card), ACCENT);
        EXPECT_EQ(colour(card), SURFACE_RAISED);
        EXPECT_TRUE(tick->isVisible());
        row->setProperty("checked", false);
        EXPECT_EQ(border_width(card), 3);
        EXPECT_FALSE(tick->isVisible());
        EXPECT_EQ(colour(label), TEXT);
        EXPECT_EQ(colour(description), TEXT_MUTED);

        // A description longer than the column ends in "…" on its one line; the row keeps its height.
        EXPECT_FALSE(description->property("truncated").toBool());
        row->setProperty("description", LONG_TEXT);
        EXPECT_TRUE(description->property("truncated").toBool());
        EXPECT_EQ(description->property("lineCount").toInt(), 1);
        EXPECT_NEAR(description->width(), column->width(), 1e-9);
        EXPECT_NEAR(row->height(), 3.2 * size, 1e-9);
    }
}

TEST_F(ControlsTest, KeyFieldBoxTextFieldAndHeight) {
    for (const qreal size : {15.0, 20.0}) {
        SCOPED_TRACE(size);
        QQuickItem* field = make(QStringLiteral(
            "KeyField { width: 500; font_size: %1; label: \"Epic's code\"; description: \"Paste what Epic showed after you signed in, then press Enter.\"; placeholder: \"authorizationCode\"; secret: true }").arg(size));
        QQuickItem* label = part(field, "labelText");
        QQuickItem* box = part(field, "box");
        QQuickItem* wrapper = part(field, "wrapper");
        QQuickItem* input = part(field, "input");
        QQuickItem* description = part(field, "descriptionText");
        EXPECT_NEAR(box->height(), 2.6 * size, 1e-9) << "39 or 52 px";
        EXPECT_NEAR(input->height(), 2.6 * size - 6, 1e-9) << "33 or 46 px";
        EXPECT_NEAR(input->width(), 500 - 6, 1e-9);
        EXPECT_EQ(wrapper->x(), 3);
        EXPECT_EQ(wrapper->y(), 3);
        EXPECT_NEAR(box->y(), label->height() + 4, 1e-9);
        EXPECT_NEAR(description->y(), box->y() + box->height() + 4, 1e-9);
        EXPECT_NEAR(field->height(), label->implicitHeight() + 4 + 2.6 * size + 4 + description->implicitHeight(), 1e-9);
        EXPECT_EQ(pixel_size(label), size);
        EXPECT_EQ(pixel_size(description), std::lround(0.8 * size));
        EXPECT_EQ(colour(label), TEXT);
        EXPECT_EQ(colour(description), TEXT_MUTED);
        EXPECT_EQ(colour(box).alpha(), 0);
        EXPECT_EQ(input->property("placeholderText").toString(), QStringLiteral("authorizationCode"));
        EXPECT_EQ(input->property("echoMode").toInt(), 2) << "password";

        // The ring only; selecting does not move the focus.
        EXPECT_EQ(border_width(box), 0);
        field->setProperty("selected", true);
        EXPECT_EQ(border_width(box), 3);
        EXPECT_EQ(border(box), ACCENT);
        EXPECT_FALSE(focus_inside(field));

        field->setProperty("secret", false);
        EXPECT_EQ(input->property("echoMode").toInt(), 0) << "plain text";
        // The description wraps, and the field grows with it.
        field->setProperty("description", LONG_TEXT);
        field->setWidth(260);
        EXPECT_GT(description->property("lineCount").toInt(), 1);
        EXPECT_NEAR(field->height(), label->implicitHeight() + 4 + 2.6 * size + 4 + description->implicitHeight(), 1e-9);
    }
}

TEST_F(ControlsTest, KeyFieldEnterEscapeAndOtherKeys) {
    // The page around the field sees the keys that the field leaves.
    QQuickItem* page = make(QStringLiteral(
        "FocusScope { id: page; width: 600; height: 300; property int up: 0; property int escapes: 0; Keys.onUpPressed: page.up += 1\n"
        "  KeyField { objectName: \"field\"; width: 500; font_size: 15; label: \"Steam profile\" } }"));
    QQuickItem* field = part(page, "field");
    QQuickItem* input = part(field, "input");
    QSignalSpy accepted(field, SIGNAL(accepted(QString)));
    QSignalSpy escaped(field, SIGNAL(escape_pressed()));

    // A click into the box gives the focus to the text field, not to the wrapper.
    click_centre(input);
    EXPECT_TRUE(input->hasActiveFocus());
    EXPECT_EQ(host->activeFocusItem(), input);

    QTest::keyClick(host, Qt::Key_Return);
    ASSERT_EQ(accepted.count(), 1);
    EXPECT_EQ(accepted.at(0).at(0).toString(), QString()) << "Enter in an empty field hands on the empty text";

    type(QStringLiteral("velto"));
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("velto"));
    QTest::keyClick(host, Qt::Key_Enter);
    ASSERT_EQ(accepted.count(), 2);
    EXPECT_EQ(accepted.at(1).at(0).toString(), QStringLiteral("velto"));

    QTest::keyClick(host, Qt::Key_Up);
    EXPECT_EQ(page->property("up").toInt(), 1) << "a key the text field does not use travels on to the page";
    EXPECT_EQ(escaped.count(), 0);
    QTest::keyClick(host, Qt::Key_Escape);
    EXPECT_EQ(escaped.count(), 1);
    EXPECT_EQ(accepted.count(), 2);

    // Secret: the characters are hidden and the field says it is a password field; `accepted` has them.
    field->setProperty("secret", true);
    type(QStringLiteral("42"));
    EXPECT_NE(input->property("displayText").toString(), QStringLiteral("velto42"));
    QAccessibleInterface* face = accessible(input);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::EditableText);
    EXPECT_TRUE(face->state().passwordEdit);
    QTest::keyClick(host, Qt::Key_Return);
    ASSERT_EQ(accepted.count(), 3);
    EXPECT_EQ(accepted.at(2).at(0).toString(), QStringLiteral("velto42"));
}

TEST_F(ControlsTest, KeyFieldFocusRequestsAndTheTwoWayText) {
    // The page's own value, its edit counter and its edit target, as a settings page binds them.
    QQuickItem* page = make(QStringLiteral(
        "FocusScope { id: page; width: 600; height: 400; property string value: \"first\"; property int request: 5; property int target: 1\n"
        "  Item { objectName: \"elsewhere\" }\n"
        "  KeyField { objectName: \"a\"; width: 500; font_size: 20; label: \"Steam profile\"; text: page.value; onTextChanged: page.value = text; focus_request: page.request; focus_target: page.target === 0 }\n"
        "  KeyField { objectName: \"b\"; y: 150; width: 500; font_size: 20; label: \"Steam Web API key\"; secret: true; focus_request: page.request; focus_target: page.target === 1 } }"));
    QQuickItem* a = part(page, "a");
    QQuickItem* b = part(page, "b");
    QQuickItem* a_input = part(a, "input");
    QQuickItem* b_input = part(b, "input");
    EXPECT_FALSE(focus_inside(page)) << "the request's first value focuses nothing";

    // Changing only the target focuses nothing; a change of the counter focuses the target's field.
    page->setProperty("target", 0);
    EXPECT_FALSE(focus_inside(page));
    page->setProperty("request", 6);
    EXPECT_TRUE(a_input->hasActiveFocus());
    EXPECT_FALSE(focus_inside(b));
    page->setProperty("target", 1);
    EXPECT_TRUE(a_input->hasActiveFocus());
    page->setProperty("request", 7);
    EXPECT_TRUE(b_input->hasActiveFocus());
    // Twice in a row: the focus left in between comes back.
    QQuickItem* elsewhere = part(page, "elsewhere");
    elsewhere->forceActiveFocus();
    EXPECT_FALSE(focus_inside(b));
    page->setProperty("request", 8);
    EXPECT_TRUE(b_input->hasActiveFocus());
    elsewhere->forceActiveFocus();
    page->setProperty("request", 9);
    EXPECT_TRUE(b_input->hasActiveFocus());

    // The page's value shows in the field, typing writes it back, and a later change still arrives.
    EXPECT_EQ(a_input->property("text").toString(), QStringLiteral("first"));
    page->setProperty("target", 0);
    page->setProperty("request", 10);
    ASSERT_TRUE(a_input->hasActiveFocus());
    QTest::keyClick(host, Qt::Key_End);
    type(QStringLiteral("!"));
    EXPECT_EQ(page->property("value").toString(), QStringLiteral("first!"));
    page->setProperty("value", QString());
    EXPECT_EQ(a_input->property("text").toString(), QString()) << "a value the program clears leaves the field";
    EXPECT_EQ(a->property("text").toString(), QString());
}

}  // namespace
}  // namespace velto::ui::testing
