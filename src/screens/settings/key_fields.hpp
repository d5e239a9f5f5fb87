// The settings rows that hold a text field: moving the keyboard focus into the field, or opening
// the on-screen keyboard for it when the person uses a controller.
#pragma once

#include <cstdint>

namespace velto::ui {
struct UiState;
}

namespace velto::screens {

using ui::UiState;

/// The key fields, by number: the same numbers the pages send with Enter.
namespace key_field {
inline constexpr std::uint8_t STEAM_PROFILE = 0;
inline constexpr std::uint8_t STEAM_KEY = 1;
inline constexpr std::uint8_t STEAMGRIDDB_KEY = 2;
inline constexpr std::uint8_t EPIC_CODE = 3;
inline constexpr std::uint8_t GOG_ADDRESS = 4;
}  // namespace key_field

/// Activates the row of key field `field`, one of `key_field`.
void activate_key_field(UiState& state, std::uint8_t field);

}  // namespace velto::screens
