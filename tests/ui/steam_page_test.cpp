// The settings' Steam page in the real window: the highlight of each row, what clicks and Enter send,
// the key field's texts by the stored-key state, the focus handshake, Escape, the layout by mode, and
// what assistive technology learns of the key fields and sets in them.
#include "window_fixture.hpp"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QTest>

#include <fmt/format.h>

namespace velto::ui {
namespace {

using testing::calls;

// Every handler writes to the one shared calls() list, so a comparison with the whole vector
// checks the order and the number of calls as well as their arguments.
void record(std::string call) { calls().push_back(std::move(call)); }

// Drives the real window from both ends: tests set values through state() or send mouse and key
// events, then read item properties, state() and the recorded calls. The handlers only record, so
// any change a test sees in state() after typing was made by the window itself.
class SteamPageTest : public testing::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        MainWindowHandlers handlers;
        handlers.settings_row_activated = [](int row) { record(fmt::format("row({})", row)); };
        handlers.key_field_submitted = [](int field, const QString& text) {
            record(fmt::format("field({}, {})", field, text.toStdString()));
        };
        // Returns false for every key and records nothing, so calls() holds only row and field
        // entries.
        handlers.key_pressed = [](const QString&) { return false; };
        main_window_set_handlers(*window, handlers);
        window->show();
        window->quick_window().requestActivate();
        // Typed keys and active focus need an active window. A failed ASSERT here makes GoogleTest
        // skip the test body, so no test goes on to misleading focus failures.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window->quick_window()));
        state().set_settings_open(true);
        // Section 3 is the page that holds the Steam items looked up by name in the tests.
        state().set_settings_section(3);
        state().set_steam_check_label(QStringLiteral("Check my Steam games"));
        resize(1280, 720);
    }
    // EXPECT is used because ASSERT works only in functions returning void. The message names both
    // the field and the part, as several fields have a part called "input".
    QQuickItem* under(const char* field, const char* part) {
        QQuickItem* found = find_in(item(field), QString::fromLatin1(part));
        EXPECT_NE(found, nullptr) << field << " " << part;
        return found;
    }
    QQuickItem* input(const char* field) { return under(field, "input"); }
    void click(const char* name) {
        QTest::mouseClick(&window->quick_window(), Qt::LeftButton, Qt::NoModifier, centre_of(name));
        settle();
    }
    // Sends one key click per character to the window, not to an item, so the text lands wherever
    // the active focus is. Focus the field first, and call settle() afterwards as the tests do.
    void type(const char* text) {
        for (const char* c = text; *c != 0; ++c) QTest::keyClick(&window->quick_window(), *c);
    }
    // The index is the row number, both for set_settings_row and in the recorded calls:
    // steamKeyPageButton is at index 2 and its click records "row(2)". Keep the order in step with
    // the page.
    static constexpr std::array<const char*, 6> ROWS{"steamProfileField", "steamKeyField", "steamKeyPageButton",
                                                     "steamInstalledOnlyRow", "steamCheckButton", "steamSaleToggle"};
};

TEST_F(SteamPageTest, EachRowIsHighlightedOnlyInsideTheSection) {
    state().set_settings_in_section(true);
    for (int row = 0; row < 6; ++row) {
        state().set_settings_row(row);
        // All six rows are checked for each selected one, so a highlight left behind on the
        // previous row fails as surely as a missing one.
        for (int other = 0; other < 6; ++other)
            EXPECT_EQ(item(ROWS[other])->property("selected").toBool(), other == row) << row << " " << ROWS[other];
    }
    // The row number still changes outside the section, which shows that it cannot light a row by
    // itself.
    state().set_settings_in_section(false);
    for (int row = 0; row < 6; ++row) {
        state().set_settings_row(row);
        for (const char* name : ROWS) EXPECT_FALSE(item(name)->property("selected").toBool()) << name;
    }
}

