// The on-screen keyboard: moving over the keys, the headings and masking of each purpose, the step
// Done takes for each purpose, and the keyboard driven through a real window with a real database
// thread behind the search.
#include "../screen_fixture.hpp"

#include "screens/dispatcher.hpp"
#include "screens/keyboard/keyboard.hpp"
#include "screens/keyboard/keyboard_commit.hpp"
#include "screens/screen_entries.hpp"
#include "support/temp_dir.hpp"

#include <functional>

namespace velto::screens {
namespace {

using input::Action;
using ui::OverlayKind;
using P = TextEntryPurpose;

// The index of the key with this label.
std::uint64_t key_of(std::string_view label) {
    const auto& keys = build_keyboard_keys();
    for (std::uint64_t i = 0; i < keys.size(); ++i)
        if (keys[i].label == label) return i;
    // ADD_FAILURE records the error without stopping the test, so a mistyped label is reported by
    // name. The index returned after it is one past the last key, which as a click types nothing.
    ADD_FAILURE() << "no key " << label;
    return keys.size();
}

// The list order is part of the contract, since clicks, focus and moves all use the index into it.
// Index 23 is "F": row 23 / 10 = 2, column 23 % 10 = 3.
TEST(KeyboardKeys, FourRowsOfTenAndTheWideKeys) {
    const auto& keys = build_keyboard_keys();
    std::string characters;
    for (std::size_t i = 0; i < 40; ++i) {
        EXPECT_EQ(keys[i].row, i / 10);
        EXPECT_EQ(keys[i].column, i % 10);
        EXPECT_EQ(keys[i].width, 1);
        characters += keys[i].label;
    }
    // Joining the labels checks the order of all forty keys at once, including the punctuation
    // that fills the ends of the third and fourth rows.
    EXPECT_EQ(characters, "1234567890QWERTYUIOPASDFGHJKL'ZXCVBNM-:.");
    struct Wide {
        std::string_view label;
        std::uint8_t column;
        std::uint8_t width;
    };
    // The wide keys follow the characters at indexes 40 to 43. Their widths add up to ten (4 + 2 +
    // 2 + 2), so the last row spans the same columns as the rows above, and each key starts where
    // the one before it ends.
    const Wide wide[] = {{"Space", 0, 4}, {"Delete", 4, 2}, {"Clear", 6, 2}, {"Done", 8, 2}};
    for (std::size_t i = 0; i < std::size(wide); ++i) {
        SCOPED_TRACE(wide[i].label);
        EXPECT_EQ(keys[40 + i].label, wide[i].label);
        EXPECT_EQ(keys[40 + i].row, 4);
        EXPECT_EQ(keys[40 + i].column, wide[i].column);
        EXPECT_EQ(keys[40 + i].width, wide[i].width);
    }
}

TEST(KeyboardKeys, Moves) {
    struct Case {
        std::string_view from;
        Action action;
        std::string_view to;
    };
    // The edges do not wrap. Going down, a wide key catches each column it covers, so Z, X, C and
    // V (columns 0 to 3) all reach Space. Going up leads to the column at the key's start plus
    // half its width: Space to 0 + 2, which is C, and Done to 8 + 1, which is the full stop.
    // Confirm leaves the focus alone.
    const Case cases[] = {
        {"1", Action::Up, "1"},           {"Q", Action::Up, "1"},          {"P", Action::Down, "'"},
        {"A", Action::Left, "A"},         {"S", Action::Left, "A"},        {"P", Action::Right, "P"},
        {"Space", Action::Right, "Delete"}, {"Delete", Action::Left, "Space"}, {"Done", Action::Right, "Done"},
        {"Z", Action::Down, "Space"},     {"X", Action::Down, "Space"},    {"C", Action::Down, "Space"},
        {"V", Action::Down, "Space"},     {"B", Action::Down, "Delete"},   {"N", Action::Down, "Delete"},
        {"M", Action::Down, "Clear"},     {"-", Action::Down, "Clear"},    {":", Action::Down, "Done"},
        {".", Action::Down, "Done"},      {"Done", Action::Down, "Done"},  {"Space", Action::Up, "C"},
        {"Delete", Action::Up, "N"},      {"Clear", Action::Up, "-"},      {"Done", Action::Up, "."},
        {"G", Action::Confirm, "G"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " " + std::string(input::action_name(c.action)));
        EXPECT_EQ(build_keyboard_keys()[keyboard_step(key_of(c.from), c.action)].label, c.to);
    }
    EXPECT_EQ(keyboard_step(44, Action::Up), 44u);  // a focus off the keys stays where it is
}

TEST(KeyboardTexts, HeadingsAndMasksByPurpose) {
    using F = P::Field;
    struct Case {
        const char* name;
        P purpose;
        const char* heading;
        bool secret;
    };
    // An editor field number past the end takes the last heading, so 12 reads "Notes". Among the
    // settings fields, 0 is shown in clear and 1 to 4 are masked.
    const Case cases[] = {
        {"search", P::Search{}, "", false},
        {"new collection", P::NewCollection{true, 4}, "Name the collection", false},
        {"smart collection", P::SmartCollection{}, "Name the smart collection", false},
        {"collection rename", P::RenameCollection{3}, "Rename the collection", false},
        {"new person", P::AddProfile{}, "Name the person", false},
        {"person rename", P::RenameProfile{2}, "Rename the person", false},
        {"editor year", P::EditField{F::Editor, 1}, "Year", false},
        {"editor past Notes", P::EditField{F::Editor, 12}, "Notes", false},
        {"Steam profile", P::EditField{F::SettingsKey, 0}, "Steam profile", false},
        {"Steam Web API key", P::EditField{F::SettingsKey, 1}, "Steam Web API key", true},
        {"SteamGridDB key", P::EditField{F::SettingsKey, 2}, "SteamGridDB API key (optional)", true},
        {"Epic code", P::EditField{F::SettingsKey, 3}, "Epic's code", true},
        {"GOG address", P::EditField{F::SettingsKey, 4}, "GOG's address", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keyboard_heading(c.purpose), QString::fromUtf8(c.heading));
        // The sample is four bytes long but three characters, because é takes two bytes; a mask
        // counted in bytes would show four dots.
        EXPECT_EQ(is_secret_entry(c.purpose), c.secret);
        // One dot a character, whatever its length in bytes.
        EXPECT_EQ(shown_entry_text(c.purpose, "a\xc3\xa9z"), c.secret ? QStringLiteral("•••") : QStringLiteral("aéz"));
    }
}

// text_entry_commit turns a purpose and its text into a plain value, so each case can be compared
// directly, with no window or database.
TEST(KeyboardCommit, EachPurposeHandsTheTextToItsOwner) {
    using F = P::Field;
    storage::Rules view;
    // Rules that differ from the defaults make both mistakes visible: a smart collection that
    // loses them, and an ordinary collection that picks them up.
    view.developer = "Riverside";
    view.min_stars = 4;
    struct Case {
        const char* name;
        P purpose;
        TextEntryCommit step;
    };
    // A search has nothing left to do at Done, because each key has already searched. The game's
    // id goes along when the flag is true and is dropped when it is false. Out-of-range numbers
    // differ by kind: editor field 9 is brought back to 7, the last one, while settings field 5
    // gives no step at all.
    const Case cases[] = {
        {"search", P::Search{}, commit::Nothing{}},
        {"collection for the menu's game", P::NewCollection{true, 7}, commit::CreateCollection{"Racing", {}, 7}},
        {"collection without the game", P::NewCollection{false, 7}, commit::CreateCollection{"Racing", {}, {}}},
        {"smart collection keeps the view's rules", P::SmartCollection{}, commit::CreateCollection{"Racing", view, {}}},
        {"collection rename", P::RenameCollection{3}, commit::RenameCollection{3, "Racing"}},
        {"new person", P::AddProfile{}, commit::AddProfile{"Racing"}},
        {"person rename", P::RenameProfile{2}, commit::RenameProfile{2, "Racing"}},
        {"editor tags", P::EditField{F::Editor, 5}, commit::EditorField{5, "Racing"}},
        {"editor past Notes", P::EditField{F::Editor, 9}, commit::EditorField{7, "Racing"}},
        {"Epic code", P::EditField{F::SettingsKey, 3}, commit::KeyField{3, "Racing"}},
        {"no such key field", P::EditField{F::SettingsKey, 5}, commit::Nothing{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text_entry_commit(c.purpose, "Racing", view), c.step);
    }
    EXPECT_EQ(key_field_section(0), "Steam");
    EXPECT_EQ(key_field_section(1), "Steam");
    EXPECT_EQ(key_field_section(2), "More art");
    EXPECT_EQ(key_field_section(4), "Other stores");
}

// The fixture gives each test Play mode over a started database with ten games shown. Its helpers
// stand for three input routes that the tests mix: act for controller actions, press for clicks on
// the drawn keys, and type for a real keyboard.
class KeyboardTest : public testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        start_database(dir.path(), 12);
        show_games(10);
        ui_state().play_mode = true;
    }

