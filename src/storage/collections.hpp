// Collections of the current profile: plain lists of games, or smart ones that keep filter rules.
#pragma once

#include "storage/db.hpp"
#include "storage/rules.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto::storage {

struct Collection {
    std::int64_t id = 0;
    std::string name;
    std::optional<Rules> rules;  ///< present for a smart collection
    bool operator==(const Collection&) const = default;
};

struct NewCollection {
    std::int64_t id = 0;
    std::string name;  ///< the name actually stored
};

/// The current profile's collections, by name with ASCII case ignored, then by id.
Result<std::vector<Collection>> list_collections(Connection& conn);

/// Creates a collection under a unique form of `name`; smart when `rules` is given.
Result<NewCollection> create_collection(Connection& conn, std::string_view name, const std::optional<Rules>& rules);

/// Renames a collection to a unique form of `name` (its own row does not count as a clash); returns
/// the name stored. An id that does not exist changes nothing.
Result<std::string> rename_collection(Connection& conn, std::int64_t id, std::string_view name);

/// The ids of the current profile's collections that hold `game_id`.
Result<std::vector<std::int64_t>> collections_of_game(Connection& conn, std::int64_t game_id);

/// `name` trimmed ("New collection" when empty), followed by " 2", " 3" ... while it is taken. The
/// collection `except`, when given, does not count as a clash.
Result<std::string> unique_collection_name(Connection& conn, std::string_view name,
                                           std::optional<std::int64_t> except = std::nullopt);

/// Whether a collection of the current profile other than `except` has exactly this name.
Result<bool> collection_name_taken(Connection& conn, std::string_view name,
                                   std::optional<std::int64_t> except = std::nullopt);

}  // namespace velto::storage
