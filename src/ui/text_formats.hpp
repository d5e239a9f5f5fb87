// The fixed forms in which every screen shows counts, play times, dates, the clock and a game's
// badges, and the two orderings by name of the found-programs and friends lists. All English; none
// of them depends on the system's language or number settings.
#pragma once

#include "steam/steam_friend.hpp"
#include "storage/games.hpp"
#include "ui/rows.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto::ui {

/// One badge of a game's badge row.
using BadgeItem = GameBadge;

/// `n` in decimal with a comma between groups of three digits: "1,234,567".
std::string format_count(std::uint64_t n);

/// A play time in minutes: none for no value or a value of 0 or less, "{} min" under an hour, else
/// hours to one decimal: "1 hour", "1.5 hours", "2 hours", "100 hours" (no decimal from 100 on, with
/// an exact half rounded to the even neighbour).
std::optional<std::string> format_play_time(std::optional<std::int64_t> minutes);

/// A Unix time as a calendar date in UTC: "November 14, 2023", or "Nov 14, 2023" with short_month.
/// Any second count is accepted (the proleptic Gregorian calendar, any year).
std::string format_date(std::int64_t seconds, bool short_month);

/// The 12-hour clock at `seconds_since_midnight` (taken modulo one day): "12:07 AM", "1:05 PM".
std::string clock_text(std::int64_t seconds_since_midnight);

/// The clock text of `now` in the system's local time zone (the TZ variable is honoured and read
/// again on each call); UTC when the zone or the local time cannot be determined.
std::string local_clock_text(std::chrono::system_clock::time_point now);

/// The badges of a game, in this order: Windows, Mac, Linux (by exact words of `runs_on`), the Steam
/// Deck rating, the controller support. 0 to 5 entries.
std::vector<BadgeItem> game_badges(const storage::GameDetails& details);

/// Whether `a` comes before `b` once both are in Unicode lower case (full mapping), comparing bytes;
/// a prefix comes first. Texts equal but for case compare equal, so a stable sort keeps their order.
bool folded_name_less(std::string_view a, std::string_view b);

/// The Friends panel's order: playing before not playing, then online before offline, then the
/// names as `folded_name_less` compares them.
bool friend_order_less(const steam::SteamFriend& a, const steam::SteamFriend& b);

}  // namespace velto::ui
