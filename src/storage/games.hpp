// Reading games: the rows of grid pages, recently played games, the filter choosers' lists, and the
// full record of one game.
#pragma once

#include "storage/db.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velto::storage {

/// The most games one page of the grid holds.
inline constexpr std::size_t PAGE = 64;

/// One page to load: its number (first index / PAGE) and copies of its ids in grid order.
struct PageJob {
    std::uint64_t page = 0;
    std::vector<std::int64_t> ids;

    bool operator==(const PageJob&) const = default;
};

/// One game of a grid page.
struct GameRow {
    std::int64_t id = 0;
    std::string title;
    std::string platform;
    std::optional<std::int32_t> release_year;
    bool favorite = false;
    bool installed = false;
    std::optional<std::string> thumb;  ///< relative to the data folder
    std::optional<std::string> developer;
    std::optional<std::string> publisher;
    std::optional<std::string> store;  ///< the store of the oldest launch target
    std::optional<std::int64_t> play_minutes;
    std::optional<std::int64_t> last_played;

    bool operator==(const GameRow&) const = default;
};

/// One store copy of a game.
struct LaunchTarget {
    std::string source;
    std::string source_key;
    std::string entitlement;
    std::string install_state;
    std::optional<std::int64_t> size_bytes;
    std::optional<std::string> program;
    std::optional<std::string> folder;

    bool operator==(const LaunchTarget&) const = default;
};

/// Everything the details screen shows of one game.
struct GameDetails {
    std::optional<std::string> edition;
    std::optional<std::string> description;
    std::optional<std::string> summary;
    std::optional<std::string> developer;
    std::optional<std::string> publisher;
    std::optional<std::string> series;
    std::optional<std::int64_t> release_date;
    std::optional<std::string> tags;
    std::optional<std::string> players;
    std::optional<std::string> controller;
    std::optional<std::string> runs_on;
    std::optional<std::string> deck;
    std::optional<std::string> review_label;
    std::optional<std::int64_t> review_percent;
    std::optional<std::int64_t> review_count;
    std::string title;
    std::optional<std::int64_t> release_year;
    bool favorite = false;
    std::optional<std::int64_t> play_minutes;
    std::optional<std::int64_t> last_played;
    bool hidden = false;
    std::optional<std::string> status;
    std::optional<std::int64_t> stars;
    std::optional<std::string> notes;
    std::optional<double> hours_to_beat;
    std::optional<std::string> kind;
    std::optional<std::pair<std::int64_t, std::int64_t>> achievements;  ///< (unlocked, total)
    std::vector<LaunchTarget> launch_targets;                          ///< oldest first
    std::vector<std::string> screenshots;                              ///< downloaded ones, by ordinal
    std::optional<std::string> background;
    std::optional<std::string> logo;
    /// The person whose own fields (favourite, status, stars, notes, hours) these are.
    std::int64_t profile_id = 1;

    bool operator==(const GameDetails&) const = default;
};

/// An (id, name) pair of a platform or a store.
struct NamedId {
    std::int64_t id = 0;
    std::string name;

    bool operator==(const NamedId&) const = default;
};

/// The rows of at most PAGE games, in the order of `ids`; missing ids are left out and a repeated
/// id gives one row. `thumb_preference` 1 prefers banner thumbnails, anything else covers.
Result<std::vector<GameRow>> load_game_rows(Connection& conn, std::span<const std::int64_t> ids,
                                            std::uint8_t thumb_preference);

/// The current profile's most recently played visible games, newest first, at most min(count, 64).
Result<std::vector<GameRow>> recently_played_games(Connection& conn, std::size_t count, std::uint8_t thumb_preference);

enum class NamedList { Platforms = 0, Sources = 1 };

/// All platforms or all stores, by name in byte order.
Result<std::vector<NamedId>> list_platforms_or_sources(Connection& conn, NamedList which);

/// At most `limit` tags, most used first, equal counts in byte order. Empty pieces are no tags.
Result<std::vector<std::string>> list_common_tags(Connection& conn, std::size_t limit);

/// The full record of a game; a game that does not exist is SQLITE_NOTFOUND.
Result<GameDetails> load_game_details(Connection& conn, std::int64_t game_id);

/// The stored path of a game's art of `kind`; none when there is no row or the art was not found.
Result<std::optional<std::string>> art_path_of_kind(Connection& conn, std::int64_t game_id, std::string_view kind);

}  // namespace velto::storage