TEST_F(SteamPageTest, ClicksSendTheirRowsAndEnterSendsTheFields) {
    for (const char* name : {"steamKeyPageButton", "steamInstalledOnlyRow", "steamCheckButton", "steamSaleToggle"}) click(name);
    click("steamProfileField");  // a click into a field only puts the cursor there
    EXPECT_EQ(calls(), (std::vector<std::string>{"row(2)", "row(3)", "row(4)", "row(5)"}));
    // The list keeps growing until it is cleared, and the second comparison expects the field
    // entries alone.
    calls().clear();
    for (const char* name : {"steamProfileField", "steamKeyField"}) {
        input(name)->forceActiveFocus();
        type("abc");
        QTest::keyClick(&window->quick_window(), Qt::Key_Return);
        settle();
    }
    EXPECT_EQ(calls(), (std::vector<std::string>{"field(0, abc)", "field(1, abc)"}));
    EXPECT_EQ(state().steam_profile_field_text(), QStringLiteral("abc")) << "typing reaches the window at once";
    EXPECT_EQ(state().steam_key_field_text(), QStringLiteral("abc"));
}

TEST_F(SteamPageTest, TheKeyFieldsTextsFollowTheStoredKey) {
    // Going back to false at the end shows that the texts follow the state both ways, not just
    // when a key is first stored.
    for (const bool stored : {false, true, false}) {
        state().set_steam_key_stored(stored);
        QQuickItem* key = item("steamKeyField");
        EXPECT_EQ(key->property("placeholder").toString(), stored ? QStringLiteral("Key saved") : QStringLiteral("Paste your key"));
        EXPECT_EQ(key->property("description").toString(),
                  stored ? QStringLiteral("Saved in this computer's keychain. Type a new one to replace it.")
                         : QStringLiteral("32 letters and numbers from Steam's key page. Kept in this computer's keychain."));
    }
    EXPECT_EQ(item("steamProfileField")->property("placeholder").toString(), QStringLiteral("https://steamcommunity.com/id/yourname"));
}

TEST_F(SteamPageTest, FocusRequestsFocusEveryTimeAndEscapeKeepsTheText) {
    QQuickItem* scope = item("settingsKeyScope");
    // The second round asks for the same field again, so the request value does not change and
    // only the new serial can move the focus.
    for (int round = 0; round < 2; ++round) {
        // Takes the focus away first; otherwise the second round would pass merely because the
        // field still had it from the first.
        scope->forceActiveFocus();
        state().set_key_field_focus_request(1);
        // The serial goes up after the field number is set, so the field is already right when the
        // change of serial is noticed. The numbers match those of key_field_submitted: 0 is the
        // profile, 1 the key.
        state().set_key_field_focus_serial(state().key_field_focus_serial() + 1);
        settle();
        EXPECT_TRUE(input("steamKeyField")->hasActiveFocus()) << "request " << round;
    }
    state().set_key_field_focus_request(0);
    state().set_key_field_focus_serial(state().key_field_focus_serial() + 1);
    settle();
    // Fatal, because the typing below would otherwise go to another item.
    ASSERT_TRUE(input("steamProfileField")->hasActiveFocus());
    type("robin");
    QTest::keyClick(&window->quick_window(), Qt::Key_Escape);
    settle();
    EXPECT_TRUE(scope->hasActiveFocus());
    EXPECT_EQ(state().steam_profile_field_text(), QStringLiteral("robin"));
    // Focus requests, typing and Escape submit nothing; in these tests a field is sent by Enter.
    EXPECT_TRUE(calls().empty());
}

