// What Done does with a typed text: the step that hands it to whoever asked for it, decided from the
// entry's purpose alone, and `commit_text_entry` (screens/screen_entries.hpp) that takes it.
#pragma once

#include "storage/rules.hpp"
#include "ui/text_entry.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace velto::screens {

namespace commit {
/// The search was applied while it was typed, and a key field number that does not exist takes
/// nothing: there is nothing left to do.
struct Nothing {
    bool operator==(const Nothing&) const = default;
};
struct CreateCollection {
    std::string name;
    std::optional<storage::Rules> rules;
    std::optional<std::int64_t> game_id;
    bool operator==(const CreateCollection&) const = default;
};
struct RenameCollection {
    std::int64_t collection_id = 0;
    std::string name;
    bool operator==(const RenameCollection&) const = default;
};
struct AddProfile {
    std::string name;
    bool operator==(const AddProfile&) const = default;
};
struct RenameProfile {
    std::int64_t profile_id = 0;
    std::string name;
    bool operator==(const RenameProfile&) const = default;
};
/// Into field 0 to 7 of the Manage editor, which then saves; the edit menu comes back.
struct EditorField {
    std::uint8_t number = 0;
    std::string text;
    bool operator==(const EditorField&) const = default;
};
/// Into key field 0 to 4 of the settings, shown at the field's section, which then checks the value.
struct KeyField {
    std::uint8_t number = 0;
    std::string text;
    bool operator==(const KeyField&) const = default;
};
}  // namespace commit

using TextEntryCommit = std::variant<commit::Nothing, commit::CreateCollection, commit::RenameCollection,
                                     commit::AddProfile, commit::RenameProfile, commit::EditorField, commit::KeyField>;

/// The step for `text` typed for `purpose`; a smart collection keeps `view_rules`, the rules of the
/// view at the moment of Done. A Manage-editor field above 7 is the last one, Notes.
TextEntryCommit text_entry_commit(const ui::TextEntryPurpose& purpose, std::string text, const storage::Rules& view_rules);

/// The settings section that shows key field `number`: "Steam", "More art" or "Other stores".
std::string_view key_field_section(std::uint8_t number);

}  // namespace velto::screens
