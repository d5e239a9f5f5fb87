// The program's side of the window's 24 callbacks: each handler borrows the UI state for its run and
// hands the work to the dispatcher or the screen it concerns.
#pragma once

#include "ui/main_window.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace velto::screens {

/// Every handler, for start-up to set once.
ui::MainWindowHandlers callback_handlers();

/// What a key does in an open text entry.
enum class TypedKey { NotTyped, Backspace, Commit, Cancel, Character };
/// The meaning of a key text (UTF-8) while typing: exactly one character, else not typed.
TypedKey typed_key(std::string_view key);

/// The text without its last character (a whole UTF-8 sequence); an empty text stays empty.
std::string drop_last_character(std::string text);

/// An index from the interface that must name one of `count` things; none when it does not.
std::optional<std::uint64_t> index_within(int index, std::uint64_t count);

}  // namespace velto::screens
