// The on-screen keyboard: its 44 keys and the moves between them, what the panel shows for each
// purpose, and typing into the open text entry (from the keys, the controller or a real keyboard).
// Opening, committing and pressing a key are the entries of screens/screen_entries.hpp.
#pragma once

#include "input/actions.hpp"
#include "ui/text_entry.hpp"

#include <QString>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace velto::ui {
struct UiState;
}

namespace velto::screens {

using ui::TextEntryPurpose;
using ui::UiState;

/// One key: its label, its row (0 to 4), the first column it covers (0 to 9) and how many it covers.
struct KeyboardKey {
    std::string_view label;
    std::uint8_t row = 0;
    std::uint8_t column = 0;
    std::uint8_t width = 1;
};

inline constexpr std::size_t KEYBOARD_KEY_COUNT = 44;

/// The keys in their fixed order: the rows "1234567890", "QWERTYUIOP", "ASDFGHJKL'", "ZXCVBNM-:.",
/// then "Space", "Delete", "Clear" and "Done" under them. A key's index is its place in this list.
const std::array<KeyboardKey, KEYBOARD_KEY_COUNT>& build_keyboard_keys();

/// The key a direction moves the focus to from key `from`; the same key where it cannot move. Up and
/// down land on the first key of the next row whose span holds the middle of `from`.
std::uint64_t keyboard_step(std::uint64_t from, input::Action action);

/// The heading above the panel and the muted text of its empty field: none for the search, else what
/// is being named or which field is being filled.
QString keyboard_heading(const TextEntryPurpose& purpose);

/// Whether the text is a key, code or sign-in address, which the panel never shows in the clear.
bool is_secret_entry(const TextEntryPurpose& purpose);

/// What the panel's field shows of `text`: the text itself, or one dot per character of a secret.
QString shown_entry_text(const TextEntryPurpose& purpose, std::string_view text);

/// Actions while the keyboard is open: moves, A presses the focused key, B deletes (or closes on an
/// empty text), X adds a space, Y and Menu finish.
void on_screen_keyboard_action(UiState& state, input::Action action);

/// Appends `characters` to the text being typed and shows it (a search re-runs its query).
void type_into_entry(UiState& state, std::string_view characters);
/// Removes the last whole character of the text being typed and shows it.
void delete_from_entry(UiState& state);

/// Hides the keyboard and forgets what was typed for every purpose but the search, so that no key or
/// name lingers in memory or on the panel once the keyboard is gone.
void close_text_entry(UiState& state);

}  // namespace velto::screens
