// The main menu's Steam panels: the Wishlist, the Friends list (read again every two minutes while it
// is open) and the library Stats. Each opens at once with a placeholder and is filled by a job's
// result only while the same panel is still open; a late result for another panel is dropped.
#pragma once

#include "steam/steam_friend.hpp"
#include "steam/wishlist.hpp"
#include "storage/stats.hpp"
#include "ui/menu_state.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace velto::ui {
struct UiState;
}

namespace velto::screens {

using ui::UiState;

/// How often the open Friends panel asks Steam again.
inline constexpr std::chrono::seconds FRIENDS_REFRESH{120};

/// The price text of a wishlist game: "Not for sale", the price, or the price with its discount.
std::string wishlist_price_text(const steam::WishlistItem& item);

/// The Stats panel's rows for a count (or its error), with the privacy hint when achievements are private.
std::vector<ui::menus::MenuRow> stats_rows(const storage::Result<storage::LibraryStats>& stats, bool achievements_private);

/// Fills the Wishlist panel with `items`, or puts `error` above the games it already shows.
void show_wishlist(UiState& state, const std::vector<steam::WishlistItem>& items, const std::optional<std::string>& error);

/// Fills the Friends panel with a friends list or the reason there is none.
void show_friends(UiState& state, const std::expected<std::vector<steam::SteamFriend>, std::string>& friends);

/// Fills the Stats panel.
void show_stats(UiState& state, const storage::Result<storage::LibraryStats>& stats);

/// Starts a friends read for the open Friends panel.
void load_friends(UiState& state);

/// The Friends timer's tick: reads again while the panel is open, else stops the timer.
void friends_refresh_tick(UiState& state);

}  // namespace velto::screens
