// The action names, the keyboard's key table and the button map look-up.
#include "input/actions.hpp"

namespace velto::input {

namespace {

// Indexed by code.
constexpr std::array<std::string_view, ACTION_COUNT> ACTION_NAMES{
    "Up", "Down", "Left", "Right", "PageUp", "PageDown", "First", "Last",
    "JumpPrevious", "JumpNext", "Confirm", "Back", "Search", "Filter", "Details", "Context",
    "NextTab", "PreviousTab", "Menu", "About", "Settings", "Random", "Quick", "Hub",
};

// The one Unicode scalar value that makes up all of `text`, or none when the text is empty, holds
// more than one character or is not well-formed UTF-8 (overlong forms and surrogates included).
std::optional<char32_t> single_scalar(std::string_view text) {
    if (text.empty() || text.size() > 4) return std::nullopt;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t smallest = 0;
    if (lead < 0x80) {
        length = 1, value = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, smallest = 0x10000;
    } else {
        return std::nullopt;
    }
    if (text.size() != length) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
        value = (value << 6) | (byte(i) & 0x3F);
    }
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    return value;
}

struct SpecialKey {
    char32_t character;
    Action action;
};

// The window's characters for keys that type nothing, in the order they are compared.
constexpr std::array<SpecialKey, 14> SPECIAL_KEYS{{
    {0xF700, Action::Up},
    {0xF701, Action::Down},
    {0xF702, Action::Left},
    {0xF703, Action::Right},
    {0xF72C, Action::PageUp},
    {0xF72D, Action::PageDown},
    {0xF729, Action::First},
    {0xF72B, Action::Last},
    {0x000A, Action::Confirm},  // Return and Enter
    {0x0020, Action::Confirm},  // Space
    {0x001B, Action::Back},     // Escape
    {0x0009, Action::NextTab},
    {0x0019, Action::PreviousTab},  // Backtab: Shift with Tab
    {0xF704, Action::About},        // F1
}};

// The typed characters from "/" to "x" that have an action; every other one in that range has none.
constexpr char32_t FIRST_TYPED = U'/';
constexpr char32_t LAST_TYPED = U'x';

constexpr auto TYPED_KEYS = [] {
    std::array<std::uint8_t, LAST_TYPED - FIRST_TYPED + 1> table{};
    table.fill(NO_ACTION);
    const auto set = [&](char32_t c, Action action) { table[c - FIRST_TYPED] = static_cast<std::uint8_t>(action); };
    const auto set_letter = [&](char lower, Action action) {
        set(static_cast<char32_t>(lower), action);
        set(static_cast<char32_t>(lower - 'a' + 'A'), action);
    };
    set(U'/', Action::Search);
    set(U'[', Action::JumpPrevious);
    set(U']', Action::JumpNext);
    set_letter('c', Action::Context);
    set_letter('e', Action::Hub);
    set_letter('f', Action::Filter);
    set_letter('i', Action::Details);
    set_letter('m', Action::Menu);
    set_letter('r', Action::Random);
    set_letter('s', Action::Settings);
    set_letter('x', Action::Quick);
    return table;
}();

}  // namespace

std::optional<Action> action_from_code(std::uint8_t code) {
    if (code >= ACTION_COUNT) return std::nullopt;
    return static_cast<Action>(code);
}

std::string_view action_name(Action action) { return ACTION_NAMES.at(static_cast<std::size_t>(action)); }

bool is_repeating(Action action) {
    const auto code = static_cast<std::uint8_t>(action);
    return code <= static_cast<std::uint8_t>(Action::PageDown) || action == Action::JumpPrevious ||
           action == Action::JumpNext;
}

std::optional<Action> key_to_action(std::string_view key_text) {
    const auto character = single_scalar(key_text);
    if (!character) return std::nullopt;
    for (const auto& key : SPECIAL_KEYS)
        if (key.character == *character) return key.action;
    if (*character < FIRST_TYPED || *character > LAST_TYPED) return std::nullopt;
    return action_from_code(TYPED_KEYS[*character - FIRST_TYPED]);
}

std::optional<Action> action_for_button(std::span<const ButtonPair> map, std::uint8_t button_number) {
    for (const auto& pair : map)
        if (pair.button == button_number) return pair.action;
    return std::nullopt;
}

}  // namespace velto::input
