// The settings' fixed tables and the texts their rows show: the sections and their row counts, the
// Controller page's rows and button names, the steps of the stepped rows and the messages of the
// Library and Sound rows. Plain values in, plain values out.
#pragma once

#include "input/actions.hpp"
#include "input/button_map.hpp"
#include "input/gamepad_state.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velto::screens {

struct SettingsSection {
    std::string_view name;
    std::uint64_t rows = 0;
};

/// The sections in tab order; the index is the section number the tabs and the window use.
inline constexpr std::array<SettingsSection, 9> SETTINGS_SECTIONS{{
    {"Appearance", 13},
    {"Accessibility", 1},
    {"Library", 3},
    {"Steam", 6},
    {"Downloads", 6},
    {"More art", 3},
    {"Sound", 4},
    {"Controller", 14},
    {"Other stores", 7},
}};

namespace section {
inline constexpr std::uint8_t APPEARANCE = 0;
inline constexpr std::uint8_t ACCESSIBILITY = 1;
inline constexpr std::uint8_t LIBRARY = 2;
inline constexpr std::uint8_t SOUND = 6;
inline constexpr std::uint8_t CONTROLLER = 7;
}  // namespace section

struct RemapEntry {
    input::Action action;
    std::string_view label;
};

/// The actions a button can be given, in the Controller page's order (its rows 0 to 9).
inline constexpr std::array<RemapEntry, 10> REMAP_TABLE{{
    {input::Action::Confirm, "Choose"},
    {input::Action::Back, "Go back"},
    {input::Action::Quick, "Options for a game"},
    {input::Action::Search, "Search"},
    {input::Action::PreviousTab, "Previous platform"},
    {input::Action::NextTab, "Next platform"},
    {input::Action::Menu, "Menu"},
    {input::Action::Filter, "Filters"},
    {input::Action::Random, "Surprise me"},
    {input::Action::Settings, "Settings"},
}};

/// A button's name on the Controller page in the family's words ("A", "Cross", "B" …); empty for a
/// button number above 9. An unknown family reads as the Xbox style.
std::string_view controller_button_name(std::uint8_t family, std::uint8_t button);

struct ControllerRow {
    std::string label;
    std::string value;
    bool operator==(const ControllerRow&) const = default;
};

/// What the Controller page's rows show besides the button map.
struct ControllerOptions {
    std::uint8_t family = 0;
    std::uint8_t awaiting = input::NO_ACTION;  ///< the action waiting for a button
    bool rumble = false;
    std::uint8_t saver_minutes = 0;
    bool autostart = false;
};

/// The fourteen rows: one per remappable action (the first button of the map that carries it, or
/// "Press a button…" while it waits), then rumble, the screensaver, autostart and the reset row.
std::vector<ControllerRow> controller_rows(const input::ButtonMap& map, const ControllerOptions& options);

/// 25 → 50 → 75 → 100 → 25; any other value steps as 100 does.
std::uint8_t next_volume(std::uint8_t volume);
/// 0 (off) → 5 → 10 → 20 → 0; any other value steps as 20 does.
std::uint8_t next_saver_minutes(std::uint8_t minutes);

/// The status line after a music folder was chosen, by the number of music files in it.
std::string music_found_message(std::size_t files);
/// The Library page's note about the soundtracks, tools and demos that are showing.
std::string hide_non_games_label(std::size_t count);
/// The note after they were hidden.
std::string non_games_hidden_note(std::size_t count);

}  // namespace velto::screens
