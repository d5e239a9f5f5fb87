// What is personal about a game (favourite, hidden, status, stars, notes, hours to beat) for the
// current profile, and the save of the Manage-mode editor.
#pragma once

#include "storage/db.hpp"

#include <array>
#include <bitset>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velto::storage {

/// The fields of a game that the editor writes: the shared game information first, then the
/// person's own.
enum class GameField : std::uint8_t {
    Title,
    ReleaseYear,
    Developer,
    Publisher,
    Series,
    Tags,
    Description,
    Favorite,
    PlayStatus,
    Stars,
    Notes,
    HoursToBeat,
};
inline constexpr std::size_t GAME_FIELD_COUNT = 12;
/// A set of fields, one bit per `GameField`.
using GameFields = std::bitset<GAME_FIELD_COUNT>;

constexpr std::size_t bit(GameField field) { return static_cast<std::size_t>(field); }
/// Whether the field belongs to a person rather than to the game.
constexpr bool is_personal(GameField field) { return field >= GameField::Favorite; }
/// The person's own fields.
inline constexpr GameFields PERSONAL_FIELDS{0b1111'1000'0000};

/// The editor's values for one game, as its save action has checked and collected them; a save
/// writes only the fields in `fields`, so what a person did not change keeps what is stored.
struct GameEdits {
    std::string title;                         ///< never empty after trimming
    std::optional<std::int64_t> release_year;  ///< as parse_release_year gave it
    std::optional<std::string> developer;      ///< optional texts: trimmed, absent when empty
    std::optional<std::string> publisher;
    std::optional<std::string> series;
    std::optional<std::string> tags;           ///< comma-separated, as typed
    std::optional<std::string> description;
    bool favorite = false;
    std::optional<std::string> status;         ///< "unplayed", "playing", "beaten" or "gave_up"
    std::optional<std::int64_t> stars;         ///< 1 to 5
    std::optional<std::string> notes;
    std::optional<double> hours_to_beat;       ///< above 0 and below 10000
    GameFields fields = GameFields().set();    ///< the fields to write; the others stay as stored
    /// The person whose own fields are written; absent: the current profile.
    std::optional<std::int64_t> profile_id{};
};

/// One personal field written for a list of games.
struct ProfileGameChange {
    struct Favorite {
        bool on = false;
    };
    struct Hidden {
        bool on = false;
    };
    struct Status {
        std::optional<std::string> status;  ///< absent clears the status
    };
    std::variant<Favorite, Hidden, Status> field;
};

/// Values of the games' `kind` column (the store's item type) that are not games. Any other kind,
/// and none, counts as a game.
inline constexpr std::array<std::string_view, 8> NON_GAME_KINDS = {
    "demo", "movie", "software", "video", "music", "beta", "tool", "advertising",
};

/// Creates the current profile's row for the game with all fields at their defaults. Nothing
/// changes when the row exists already or when there is no such game.
Status ensure_profile_game_row(Connection& conn, std::int64_t game_id);

/// Writes the editor's values in one transaction: the chosen fields of the shared game information,
/// then the chosen fields of the person's own (the edits' profile, else the current one; nothing of
/// a person who is gone). Returns the number of games changed: 1, or 0 when there is no such game
/// (then nothing is written). On an error nothing of the save remains.
Result<int> save_game_edits(Connection& conn, std::int64_t game_id, const GameEdits& edits);

/// Sets one personal field for each of the games, all or none in one transaction, creating their
/// rows where needed. Returns the number of rows changed; ids without a game add nothing.
Result<std::int64_t> set_profile_game_flag(Connection& conn, const std::vector<std::int64_t>& game_ids,
                                           const ProfileGameChange& change);

/// The games of a non-game kind that the current profile has not hidden, in the database's order.
Result<std::vector<std::int64_t>> non_game_ids(Connection& conn);

/// Reads the editor's year field: empty (after trimming) is no year; otherwise a decimal number
/// from 1950 to 2100, or the message to show.
std::expected<std::optional<std::int64_t>, std::string> parse_release_year(std::string_view text);

}  // namespace velto::storage
