// The hint bar's button names and the eight hints.
#include "screens/home/button_hints.hpp"

#include "ui/ui_state.hpp"

#include <algorithm>

namespace velto::screens {

namespace {

using input::Action;

// By button number: south, east, west, north, left and right shoulder, start, back, left and right
// stick click.
constexpr std::array<std::array<std::string_view, input::MAPPABLE_BUTTONS>, 3> BUTTON_NAMES{{
    {"A", "B", "X", "Y", "LB", "RB", "Menu", "View", "L3", "R3"},
    {"\u2715", "\u25cb", "\u25a1", "\u25b3", "L1", "R1", "Options", "Create", "L3", "R3"},
    {"B", "A", "Y", "X", "L", "R", "+", "-", "L3", "R3"},
}};

struct HintedAction {
    Action action;
    std::string_view text;
};

// The Platform hint sits between Options and Filters; it is built from two actions.
constexpr std::array<HintedAction, 3> BEFORE_PLATFORM{{
    {Action::Confirm, "Open"}, {Action::Search, "Search"}, {Action::Quick, "Options"}}};
constexpr std::array<HintedAction, 4> AFTER_PLATFORM{{
    {Action::Filter, "Filters"}, {Action::Menu, "Menu"}, {Action::Settings, "Settings"}, {Action::Random, "Surprise me"}}};

std::string_view name_for(std::span<const input::ButtonPair> map, input::ControllerFamily family, Action action) {
    const auto pair = std::ranges::find_if(map, [&](const input::ButtonPair& p) { return p.action == action; });
    return pair == map.end() ? std::string_view() : hint_button_name(family, pair->button);
}

}  // namespace

std::string_view hint_button_name(input::ControllerFamily family, std::uint8_t button) {
    if (button >= input::MAPPABLE_BUTTONS) return {};
    return BUTTON_NAMES[static_cast<std::size_t>(family)][button];
}

input::ControllerFamily family_of(std::uint8_t code) {
    return code <= static_cast<std::uint8_t>(input::ControllerFamily::Nintendo) ? static_cast<input::ControllerFamily>(code)
                                                                               : input::ControllerFamily::Xbox;
}

std::array<HintText, HINT_COUNT> button_hint_texts(std::span<const input::ButtonPair> map, input::ControllerFamily family) {
    std::array<HintText, HINT_COUNT> hints;
    std::size_t at = 0;
    for (const HintedAction& hinted : BEFORE_PLATFORM)
        hints[at++] = {std::string(name_for(map, family, hinted.action)), hinted.text};
    // Joined by a space even when a name is missing, so that one face-button name alone shows as text
    // and never as the button's shape.
    std::string platform(name_for(map, family, Action::PreviousTab));
    platform += ' ';
    platform += name_for(map, family, Action::NextTab);
    hints[at++] = {std::move(platform), "Platform"};
    for (const HintedAction& hinted : AFTER_PLATFORM)
        hints[at++] = {std::string(name_for(map, family, hinted.action)), hinted.text};
    return hints;
}

void refresh_button_hints(ui::UiState& state) {
    const input::ButtonMap map = state.button_map ? input::button_map_snapshot(*state.button_map) : input::DEFAULT_BUTTON_MAP;
    ui::MainWindow* window = state.window.upgrade();
    if (!window) return;
    QList<ui::ButtonHintRow> rows;
    for (const HintText& hint : button_hint_texts(map, family_of(state.controller_type)))
        rows.append({QString::fromStdString(hint.glyph),
                     QString::fromUtf8(hint.action_text.data(), static_cast<qsizetype>(hint.action_text.size()))});
    window->state().set_button_hints(std::move(rows));
}

}  // namespace velto::screens
