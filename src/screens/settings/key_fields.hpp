// The settings rows that hold a text field: moving the keyboard focus into the field, or opening
// the on-screen keyboard for it when the person uses a controller.
#pragma once

#include <cstdint>

namespace velto::ui {
struct UiState;
}

namespace velto::screens {

using ui::UiState;

/// Activates the row of key field `field` (0 Steam profile, 1 Steam Web API key, 2 SteamGridDB key,
/// 3 Epic's code, 4 GOG's address).
void activate_key_field(UiState& state, std::uint8_t field);

}  // namespace velto::screens
