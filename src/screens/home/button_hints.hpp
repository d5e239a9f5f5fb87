// The Play-mode hint bar's rows: which controller button runs each of the eight hinted actions, in
// the button names of the controller family in use.
#pragma once

#include "input/actions.hpp"
#include "input/gamepad_state.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace velto::ui {
struct UiState;
}

namespace velto::screens {

/// A hint as text: the button's name (empty when no button runs the action) and the action's name.
struct HintText {
    std::string glyph;
    std::string_view action_text;
    bool operator==(const HintText&) const = default;
};

inline constexpr std::size_t HINT_COUNT = 8;

/// The name the hint bar gives button `button` (0 to 9) of a family, such as "A", "✕" or "LB";
/// empty for a number above 9.
std::string_view hint_button_name(input::ControllerFamily family, std::uint8_t button);

/// The family of the byte the controller thread reports; an unknown byte reads as the Xbox style.
input::ControllerFamily family_of(std::uint8_t code);

/// The eight hints in bar order: Open, Search, Options, Platform, Filters, Menu, Settings,
/// Surprise me. Each glyph names the first button that `map` gives the action; the Platform glyph
/// joins the previous and the next platform's buttons with one space, leaving out a missing one.
std::array<HintText, HINT_COUNT> button_hint_texts(std::span<const input::ButtonPair> map, input::ControllerFamily family);

/// Rebuilds the hint bar from the current button map and controller family.
void refresh_button_hints(ui::UiState& state);

}  // namespace velto::screens
