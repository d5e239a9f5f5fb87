// The on-screen keyboard's card in a real window: where the card, its keys and hint sit, the focus
// look of the keys, the field's text and colour in each state, the heading, and a click on a key.
#include "../screen_fixture.hpp"

#include "screens/keyboard/keyboard.hpp"
#include "screens/screen_entries.hpp"

#include <QTest>

namespace velto::screens {
namespace {

using P = TextEntryPurpose;

// The tests open the keyboard with open_text_entry in an exposed window, change it through state
// setters or mouse clicks, and read the result from items found by object name. The number in
// keyboardKey0 to keyboardKey43 is the same number that keyboard_key_index uses, so an item and an
// index can be matched directly. Boxes are mostly measured relative to the card, which keeps them
// independent of the window size. The constants are the colours that items are compared with.
const QColor ACCENT(0xff, 0xb4, 0x54);
const QColor KEY(0x23, 0x27, 0x33);
const QColor LIGHT(0xf3, 0xf4, 0xf7);
const QColor DARK(0x0f, 0x11, 0x17);
const QColor MUTED(0xa8, 0xae, 0xbd);

class KeyboardPanelTest : public testing::ScreenTest {
protected:
    // The text starts empty, and the purpose decides what is being entered, a search unless the
    // test says otherwise.
    void show(QSize size, P purpose = P::Search{}) {
        window->quick_window().resize(size);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window->quick_window()));
        open_text_entry(ui_state(), std::move(purpose), "");
        // The card grows into place; its boxes are measured once it is full size.
        ASSERT_TRUE(QTest::qWaitFor([&] { return item("keyboardOverlay")->property("zoom").toDouble() == 1.0; }));
    }

    // An item's box relative to the card.
    QRectF in_card(const char* name) {
        QQuickItem* found = item(name);
        // A missing item gives an empty box, so the comparison in the test fails instead of the
        // lookup crashing.
        if (!found) return {};
        return found->mapRectToItem(item("keyboardCard"), QRectF(0, 0, found->width(), found->height()));
    }
    // The label is searched for inside its own key, because the name keyLabel is the same in each
    // of them. Gives null when the key itself is not found.
    QQuickItem* label_of(int key) {
        QQuickItem* body = item(("keyboardKey" + std::to_string(key)).c_str());
        return body ? find_in(body, QStringLiteral("keyLabel")) : nullptr;
    }
    // Reads the colour by property name, so the same helper serves a key's background and a text.
    static QColor colour(QQuickItem* item) { return item->property("color").value<QColor>(); }
};

TEST_F(KeyboardPanelTest, TheCardAndItsKeysSitOnTheGrid) {
    show({1280, 720});
    QQuickItem* card = item("keyboardCard");
    // The card is centred: (1280 - 728) / 2 is 276 and (720 - 510) / 2 is 105.
    EXPECT_EQ(card->mapRectToScene(QRectF(0, 0, card->width(), card->height())), QRectF(276, 105, 728, 510));
    EXPECT_EQ(in_card("keyboardHint").topLeft(), QPointF(24, 458));
    EXPECT_EQ(in_card("keyboardField"), QRectF(24, 24, 680, 56));

    struct Place {
        int key;
        QRectF box;
    };
    // Keys 0 to 39 stand in rows of ten, 60 pixels square with gaps of 8, so a key is at x = 24 +
    // 68 * (key % 10) and y = 100 + 68 * (key / 10); key 39 gives 636 and 304. In the bottom row,
    // key 40 spans four columns, 4 * 60 + 3 * 8 = 264, and the other three span two each, 128.
    const Place places[] = {
        {0, {24, 100, 60, 60}},   {9, {636, 100, 60, 60}},  {10, {24, 168, 60, 60}}, {20, {24, 236, 60, 60}},
        {30, {24, 304, 60, 60}},  {39, {636, 304, 60, 60}}, {40, {24, 372, 264, 60}}, {41, {296, 372, 128, 60}},
        {42, {432, 372, 128, 60}}, {43, {568, 372, 128, 60}},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.key);
        EXPECT_EQ(in_card(("keyboardKey" + std::to_string(p.key)).c_str()), p.box);
    }

    // A window smaller than the card: the card keeps its size and overhangs both sides alike.
    window->quick_window().resize(640, 420);
    // Centring gives (640 - 728) / 2 = -44 across and (420 - 510) / 2 = -45 down. The wait is
    // there because the resize may reach the layout later.
    ASSERT_TRUE(QTest::qWaitFor([&] { return card->x() == -44; }));
    EXPECT_EQ(card->y(), -45);
    EXPECT_EQ(card->width(), 728);
}

