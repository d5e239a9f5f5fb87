// The person's Steam wishlist with US store prices: fetched from Steam, kept in the library apart
// from the games, and the games that have just gone on sale.
#pragma once

#include "steam/web.hpp"
#include "storage/db.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velto::steam {

struct WishlistItem {
    std::uint32_t appid = 0;
    std::string name{};                       ///< the store's name, or "Steam app <id>"
    std::optional<std::int64_t> added{};      ///< when it was wished for, as Steam gives it
    std::optional<std::string> price{};       ///< the store's formatted current price
    std::optional<std::int64_t> price_cents{};
    std::optional<std::string> original_price{};
    std::int64_t discount = 0;                ///< percent off
    friend bool operator==(const WishlistItem&, const WishlistItem&) = default;
};

/// One element of the GetWishlist answer.
struct WishlistEntry {
    std::uint32_t appid = 0;
    std::optional<std::int64_t> date_added;
    friend bool operator==(const WishlistEntry&, const WishlistEntry&) = default;
};

/// At most this many app ids go into one price request.
inline constexpr std::size_t WISHLIST_CHUNK = 50;

/// One wishlist element, or none without a readable app id.
std::optional<WishlistEntry> read_wishlist_item(const Json& element);

/// The item of `entry` from its store item (null when the store gave none).
WishlistItem wishlist_item_from_store(const WishlistEntry& entry, const Json& store_item);

/// The wishlist, newest additions first (undated ones last), with prices; one request for the
/// list and one per WISHLIST_CHUNK games. An answer without a list of items is an empty wishlist
/// (Steam leaves an empty list out); any failed request fails the whole fetch.
SteamResult<std::vector<WishlistItem>> steam_wishlist(HttpGet& http, std::string_view key, std::uint64_t steamid,
                                                      const SteamEndpoints& endpoints = steam_endpoints());

/// Replaces the stored wishlist with `items` (the first of each app id) in one transaction;
/// returns the items that have just gone on sale, in list order. On failure nothing changes.
storage::Result<std::vector<WishlistItem>> write_wishlist(storage::Connection& conn,
                                                          const std::vector<WishlistItem>& items);

/// Every stored item, biggest discount first, then most recently added.
storage::Result<std::vector<WishlistItem>> load_wishlist(storage::Connection& conn);

/// The status-line note about games that have just gone on sale; none for none.
std::optional<std::string> wishlist_sale_note(const std::vector<WishlistItem>& newly_on_sale);

}  // namespace velto::steam
