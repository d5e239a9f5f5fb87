// Button-map text: names of buttons and mappable actions, parsing with the permutation check.
#include "input/button_map.hpp"

#include <bitset>

namespace velto::input {

namespace {

// Converts between the button-map setting text and a ButtonMap. parse_button_map gives the text to
// parse_strict, which looks each name up in the two tables below and yields either a full
// one-to-one map or nothing; one bad pair therefore discards the whole text in favour of the
// default map. format_button_map reads the same tables the other way. A button's number is its
// position in BUTTON_NAMES, so reordering that table changes what each name refers to.
constexpr std::array<std::string_view, MAPPABLE_BUTTONS> BUTTON_NAMES{
    "south", "east", "west", "north", "lb", "rb", "start", "back", "l3", "r3"};

struct ActionName {
    Action action;
    std::string_view name;
};

constexpr std::array<ActionName, MAPPABLE_BUTTONS> ACTION_NAMES{{
    {Action::Confirm, "confirm"},
    {Action::Back, "back"},
    {Action::Search, "search"},
    {Action::Filter, "filters"},
    {Action::NextTab, "next"},
    {Action::PreviousTab, "previous"},
    {Action::Menu, "menu"},
    {Action::Settings, "settings"},
    {Action::Random, "random"},
    {Action::Quick, "quick"},
}};

std::optional<std::uint8_t> button_of_name(std::string_view name) {
    for (std::uint8_t i = 0; i < BUTTON_NAMES.size(); ++i) {
        if (BUTTON_NAMES[i] == name) return i;
    }
    return std::nullopt;
}

std::optional<std::size_t> action_index_of_name(std::string_view name) {
    for (std::size_t i = 0; i < ACTION_NAMES.size(); ++i) {
        if (ACTION_NAMES[i].name == name) return i;
    }
    return std::nullopt;
}

std::string_view action_setting_name(Action action) {
    for (const auto& entry : ACTION_NAMES) {
        if (entry.action == action) return entry.name;
    }
    return {};
}

// Names must match exactly: a space after a comma or a capital letter rejects the text.
std::optional<ButtonMap> parse_strict(std::string_view text) {
    ButtonMap map{};
    std::bitset<MAPPABLE_BUTTONS> buttons_seen;
    std::bitset<MAPPABLE_BUTTONS> actions_seen;
    std::size_t count = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        const std::string_view entry = text.substr(start, comma == std::string_view::npos ? text.npos : comma - start);
        const std::size_t equals = entry.find('=');
        // The count test comes before the write to map, so a surplus pair never lands past the
        // array's end. Empty text and a trailing comma both produce an empty entry, which has no
        // '=' and fails here.
        if (equals == std::string_view::npos || count == MAPPABLE_BUTTONS) return std::nullopt;
        const auto button = button_of_name(entry.substr(0, equals));
        const auto action = action_index_of_name(entry.substr(equals + 1));
        // "south=confirm,south=back" fails at its second pair because south is already marked.
        if (!button || !action || buttons_seen[*button] || actions_seen[*action]) return std::nullopt;
        buttons_seen.set(*button);
        actions_seen.set(*action);
        map[count++] = {*button, ACTION_NAMES[*action].action};
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    // Repeats were refused above, so a full count means every button and action appears once.
    if (count != MAPPABLE_BUTTONS) return std::nullopt;
    return map;
}

}  // namespace

std::string_view button_setting_name(std::uint8_t button_number) {
    return button_number < BUTTON_NAMES.size() ? BUTTON_NAMES[button_number] : std::string_view{};
}

ButtonMap parse_button_map(std::string_view text) {
    if (const auto map = parse_strict(text)) return *map;
    return DEFAULT_BUTTON_MAP;
}

std::string format_button_map(const ButtonMap& map) {
    std::string text;
    for (const auto& pair : map) {
        if (!text.empty()) text += ',';
        text += button_setting_name(pair.button);
        text += '=';
        text += action_setting_name(pair.action);
    }
    return text;
}

}  // namespace velto::input
