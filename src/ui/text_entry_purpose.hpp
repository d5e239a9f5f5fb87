// What a text typed into the on-screen keyboard is for; the keyboard opens for one purpose and hands
// its text to that purpose when it is committed.
#pragma once

#include <cstdint>
#include <optional>

namespace velto::ui {

struct TextEntryPurpose {
    enum Kind : std::uint8_t {
        Search = 0,
        NewCollection = 1,     ///< `add_game`: put `game_id` into the new collection
        SmartCollection = 2,   ///< the rules of the view at the moment the text is committed
        RenameCollection = 3,  ///< `id`: the collection
        EditField = 4,         ///< `field`: the field number; `settings_field` for a settings key field
        AddProfile = 5,
        RenameProfile = 6,     ///< `id`: the person
    };

    Kind kind = Search;
    bool add_game = false;
    std::optional<std::int64_t> game_id;
    std::int64_t id = 0;
    std::uint8_t field = 0;
    bool settings_field = false;

    bool operator==(const TextEntryPurpose&) const = default;
};

}  // namespace velto::ui
