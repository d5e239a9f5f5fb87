// One Steam store item read into the store information Velto keeps for a game, and Steam's
// bracket markup turned into plain text.
#pragma once

#include "steam/web.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velto::steam {

/// Steam's tag or store-category names by id.
using NameMap = std::unordered_map<std::uint64_t, std::string>;

/// The store information of one game; absent fields and empty lists are what the store lacked.
struct GameInfo {
    std::optional<std::string> summary;
    std::optional<std::string> description;
    std::optional<std::string> developer;
    std::optional<std::string> publisher;
    std::optional<std::string> series;
    std::optional<std::int64_t> release_date;  ///< Unix seconds, above 0
    std::vector<std::string> tags;             ///< at most 8
    std::vector<std::string> players;
    std::optional<std::string> controller;     ///< "full" or "partial"
    std::vector<std::string> runs_on;          ///< "windows", "mac", "linux", in that order
    std::optional<std::string> deck;           ///< "verified", "playable" or "unsupported"
    std::optional<std::string> review_label;
    std::optional<std::int64_t> review_percent;
    std::optional<std::int64_t> review_count;  ///< above 0
    std::optional<std::string> kind;           ///< "game", "dlc", "demo" …
    std::vector<std::string> screenshots;      ///< full addresses on the picture server

    friend bool operator==(const GameInfo&, const GameInfo&) = default;
};

/// At most this many tag names per game.
inline constexpr std::size_t MAX_TAGS = 8;

/// Plain text from Steam's bracket markup: line-break tags become line breaks, "[*]" a bullet,
/// pictures and videos are dropped with what they enclose, every other tag is removed; white space
/// is folded, and no more than one empty line stands in a row.
std::string bbcode_to_text(std::string_view text);

/// The "name" texts of a list of objects joined with ", "; none for no list or no name.
std::optional<std::string> join_json_names(const Json& value);

/// A copy of the name of `id`, or none.
std::optional<std::string> lookup_id_name(const NameMap& names, std::uint64_t id);

/// The word of Steam's item type number (0 "game" … 14 "advertising"), or none.
std::optional<std::string_view> store_item_kind(std::int64_t type);

/// Reads one store item; never fails. Screenshot addresses are built on `pictures` (the picture
/// server's base).
GameInfo parse_store_item_info(const Json& item, const NameMap& tags, const NameMap& categories,
                               std::string_view pictures = steam_endpoints().pictures);

}  // namespace velto::steam
