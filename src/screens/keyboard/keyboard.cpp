// The on-screen keyboard: its keys and moves, what the panel shows, opening it, typing and closing.
#include "screens/keyboard/keyboard.hpp"

#include "screens/handlers.hpp"
#include "screens/library/library_view.hpp"
#include "screens/screen_entries.hpp"
#include "ui/main_view.hpp"
#include "ui/ui_state.hpp"

#include <algorithm>
#include <optional>

namespace velto::screens {

namespace {

using input::Action;
using ui::OverlayKind;

// The order of the keys is a rule that keyboard_step builds on: row by row from the top, left to
// right within each row. Four rows of ten characters take the indexes 0 to 39, and the wide keys
// follow from 40.
constexpr std::array<KeyboardKey, KEYBOARD_KEY_COUNT> make_keys() {
    constexpr std::array<std::string_view, 4> rows{"1234567890", "QWERTYUIOP", "ASDFGHJKL'", "ZXCVBNM-:."};
    std::array<KeyboardKey, KEYBOARD_KEY_COUNT> keys{};
    std::size_t i = 0;
    for (std::size_t row = 0; row < rows.size(); ++row)
        for (std::size_t column = 0; column < rows[row].size(); ++column)
            keys[i++] = {rows[row].substr(column, 1), static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(column), 1};
    // The bottom row spans the same ten columns as the rows above it: widths 4 + 2 + 2 + 2, with
    // each key starting where the one before it ends.
    keys[i++] = {"Space", 4, 0, 4};
    keys[i++] = {"Delete", 4, 4, 2};
    keys[i++] = {"Clear", 4, 6, 2};
    keys[i++] = {"Done", 4, 8, 2};
    return keys;
}

constexpr std::array<KeyboardKey, KEYBOARD_KEY_COUNT> KEYS = make_keys();

// Looked up by field number, so the order here has to match the numbers that an EditField purpose
// carries.
constexpr std::array<const char16_t*, 8> EDITOR_FIELD_LABELS{
    u"Title", u"Year", u"Series", u"Developer", u"Publisher", u"Tags", u"Hours to beat", u"Notes"};
// The labels of the settings pages' key fields.
constexpr std::array<const char16_t*, 5> KEY_FIELD_LABELS{
    u"Steam profile", u"Steam Web API key", u"SteamGridDB API key (optional)", u"Epic's code", u"GOG's address"};

// The text the open entry types into: the library's search, or the entry's own text.
std::string& typed_text(UiState& state) {
    // For a search this is the query's own string, so typing changes the query directly and
    // entry_text plays no part.
    return state.text_entry.is_search() ? state.library_query.search : state.entry_text;
}

// Overwrites the whole buffer before emptying it, so a typed key leaves no copy in this string's memory.
void wipe(std::string& text) {
    // Growing to the full capacity brings bytes left over from a longer text within reach of the
    // fill, and it does not reallocate. With 2 characters in a capacity of 15, all 15 are
    // overwritten and not just 2.
    text.resize(text.capacity());
    std::fill(text.begin(), text.end(), '\0');
    text.clear();
}

// Shows the text after a change; a search is applied at once.
void show_typed_text(UiState& state) {
    ui::MainWindow* window = state.window.upgrade();
    // An entry that is no search changes only the panel, and there in its masked form if it is
    // secret; the library is not queried.
    if (!state.text_entry.is_search()) {
        if (window) window->state().set_search_text(shown_entry_text(state.text_entry, state.entry_text));
        return;
    }
    if (window) {
        const QString search = QString::fromStdString(state.library_query.search);
        // A search is shown twice, in the window's search field and on the keyboard panel, and
        // both have to follow.
        window->state().set_search_field_text(search);
        window->state().set_search_text(search);
    }
    request_library_query(state);
}

void focus_key(UiState& state, std::uint64_t key) {
    state.keyboard_focus = key;
    if (ui::MainWindow* window = state.window.upgrade()) window->state().set_keyboard_key_index(static_cast<int>(key));
}

QList<ui::KeyboardKey> key_rows() {
    QList<ui::KeyboardKey> rows;
    rows.reserve(KEYS.size());
    for (const KeyboardKey& key : KEYS)
        rows.append({QString::fromLatin1(key.label.data(), static_cast<qsizetype>(key.label.size())), key.column, key.row,
                     key.width});
    return rows;
}

}  // namespace

const std::array<KeyboardKey, KEYBOARD_KEY_COUNT>& build_keyboard_keys() { return KEYS; }

std::uint64_t keyboard_step(std::uint64_t from, Action action) {
    if (from >= KEYS.size()) return from;
    const KeyboardKey& key = KEYS[from];
    switch (action) {
    // Left and right stop at the ends of a row. "Q" is index 10 and its left neighbour, index 9,
    // is in the row above, so the focus stays on "Q".
    case Action::Left: return from > 0 && KEYS[from - 1].row == key.row ? from - 1 : from;
    case Action::Right: return from + 1 < KEYS.size() && KEYS[from + 1].row == key.row ? from + 1 : from;
    case Action::Up:
    case Action::Down: {
        if (action == Action::Up ? key.row == 0 : key.row == KEYS.back().row) return from;
        const unsigned target = action == Action::Up ? key.row - 1U : key.row + 1U;
        // Twice the middle of the key, so that a key of any width has a whole-numbered middle.
        const unsigned middle = 2U * key.column + key.width;
        std::optional<std::uint64_t> last;
        for (std::uint64_t i = 0; i < KEYS.size(); ++i) {
            const KeyboardKey& other = KEYS[i];
            if (other.row != target) continue;
            // Picks the key that lies over or under the middle of the current one. From "M"
            // (column 6, width 1) the middle is 13; "Clear" covers 12 up to 16, so Down lands
            // there. From "Space" (column 0, width 4) the middle is 4, and Up lands on "C", which
            // covers 4 up to 6.
            if (2U * other.column <= middle && middle < 2U * (other.column + other.width)) return i;
            // If no key covers the middle, the last key of the target row is taken.
            last = i;
        }
        return last.value_or(from);
    }
    default: return from;
    }
}

QString keyboard_heading(const TextEntryPurpose& purpose) {
    using P = TextEntryPurpose;
    if (purpose.is_search()) return {};
    if (purpose.as<P::NewCollection>()) return QStringLiteral("Name the collection");
    if (purpose.as<P::SmartCollection>()) return QStringLiteral("Name the smart collection");
    if (purpose.as<P::RenameCollection>()) return QStringLiteral("Rename the collection");
    if (purpose.as<P::AddProfile>()) return QStringLiteral("Name the person");
    if (purpose.as<P::RenameProfile>()) return QStringLiteral("Rename the person");
    // By now every other purpose has been tested, and the pointer is used without a null check. A
    // new kind of purpose therefore needs its own line above this one.
    const P::EditField* field = purpose.as<P::EditField>();
    // An editor field number past the end takes the last label, so 9 reads as "Notes"; a settings
    // key number past the end gets an empty heading.
    if (field->field == P::Field::Editor)
        return QString::fromUtf16(EDITOR_FIELD_LABELS[std::min<std::size_t>(field->number, EDITOR_FIELD_LABELS.size() - 1)]);
    return field->number < KEY_FIELD_LABELS.size() ? QString::fromUtf16(KEY_FIELD_LABELS[field->number]) : QString();
}

bool is_secret_entry(const TextEntryPurpose& purpose) {
    // The Steam profile (key field 0) is a public address; the other key fields hold keys and sign-ins.
    const auto* field = purpose.as<TextEntryPurpose::EditField>();
    return field != nullptr && field->field == TextEntryPurpose::Field::SettingsKey && field->number != 0;
}

QString shown_entry_text(const TextEntryPurpose& purpose, std::string_view text) {
    const QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (!is_secret_entry(purpose)) return shown;
    // Counts whole characters and not UTF-16 units, so a character stored as a surrogate pair
    // shows one dot, and one Delete removes one dot.
    return QString(static_cast<qsizetype>(shown.toUcs4().size()), QChar(u'•'));
}

void open_text_entry(UiState& state, TextEntryPurpose purpose, std::string initial_text) {
    // Clears what the previous entry left before the new text takes its place.
    wipe(state.entry_text);
    state.text_entry = std::move(purpose);
    state.entry_text = std::move(initial_text);
    // The state is complete before the window is asked for, so the entry is open and can be typed
    // into even without a window.
    state.overlay.tag = OverlayKind::Keyboard;
    state.keyboard_focus = 0;
    ui::MainWindow* window = state.window.upgrade();
    if (!window) return;
    ui::MainWindowState& props = window->state();
    props.set_keyboard_title(keyboard_heading(state.text_entry));
    // A search shows the query as it stands; the initial text is not used for it.
    props.set_search_text(state.text_entry.is_search() ? QString::fromStdString(state.library_query.search)
                                                       : shown_entry_text(state.text_entry, state.entry_text));
    props.set_keyboard_keys(key_rows());
    props.set_keyboard_key_index(0);
    props.set_keyboard_open(true);
    ui::main_view_focus_keyboard(*window);
}

void on_screen_keyboard_action(UiState& state, Action action) {
    switch (action) {
    case Action::Up:
    case Action::Down:
    case Action::Left:
    case Action::Right: return focus_key(state, keyboard_step(state.keyboard_focus, action));
    case Action::Confirm: return press_keyboard_key(state, static_cast<std::int64_t>(state.keyboard_focus));
    case Action::Back:
        // Back deletes as long as there is text and closes only when there is none: with "ab"
        // typed, the third press closes the keyboard.
        if (typed_text(state).empty()) return close_overlay(state);
        return delete_from_entry(state);
    case Action::Quick: return type_into_entry(state, " ");
    case Action::Search:
    case Action::Menu: return commit_text_entry(state);
    default: return;
    }
}

void press_keyboard_key(UiState& state, std::int64_t index) {
    // A click can still arrive after the keyboard has closed; it must not type into, or commit, an
    // entry that is over.
    if (state.overlay.tag != OverlayKind::Keyboard) return;
    if (index < 0 || static_cast<std::uint64_t>(index) >= KEYS.size()) return;
    // The focus moves to the pressed key before it acts, so after a click the arrows go on from
    // there.
    focus_key(state, static_cast<std::uint64_t>(index));
    const std::string_view label = KEYS[static_cast<std::size_t>(index)].label;
    // The wide keys are recognised by their label, which has to match the one in make_keys. A
    // label changed only there would be typed as a word.
    if (label == "Done") return commit_text_entry(state);
    if (label == "Delete") return delete_from_entry(state);
    if (label == "Space") return type_into_entry(state, " ");
    if (label == "Clear") {
        wipe(typed_text(state));
        return show_typed_text(state);
    }
    std::string typed(label);
    // The labels are capitals but the text is typed in lower case: "Q" gives "q", while digits and
    // signs stay as they are.
    std::transform(typed.begin(), typed.end(), typed.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    type_into_entry(state, typed);
}

void type_into_entry(UiState& state, std::string_view characters) {
    typed_text(state).append(characters);
    show_typed_text(state);
}

void delete_from_entry(UiState& state) {
    std::string& text = typed_text(state);
    // The text is moved out and the shortened result assigned back to the same string, which may
    // be the search query itself.
    text = drop_last_character(std::move(text));
    show_typed_text(state);
}

// Ends the entry's text and the panel only. The search query stays, so a search goes on filtering
// the library after the keyboard has closed, and the overlay's tag is left to the caller.
void close_text_entry(UiState& state) {
    wipe(state.entry_text);
    if (ui::MainWindow* window = state.window.upgrade()) {
        window->state().set_keyboard_open(false);
        window->state().set_search_text({});
    }
}

}  // namespace velto::screens