    void act(Action action) { dispatch_input_action(ui_state(), action); }
    void press(std::string_view label) { state().keyboard_key_pressed(static_cast<int>(key_of(label))); }
    bool type(const char* key) { return state().key_pressed(QString::fromUtf8(key)); }
    // The overlay in the UI state and the window's own flag must agree; checking one alone would
    // miss a window that was not updated.
    bool keyboard_shown() { return ui_state().overlay.tag == OverlayKind::Keyboard && state().keyboard_open(); }

    velto::testing::TempDir dir;
};

TEST_F(KeyboardTest, OpeningShowsTheSearchOrTheGivenText) {
    ui::UiState& s = ui_state();
    s.library_query.search = "racing";
    // A marker value, to show below that opening the search leaves the overlay's payload as it
    // was.
    s.overlay.payload = 9;
    act(Action::Search);
    EXPECT_TRUE(keyboard_shown());
    EXPECT_EQ(s.overlay.payload, 9);
    EXPECT_TRUE(s.text_entry.is_search());
    EXPECT_EQ(state().keyboard_title(), QString());
    EXPECT_EQ(state().search_text(), QStringLiteral("racing"));
    // A search edits the library query directly, so the separate text used by the other purposes
    // stays empty.
    EXPECT_EQ(s.entry_text, "");
    EXPECT_EQ(state().keyboard_keys()->count(), 44);
    EXPECT_EQ(state().keyboard_key_index(), 0);

    // Moves off the first key, so that the return to index 0 below proves a reset.
    act(Action::Right);
    open_text_entry(s, P::NewCollection{}, "");
    EXPECT_EQ(state().keyboard_title(), QStringLiteral("Name the collection"));
    EXPECT_EQ(state().search_text(), QString());
    EXPECT_EQ(state().keyboard_key_index(), 0);  // a new entry starts on the first key again
    // Opened over the entry before it, without closing: the new purpose and text replace the old
    // ones.
    open_text_entry(s, P::RenameProfile{1}, "Sam");
    EXPECT_EQ(state().keyboard_title(), QStringLiteral("Rename the person"));
    EXPECT_EQ(state().search_text(), QStringLiteral("Sam"));
    EXPECT_EQ(s.entry_text, "Sam");
}

TEST_F(KeyboardTest, ALiveSearchRequeriesOnEveryKey) {
    ui::UiState& s = ui_state();
    act(Action::Search);
    struct Step {
        const char* name;
        std::function<void()> input;
        std::string search;
    };
    // Each step continues from the text the step before it left, so the order matters. Drawn
    // letter keys type small letters, while a real keyboard keeps the case it sends.
    const Step steps[] = {
        {"the Q key types a small q", [&] { press("Q"); }, "q"},
        {"a real keyboard types as typed", [&] { type("Q"); }, "qQ"},
        {"X adds a space", [&] { act(Action::Quick); }, "qQ "},
        {"the apostrophe key", [&] { press("'"); }, "qQ '"},
        {"B deletes", [&] { act(Action::Back); }, "qQ "},
        {"the Delete key deletes", [&] { press("Delete"); }, "qQ"},
        {"Backspace deletes", [&] { type("\b"); }, "q"},
        {"Space", [&] { press("Space"); }, "q "},
        {"Clear empties the search", [&] { press("Clear"); }, ""},
        {"Delete on nothing still searches", [&] { press("Delete"); }, ""},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Counted afresh for each step, so the check below means exactly one new query per key,
        // even when Delete finds nothing to remove.
        const std::uint64_t before = queries();
        step.input();
        EXPECT_EQ(s.library_query.search, step.search);
        // The search field and the keyboard's own line are separate properties of the window, and
        // both must follow the query.
        EXPECT_EQ(state().search_field_text(), QString::fromStdString(step.search));
        EXPECT_EQ(state().search_text(), QString::fromStdString(step.search));
        EXPECT_EQ(queries(), before + 1);
        EXPECT_TRUE(keyboard_shown());
    }
    // B on an empty search closes the keyboard; the search stays empty.
    act(Action::Back);
    EXPECT_FALSE(keyboard_shown());
    EXPECT_EQ(s.library_query.search, "");
}

TEST_F(KeyboardTest, TheControllerMovesAndTypes) {
    ui::UiState& s = ui_state();
    open_text_entry(s, P::AddProfile{}, "");
    // The path is 1, Q, A, S, W, or indexes 0, 10, 20, 21 and 11.
    for (const Action move : {Action::Down, Action::Down, Action::Right, Action::Up}) act(move);
    EXPECT_EQ(s.keyboard_focus, key_of("W"));
    EXPECT_EQ(state().keyboard_key_index(), static_cast<int>(key_of("W")));
    act(Action::Confirm);
    // Typing leaves the focus on the key, so a second Confirm repeats the letter.
    act(Action::Confirm);
    EXPECT_EQ(s.entry_text, "ww");
    EXPECT_EQ(state().search_text(), QStringLiteral("ww"));
    // A click moves the focus to the clicked key.
    press("Z");
    EXPECT_EQ(state().keyboard_key_index(), static_cast<int>(key_of("Z")));
    EXPECT_EQ(s.entry_text, "wwz");
    // Keys outside the list, or a click once the keyboard has closed, type nothing.
    state().keyboard_key_pressed(44);
    state().keyboard_key_pressed(-1);
    EXPECT_EQ(s.entry_text, "wwz");
    // An action with no use on the keyboard must neither close it nor type.
    act(Action::Filter);
    EXPECT_TRUE(keyboard_shown());
    act(Action::Menu);  // Done
    EXPECT_FALSE(keyboard_shown());
    // Closing puts the purpose back to search. A late click that was still accepted would
    // therefore change the library search, which is why the query and the query count are checked
    // below.
    EXPECT_TRUE(s.text_entry.is_search());
    const std::uint64_t before = queries();
    press("Done");
    press("Q");
    EXPECT_EQ(s.overlay.tag, OverlayKind::None);
    EXPECT_EQ(s.entry_text, "");
    EXPECT_EQ(s.library_query.search, "");
    EXPECT_EQ(queries(), before);
}

TEST_F(KeyboardTest, DeletingRemovesWholeCharacters) {
    ui::UiState& s = ui_state();
    open_text_entry(s, P::RenameCollection{1}, "Caf\xc3\xa9");  // "Café"
    // The é is two bytes, so this must take both: five bytes become three. Removing one byte would
    // leave broken UTF-8.
    press("Delete");
    EXPECT_EQ(s.entry_text, "Caf");
    open_text_entry(s, P::RenameCollection{1}, "\xf0\x9f\x8e\xae");  // one character of four bytes
    // B deletes while there is text and closes the keyboard once there is none, so this press must
    // leave it open.
    act(Action::Back);
    EXPECT_EQ(s.entry_text, "");
    EXPECT_EQ(state().search_text(), QString());
    press("Delete");  // on an empty text the Delete key does not close the keyboard
    EXPECT_TRUE(keyboard_shown());
}

TEST_F(KeyboardTest, ASecretKeyIsMaskedAndForgotten) {
    ui::UiState& s = ui_state();
    const P steam_key = P::EditField{P::Field::SettingsKey, 1};
    // Escape goes through key handling while close_overlay is called directly; the secret must be
    // wiped on either route.
    for (const auto& close : std::vector<std::function<void()>>{[&] { type("\x1b"); },
                                                               [&] { close_overlay(s); }}) {
        open_text_entry(s, steam_key, "");
        EXPECT_EQ(state().keyboard_title(), QStringLiteral("Steam Web API key"));
        for (const char* key : {"A", "B", "1", "2"}) press(key);
        type("F");
        // The four clicks come out small and the typed F stays a capital, five characters in all.
        EXPECT_EQ(s.entry_text, "ab12F");
        EXPECT_EQ(state().search_text(), QStringLiteral("•••••"));
        // Screen readers get this description, so masking the visible line alone would still give
        // the key away.
        EXPECT_FALSE(state().keyboard_accessible_description().contains(QStringLiteral("ab12")));
        act(Action::Back);
        EXPECT_EQ(state().search_text(), QStringLiteral("••••"));
        close();
        EXPECT_FALSE(keyboard_shown());
        EXPECT_EQ(s.entry_text, "");
        EXPECT_EQ(state().search_text(), QString());
        // The secret must not spill into the search, which is the purpose the keyboard falls back
        // to on closing.
        EXPECT_EQ(s.library_query.search, "");
    }
}

TEST_F(KeyboardTest, DoneOnAKeyFieldReturnsToItsSettings) {
    ui::UiState& s = ui_state();
    struct Case {
        std::uint8_t field;
        std::uint8_t section;
        // A pointer to the getter lets one loop read a different window property for each case.
        const QString& (ui::MainWindowState::*text)() const;
        QString left;  ///< what the field holds after its owner took the text
    };
    // A Steam key leaves the screen as soon as it is submitted, accepted or not.
    const Case cases[] = {
        {0, 3, &ui::MainWindowState::steam_profile_field_text, QStringLiteral("k9")},
        {1, 3, &ui::MainWindowState::steam_key_field_text, QString()},
        {2, 5, &ui::MainWindowState::steamgriddb_key_field_text, QStringLiteral("k9")},
        {3, 8, &ui::MainWindowState::epic_code_field_text, QStringLiteral("k9")},
        {4, 8, &ui::MainWindowState::gog_address_field_text, QStringLiteral("k9")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        open_text_entry(s, P::EditField{P::Field::SettingsKey, c.field}, "");
        press("K");
        press("9");
        press("Done");
        EXPECT_FALSE(state().keyboard_open());
        EXPECT_EQ(s.overlay.tag, OverlayKind::Settings);
        EXPECT_TRUE(state().settings_open());
        // Fields 0 and 1 share a section, as do 3 and 4, so the section cannot be worked out from
        // the field number by a fixed offset.
        EXPECT_EQ(state().settings_section(), c.section);
        EXPECT_EQ((state().*c.text)(), c.left);
        EXPECT_EQ(s.entry_text, "");
        EXPECT_EQ(state().search_text(), QString());
        // Done leaves the settings open; closing them lets the next case start with no overlay.
        close_overlay(s);
    }
}

TEST_F(KeyboardTest, DoneOnAnEditorFieldWritesIt) {
    ui::UiState& s = ui_state();
    state().set_editor_series_text(QStringLiteral("Old"));
    // The caller passes the field's present text in, and typing adds to its end: "Old", a space
    // from Quick, then "2".
    open_text_entry(s, P::EditField{P::Field::Editor, 2}, "Old");
    EXPECT_EQ(state().keyboard_title(), QStringLiteral("Series"));
    act(Action::Quick);
    press("2");
    // The action that opens the search elsewhere finishes the entry while the keyboard is open.
    act(Action::Search);  // Y: done
    EXPECT_FALSE(keyboard_shown());
    EXPECT_EQ(state().editor_series_text(), QStringLiteral("Old 2"));
    // Field 2 is the series; a neighbouring field must stay untouched.
    EXPECT_EQ(state().editor_title_text(), QString());

    // Closed without Done, nothing reaches the field.
    open_text_entry(s, P::EditField{P::Field::Editor, 2}, "Old 2");
    // The entry now reads "Old 2x", so a field that changed on Escape would show the extra letter.
    press("X");
    type("\x1b");
    EXPECT_EQ(state().editor_series_text(), QStringLiteral("Old 2"));
}

}  // namespace
}  // namespace velto::screens
