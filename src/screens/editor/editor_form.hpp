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
#include <vector>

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

using storage::GameField;
using storage::GameFields;

/// The fields in which two forms differ.
GameFields differing_fields(const EditorForm& a, const EditorForm& b);

/// `to` with the values of `fields` taken from `from`.
EditorForm with_fields(EditorForm to, const EditorForm& from, GameFields fields);

/// The caption of a field in the editor: "Title", "Year", "Hours to beat" and so on.
std::string_view field_caption(GameField field);

/// A field whose text a save can't take, and the message that says what to change.
struct FieldRefusal {
    GameField field = GameField::Title;
    std::string message;
};

/// What the check of some of the form's fields gives: the record a save of the fields that passed
/// writes (only they are in its `fields`), and the fields refused, in the order title, year, hours.
struct CheckedFields {
    storage::GameEdits edits;
    std::vector<FieldRefusal> refused;
};

/// Checks the form's `fields` and collects what a save of them writes.
CheckedFields check_editor_fields(const EditorForm& form, GameFields fields);

/// The form that shows a game's stored details.
EditorForm editor_form_from_details(const storage::GameDetails& details);

/// The hours text for a stored number: the shortest decimal that reads back as the same value.
std::string hours_text(double hours);

/// Reads the hours field: empty (after trimming) is none; otherwise a number above 0 and below
/// 10,000, or the message to show.
std::expected<std::optional<double>, std::string> parse_hours(std::string_view text);

/// Checks the whole form in the order title, year, hours and gives what a save writes, or the
/// message of the first field refused.
std::expected<storage::GameEdits, std::string> check_editor_form(const EditorForm& form);

}  // namespace velto::screens
