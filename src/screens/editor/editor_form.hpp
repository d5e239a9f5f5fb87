// The Manage editor's values as plain data: the form as the window shows it, the form made from a
// game's stored details, and the check that turns a form into the record a save writes.
#pragma once

#include "storage/game_data.hpp"
#include "storage/games.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace velto::screens {

/// What the editor's twelve controls hold, as typed.
struct EditorForm {
    std::string title{};
    std::string year{};
    std::string developer{};
    std::string publisher{};
    std::string series{};
    std::string tags{};
    std::string description{};
    std::string hours{};
    std::string notes{};
    std::int32_t status_index = 0;  ///< 0 "Not set", 1 "Unplayed", 2 "Playing", 3 "Beaten", 4 "Gave up"
    std::int32_t stars = 0;         ///< 0 none, 1 to 5
    bool favorite = false;

    bool operator==(const EditorForm&) const = default;
};

/// The form that shows a game's stored details.
EditorForm editor_form_from_details(const storage::GameDetails& details);

/// The hours text for a stored number: the shortest decimal that reads back as the same value.
std::string hours_text(double hours);

/// Reads the hours field: empty (after trimming) is none; otherwise a number above 0 and below
/// 10,000, or the message to show.
std::expected<std::optional<double>, std::string> parse_hours(std::string_view text);

/// Checks the form in the order title, year, hours and gives what a save writes, or the message that
/// says what to change.
std::expected<storage::GameEdits, std::string> check_editor_form(const EditorForm& form);

}  // namespace velto::screens
