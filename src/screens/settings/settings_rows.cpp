// The settings' row texts.
#include "screens/settings/settings_rows.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace velto::screens {

namespace {

// Buttons 0 to 9 by family: Xbox, PlayStation (as the Controller page spells them out), Nintendo.
constexpr std::array<std::array<std::string_view, input::MAPPABLE_BUTTONS>, 3> BUTTON_NAMES{{
    {"A", "B", "X", "Y", "LB", "RB", "Menu", "View", "L3", "R3"},
    {"Cross", "Circle", "Square", "Triangle", "L1", "R1", "Options", "Create", "L3", "R3"},
    {"B", "A", "Y", "X", "L", "R", "+", "-", "L3", "R3"},
}};

std::string on_off(bool on) { return on ? "On" : "Off"; }

}  // namespace

std::string_view controller_button_name(std::uint8_t family, std::uint8_t button) {
    // This test has to come before the table is indexed: button 10 gives an empty view instead of
    // a read past the end of a row.
    if (button >= input::MAPPABLE_BUTTONS) return {};
    // A family past the last row reads row 0, so family 7 with button 0 gives "A", while family 1
    // with button 0 gives "Cross".
    return BUTTON_NAMES[family < BUTTON_NAMES.size() ? family : 0][button];
}

std::vector<ControllerRow> controller_rows(const input::ButtonMap& map, const ControllerOptions& options) {
    std::vector<ControllerRow> rows;
    // The 4 stands for the fixed rows pushed after the loop. With the ten remap entries that makes
    // 14, the count SETTINGS_SECTIONS holds for this page, so a row added here needs that number
    // raised too.
    rows.reserve(REMAP_TABLE.size() + 4);
    for (const RemapEntry& entry : REMAP_TABLE) {
        std::string value;
        // Waiting wins over the map: the prompt shows even while a button still carries the
        // action.
        if (options.awaiting == static_cast<std::uint8_t>(entry.action)) {
            value = "Press a button…";
        } else if (const auto pair = std::ranges::find_if(map, [&](const input::ButtonPair& p) { return p.action == entry.action; });
                   pair != map.end()) {
            // An action that no pair carries skips this branch and keeps an empty value, but its
            // row is still pushed, so row numbers keep matching REMAP_TABLE.
            value = controller_button_name(options.family, pair->button);
        }
        rows.push_back({std::string(entry.label), std::move(value)});
    }
    rows.push_back({"Rumble when moving", on_off(options.rumble)});
    rows.push_back({"Screensaver in Play",
                    options.saver_minutes == 0 ? std::string("Off") : fmt::format("After {} minutes", options.saver_minutes)});
    rows.push_back({"Start Velto in Play when I log in", on_off(options.autostart)});
    rows.push_back({"Put every button back the standard way", {}});
    return rows;
}

std::uint8_t next_volume(std::uint8_t volume) {
    switch (volume) {
    case 25: return 50;
    case 50: return 75;
    case 75: return 100;
    // A value between the steps also lands here: 60 goes to 25, not to 75.
    default: return 25;
    }
}

std::uint8_t next_saver_minutes(std::uint8_t minutes) {
    switch (minutes) {
    case 0: return 5;
    case 5: return 10;
    case 10: return 20;
    default: return 0;
    }
}

std::string music_found_message(std::size_t files) {
    // Zero and one have sentences of their own, so the plural below starts at two.
    if (files == 0) return "No music files in that folder. Velto plays MP3, FLAC, OGG, WAV and M4A.";
    if (files == 1) return "Found 1 song.";
    return fmt::format("Found {} songs.", files);
}

std::string hide_non_games_label(std::size_t count) {
    if (count == 0) return "No soundtracks, tools or demos showing";
    if (count == 1) return "Hide 1 soundtrack, tool or demo";
    return fmt::format("Hide {} soundtracks, tools and demos", count);
}

std::string non_games_hidden_note(std::size_t count) {
    // The number stands without a noun, so the same sentence serves for 1 and for 12.
    return fmt::format("Hid {}. To see them again, choose Show: Hidden under Filters.", count);
}

}  // namespace velto::screens
