// The open menu of the menu overlay: its rows (one tagged union covering every list menu of the
// program), the heading, the help line, the focused row and the data of a game menu.
#pragma once

#include "storage/game_data.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace velto::ui::menus {

/// The game whose menu is open; its rows change these fields at once, before the library has them.
struct GameMenuData {
    std::string title;
    std::vector<std::int64_t> collections;  ///< the current person's collections that hold the game
    std::optional<std::string> status;
    std::int64_t game_id = 0;
    bool favorite = false;
    bool hidden = false;
    bool operator==(const GameMenuData&) const = default;
};

/// The row kinds; their position in `MenuRow` is their fixed tag number.
namespace row {
struct ToggleFavorite { bool operator==(const ToggleFavorite&) const = default; };
struct ToggleHidden { bool operator==(const ToggleHidden&) const = default; };
struct GameStatus { bool operator==(const GameStatus&) const = default; };
struct CollectionMember { std::int64_t collection = 0; bool operator==(const CollectionMember&) const = default; };
struct NewCollection { bool operator==(const NewCollection&) const = default; };
struct DetailsAndPlay { bool operator==(const DetailsAndPlay&) const = default; };
struct Show { bool operator==(const Show&) const = default; };
struct Sort { bool operator==(const Sort&) const = default; };
struct RuleStatus { bool operator==(const RuleStatus&) const = default; };
struct RuleStars { bool operator==(const RuleStars&) const = default; };
struct RuleTag { bool operator==(const RuleTag&) const = default; };
struct RuleDeveloper { bool operator==(const RuleDeveloper&) const = default; };
struct RuleYears { bool operator==(const RuleYears&) const = default; };
struct RuleController { bool operator==(const RuleController&) const = default; };
struct RuleDeck { bool operator==(const RuleDeck&) const = default; };
struct RuleNeverPlayed { bool operator==(const RuleNeverPlayed&) const = default; };
struct ClearRules { bool operator==(const ClearRules&) const = default; };
struct SaveSmartCollection { bool operator==(const SaveSmartCollection&) const = default; };
struct RenameCollection { std::int64_t collection = 0; bool operator==(const RenameCollection&) const = default; };
struct MainMenuEntry { std::uint8_t entry = 0; bool operator==(const MainMenuEntry&) const = default; };
struct Info {
    std::string label;
    std::string value;
    bool operator==(const Info&) const = default;
};
struct PanelItem {
    std::string name;
    std::string price;
    std::int32_t app_id = 0;
    bool operator==(const PanelItem&) const = default;
};
struct EditField { std::uint8_t field = 0; bool operator==(const EditField&) const = default; };
struct EditStatus { bool operator==(const EditStatus&) const = default; };
struct EditStars { bool operator==(const EditStars&) const = default; };
struct Profile {
    std::string name;
    std::int64_t id = 0;
    bool operator==(const Profile&) const = default;
};
struct AddProfile { bool operator==(const AddProfile&) const = default; };
struct RenameProfile { bool operator==(const RenameProfile&) const = default; };
struct RemoveProfile { bool armed = false; bool operator==(const RemoveProfile&) const = default; };
struct DeleteCollection {
    std::int64_t collection = 0;
    bool armed = false;
    bool operator==(const DeleteCollection&) const = default;
};
}  // namespace row

using MenuRow = std::variant<row::ToggleFavorite, row::ToggleHidden, row::GameStatus, row::CollectionMember,
                             row::NewCollection, row::DetailsAndPlay, row::Show, row::Sort, row::RuleStatus,
                             row::RuleStars, row::RuleTag, row::RuleDeveloper, row::RuleYears, row::RuleController,
                             row::RuleDeck, row::RuleNeverPlayed, row::ClearRules, row::SaveSmartCollection,
                             row::RenameCollection, row::MainMenuEntry, row::Info, row::PanelItem, row::EditField,
                             row::EditStatus, row::EditStars, row::Profile, row::AddProfile, row::RenameProfile,
                             row::RemoveProfile, row::DeleteCollection>;

inline constexpr std::size_t ROW_KINDS = std::variant_size_v<MenuRow>;

/// The one open menu. No field says which menu it is: the game menu has `game`, the Filters menu
/// has neither a title nor a game, and every other menu has its title.
struct MenuState {
    std::vector<MenuRow> rows;
    std::vector<std::string> choices;  ///< the tag rule's choices, filled after the Filters menu opens
    std::string title;
    std::string hint;
    std::optional<GameMenuData> game;
    std::optional<std::string> made_by;  ///< the selected game's developer, for the Filters menu
    std::uint64_t selected = 0;
};

/// A write of one value to the library: at most one is in flight, and while it is the newest wanted
/// value waits, so quick presses reach the library in the order they were made.
template <class Value>
struct PendingWrite {
    bool in_flight = false;
    std::optional<Value> queued;
    std::optional<Value> saved;  ///< what the library holds as far as the program knows
};

/// Personal fields of games, keyed by game id and the field's index in `ProfileGameChange::field`.
using FlagWrites = std::map<std::pair<std::int64_t, std::size_t>, PendingWrite<storage::ProfileGameChange>>;
/// Memberships, keyed by collection id and game id.
using MemberWrites = std::map<std::pair<std::int64_t, std::int64_t>, PendingWrite<bool>>;

}  // namespace velto::ui::menus