TEST_F(SteamPageTest, KeyFieldsTakeTextsFromAssistiveTechnologyAndTheSecretTellsNone) {
    // Qt leaves accessibility off until a client asks for it, so the test turns it on itself.
    QAccessible::setActive(true);
    state().set_steam_key_field_text(QStringLiteral("0123456789abcdef0123456789abcdef"));
    state().set_steam_profile_field_text(QStringLiteral("robin"));
    settle();
    // Qt owns the returned interface, so the test must not delete it.
    QAccessibleInterface* secret = QAccessible::queryAccessibleInterface(input("steamKeyField"));
    ASSERT_NE(secret, nullptr);
    EXPECT_EQ(secret->role(), QAccessible::EditableText);
    EXPECT_EQ(secret->text(QAccessible::Name), QStringLiteral("Steam Web API key"));
    EXPECT_TRUE(secret->state().passwordEdit);
    // The key is the same 16 characters twice, so searching for one half also catches a text that
    // gives away only part of it.
    for (const auto kind : {QAccessible::Name, QAccessible::Description, QAccessible::Value, QAccessible::Help})
        EXPECT_FALSE(secret->text(kind).contains(QStringLiteral("0123456789abcdef"))) << kind;
    // Its text is told as the dots the screen shows.
    QAccessibleTextInterface* text = secret->textInterface();
    ASSERT_NE(text, nullptr);
    // One dot per character: 32 for this key. The length can be learned, the characters cannot.
    EXPECT_EQ(text->text(0, text->characterCount()), QString(32, QChar(0x25CF)));
    ASSERT_NE(secret->parent(), nullptr);
    // Setting the value, or replacing the text as a bridge does, still types a key.
    secret->setText(QAccessible::Value, QStringLiteral("fedcba9876543210fedcba9876543210"));
    settle();
    EXPECT_EQ(state().steam_key_field_text(), QStringLiteral("fedcba9876543210fedcba9876543210"));
    ASSERT_NE(secret->editableTextInterface(), nullptr);
    // The end offset is exclusive, so 0 to characterCount() covers the whole old text, and the 8
    // new characters replace all 32 instead of being added to them.
    secret->editableTextInterface()->replaceText(0, text->characterCount(), QStringLiteral("00112233"));
    settle();
    EXPECT_EQ(state().steam_key_field_text(), QStringLiteral("00112233"));
    // The text interface fetched before the edits is read again and must show the new length, 8
    // dots.
    EXPECT_EQ(text->text(0, text->characterCount()), QString(8, QChar(0x25CF)));

    // The profile is no secret: named by its label, it tells its text and takes a new one.
    QAccessibleInterface* plain = QAccessible::queryAccessibleInterface(input("steamProfileField"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->role(), QAccessible::EditableText);
    EXPECT_EQ(plain->text(QAccessible::Name), QStringLiteral("Steam profile"));
    EXPECT_FALSE(plain->state().passwordEdit);
    EXPECT_EQ(plain->text(QAccessible::Value), QStringLiteral("robin"));
    ASSERT_NE(plain->editableTextInterface(), nullptr);
    ASSERT_NE(plain->textInterface(), nullptr);
    plain->editableTextInterface()->replaceText(0, plain->textInterface()->characterCount(), QStringLiteral("wren"));
    settle();
    EXPECT_EQ(state().steam_profile_field_text(), QStringLiteral("wren"));
}

TEST_F(SteamPageTest, HeightsFollowTheModeAndTheButtonFollowsItsLabel) {
    for (const bool play : {false, true}) {
        state().set_play_mode(play);
        lay_out();
        // The sizes scale with f: the buttons are 2.6 * 15 = 39 high, or 2.6 * 20 = 52 in play
        // mode. Rows with a lower bound may grow beyond it.
        const qreal f = play ? 20 : 15;
        EXPECT_EQ(item("steamKeyPageButton")->height(), 2.6 * f);
        EXPECT_EQ(item("steamCheckButton")->height(), 2.6 * f);
        EXPECT_GE(item("steamInstalledOnlyRow")->height(), 3.2 * f);
        EXPECT_GE(item("steamSaleToggle")->height(), 5 * f);
        EXPECT_GE(item("steamKeyPageButton")->width(), item("steamAccountColumn")->width());
    }
    // The loop ends in play mode, so both label widths are measured at the same scale and differ
    // only by the text.
    const qreal long_width = item("steamCheckButton")->width();
    state().set_steam_check_label(QStringLiteral("Checking…"));
    lay_out();
    EXPECT_LT(item("steamCheckButton")->width(), long_width) << "the width follows the label";
    // The implicit width is what the caption needs to show its text in full, so the button cannot
    // cut it off.
    EXPECT_GE(item("steamCheckButton")->width(), under("steamCheckButton", "caption")->implicitWidth() + 36);
    const qreal block = item("steamCheckBlock")->height();
    EXPECT_EQ(block, item("steamCheckButton")->height()) << "an empty status keeps the block as high as the button";
    // Twelve copies make 372 characters, enough to need several lines and push the block beyond
    // the button's height.
    state().set_steam_status_text(QString(QStringLiteral("A long status line that wraps. ")).repeated(12));
    lay_out();
    EXPECT_GT(item("steamCheckBlock")->height(), block);
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(item("steamCheckButton"));
    ASSERT_NE(button, nullptr);
    // The status is also the button's description, so a screen reader can tell it from the button
    // itself.
    EXPECT_EQ(button->text(QAccessible::Description), state().steam_status_text());
}

}  // namespace
}  // namespace velto::ui
