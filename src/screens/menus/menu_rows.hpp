// What each row of the menu overlay shows, and the vocabulary the menus share: play statuses, star
// texts, stepping through a list of choices, the suggested name of a smart collection.
#pragma once

#include "storage/profiles.hpp"
#include "storage/rules.hpp"
#include "ui/menu_state.hpp"
#include "ui/rows.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velto::ui {
struct UiState;
}

namespace velto::screens {

using ui::UiState;
using ui::menus::MenuRow;
namespace row = ui::menus::row;
/// A row as the window shows it: label, value and whether it is adjustable.
using MenuItem = ui::MenuRow;

/// The play-status keys in their order, with the labels people see.
struct StatusName {
    std::string_view key;
    std::string_view label;
};
inline constexpr std::array<StatusName, 4> STATUSES{{
    {"unplayed", "Unplayed"}, {"playing", "Playing"}, {"beaten", "Beaten"}, {"gave_up", "Gave up"}}};

/// The label of a status key; "Not set" for none and for a key that is not one of the four.
std::string status_label(const std::optional<std::string>& key);
/// The four status keys, in order.
std::vector<std::string> status_choice_values();
/// "★" n times.
std::string stars_text(std::int64_t n);

/// One step through `choices` from `current` (absent, or a value not among them, counts as the empty
/// position before the first choice); the empty position gives no value.
template <class T>
std::optional<T> cycle_choice(std::span<const T> choices, const std::optional<T>& current, bool forward) {
    const std::size_t n = choices.size();
    std::size_t position = 0;
    if (current)
        for (std::size_t i = 0; i < n; ++i)
            if (choices[i] == *current) {
                position = i + 1;
                break;
            }
    const std::size_t next = (position + (forward ? 1 : n)) % (n + 1);
    if (next == 0) return std::nullopt;
    return choices[next - 1];
}

/// The name a smart collection of these rules is offered under: its rules joined by " · ".
std::string smart_collection_name(const storage::Rules& rules);

/// The name of the current person; "Me" when the current id is not among the people.
std::string current_profile_name(const UiState& state);
/// The person with this id in the list.
std::optional<storage::Profile> find_profile(std::span<const storage::Profile> profiles, std::int64_t id);
/// One row per person, in the list's order.
std::vector<MenuRow> profile_rows(std::span<const storage::Profile> profiles);

/// The edit menu's field labels, by field number.
inline constexpr std::array<std::string_view, 8> EDIT_FIELD_LABELS{
    "Title", "Year", "Series", "Developer", "Publisher", "Tags", "Hours to beat", "Notes"};
/// The current text of a Manage editor field (0 to 7); empty when the window is gone.
std::string editor_field_text(const UiState& state, std::uint8_t field);

/// What a row shows: its label, its value, and whether Left and Right change it.
MenuItem menu_row_texts(const MenuRow& menu_row, const UiState& state);

}  // namespace velto::screens