TEST_F(KeyboardPanelTest, OnlyTheFocusedKeyTakesTheAccent) {
    show({1280, 720});
    // Counting over all 44 keys also catches a key that keeps the accent after the focus has moved
    // on.
    auto focused_keys = [&] {
        int n = 0;
        for (int key = 0; key < 44; ++key) n += colour(item(("keyboardKey" + std::to_string(key)).c_str())) == ACCENT;
        return n;
    };
    EXPECT_EQ(colour(item("keyboardKey0")), ACCENT);
    EXPECT_EQ(focused_keys(), 1);

    state().set_keyboard_key_index(43);
    EXPECT_EQ(colour(item("keyboardKey43")), ACCENT);
    EXPECT_EQ(colour(label_of(43)), DARK);
    // Key 43 carries a word and uses a smaller font than the single characters, 18 against 24
    // pixels.
    EXPECT_EQ(label_of(43)->property("font").value<QFont>().pixelSize(), 18);
    EXPECT_EQ(colour(item("keyboardKey10")), KEY);
    EXPECT_EQ(colour(label_of(10)), LIGHT);
    EXPECT_EQ(label_of(10)->property("font").value<QFont>().pixelSize(), 24);
    EXPECT_EQ(focused_keys(), 1);
    // These are the values just outside 0 to 43. They must leave no key focused, not be clamped to
    // the nearest one.
    for (const int off : {-1, 44}) {
        state().set_keyboard_key_index(off);
        EXPECT_EQ(focused_keys(), 0) << off;
    }
}

TEST_F(KeyboardPanelTest, TheFieldShowsTheTextThePromptOrTheInvitation) {
    show({1280, 720});
    QQuickItem* field = item("keyboardTypedText");
    const QString long_text(80, u'W');
    struct Case {
        const char* name;
        QString title;
        QString typed;
        QString shown;
        QColor colour;
        bool elided;
    };
    const Case cases[] = {
        {"nothing typed, no prompt", {}, {}, QStringLiteral("Type to search your games"), MUTED, false},
        {"nothing typed while naming", QStringLiteral("Name the collection"), {}, QStringLiteral("Name the collection"), MUTED, false},
        {"one character", {}, QStringLiteral("x"), QStringLiteral("x▏"), LIGHT, false},
        {"a name being typed", QStringLiteral("Name the person"), QStringLiteral("Sam"), QStringLiteral("Sam▏"), LIGHT, false},
        {"too long for the field", {}, long_text, long_text + u'▏', LIGHT, true},
    };
    // Typed text comes before the prompt, and the prompt before the general invitation. The bar
    // that marks the cursor is added only once something has been typed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state().set_keyboard_title(c.title);
        state().set_search_text(c.typed);
        settle();
        EXPECT_EQ(field->property("text").toString(), c.shown);
        EXPECT_EQ(colour(field), c.colour);
        // A QML Text keeps its full string when it is elided, so the cut shows only in the
        // truncated property.
        EXPECT_EQ(field->property("truncated").toBool(), c.elided);
        // The width is the same in every case; it must not grow with the text, or the long one
        // would never be elided.
        EXPECT_EQ(field->width(), 648);
        // The heading exists only while there is one, 36 px above the card in line with the keys.
        QQuickItem* heading = find_in(window->quick_window().contentItem(), QStringLiteral("keyboardHeading"));
        EXPECT_EQ(heading != nullptr, !c.title.isEmpty());
        if (heading) {
            EXPECT_EQ(in_card("keyboardHeading").topLeft(), QPointF(24, -36));
            EXPECT_EQ(heading->property("text").toString(), c.title);
        }
    }
}

TEST_F(KeyboardPanelTest, AClickPressesTheKeyUnderThePointer) {
    // A naming purpose is used, so the typed letter goes to the entry's own text and no search is
    // involved.
    show({1280, 720}, P::AddProfile{});
    const QRectF q = item("keyboardKey10")->mapRectToScene(QRectF(0, 0, 60, 60));
    QTest::mouseClick(&window->quick_window(), Qt::LeftButton, {}, q.center().toPoint());
    EXPECT_EQ(state().keyboard_key_index(), 10);
    EXPECT_EQ(state().search_text(), QStringLiteral("q"));
    const QRectF done = item("keyboardKey43")->mapRectToScene(QRectF(0, 0, 128, 60));
    // Clicks two pixels inside the corner, away from the label, to show that the key's whole box
    // takes the press.
    QTest::mouseClick(&window->quick_window(), Qt::LeftButton, {}, done.toRect().topLeft() + QPoint(2, 2));
    EXPECT_EQ(state().keyboard_key_index(), 43);
    // The last key finishes the entry, which has to close the keyboard in the window and clear the
    // overlay in the state.
    EXPECT_FALSE(state().keyboard_open());
    EXPECT_EQ(ui_state().overlay.tag, ui::OverlayKind::None);
}

}  // namespace
}  // namespace velto::screens
