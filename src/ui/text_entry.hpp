// What a text typed on the on-screen keyboard is for: the UI state's `text_entry` record, set by
// whoever opens the keyboard and read when the text is committed.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>

namespace velto::ui {

/// One purpose with its payload. The kinds are numbered as the variant's alternatives: 0 the search,
/// 1 a new collection, 2 a smart collection, 3 a collection's new name, 4 a field, 5 a new person,
/// 6 a person's new name. A kind converts to the purpose, so openers write
/// `TextEntryPurpose::RenameCollection{id}`.
struct TextEntryPurpose {
    /// The library's search text, typed straight into the query.
    struct Search {
        bool operator==(const Search&) const = default;
    };
    /// A plain collection; `add_game` asks for the game of the menu that opened the keyboard to go in.
    struct NewCollection {
        bool add_game = false;
        std::optional<std::int64_t> game_id;
        bool operator==(const NewCollection&) const = default;
    };
    /// A smart collection keeping the rules of the current view.
    struct SmartCollection {
        bool operator==(const SmartCollection&) const = default;
    };
    struct RenameCollection {
        std::int64_t collection_id = 0;
        bool operator==(const RenameCollection&) const = default;
    };
    /// Where an edited field lives: the settings' key fields (0 Steam profile, 1 Steam Web API key,
    /// 2 SteamGridDB key, 3 Epic code, 4 GOG address) or the Manage editor's fields (0 Title, 1 Year,
    /// 2 Series, 3 Developer, 4 Publisher, 5 Tags, 6 Hours to beat, 7 Notes).
    enum class Field : std::uint8_t { SettingsKey, Editor };
    struct EditField {
        Field field = Field::Editor;
        std::uint8_t number = 0;
        bool operator==(const EditField&) const = default;
    };
    struct AddProfile {
        bool operator==(const AddProfile&) const = default;
    };
    struct RenameProfile {
        std::int64_t profile_id = 0;
        bool operator==(const RenameProfile&) const = default;
    };

    using Kind = std::variant<Search, NewCollection, SmartCollection, RenameCollection, EditField, AddProfile, RenameProfile>;

    TextEntryPurpose() = default;
    template <class K>
        requires std::constructible_from<Kind, K>
    TextEntryPurpose(K of) : kind(std::move(of)) {}  // NOLINT(google-explicit-constructor): a kind is a purpose

    template <class K>
    const K* as() const {
        return std::get_if<K>(&kind);
    }
    bool is_search() const { return as<Search>() != nullptr; }

    bool operator==(const TextEntryPurpose&) const = default;

    Kind kind;
};

}  // namespace velto::ui
