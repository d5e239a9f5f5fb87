// The controller's button map as the "button_map" setting writes it: "south=confirm,east=back,...".
#pragma once

#include "input/actions.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace velto::input {

/// Ten pairs: every button 0 to 9 once and every mappable action once.
using ButtonMap = std::array<ButtonPair, MAPPABLE_BUTTONS>;

/// The button's name in the setting ("south" ... "r3"), or empty for a number above 9.
std::string_view button_setting_name(std::uint8_t button_number);

/// The map of a setting text; the default map when the text is empty or not a valid map.
ButtonMap parse_button_map(std::string_view text);

/// The setting text of `map`, pairs in map order.
std::string format_button_map(const ButtonMap& map);

}  // namespace velto::input
