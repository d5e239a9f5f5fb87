// The wishlist: fetch with prices, replace-all write with sale detection, and the ordered read.
#include "steam/wishlist.hpp"

#include "steam/store_items.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace velto::steam {

namespace {

// Fetches the wishlist from Steam, gives each entry its store name and price, and keeps the result
// in one table. steam_wishlist does the network half and touches no database. write_wishlist
// compares a list with the discounts left by the previous write and returns the items that went
// from no discount to one, which wishlist_sale_note turns into a sentence. That comparison depends
// on reading the old discounts before the table is cleared. load_wishlist reads the stored copy
// back in an order of its own, not in the order of the fetch.
constexpr std::string_view STORED_DISCOUNTS_SQL = "SELECT appid, discount FROM wishlist";
constexpr std::string_view CLEAR_SQL = "DELETE FROM wishlist";
constexpr std::string_view INSERT_SQL =
    "INSERT INTO wishlist (appid, name, added, price, price_cents, original_price, discount,\n"
    "                                   updated_at)\n"
    "             VALUES (?, ?, ?, ?, ?, ?, ?, strftime('%s', 'now'))";
// SQLite sorts NULL below other values, so descending order puts undated items last among those
// with the same discount. The columns are read by position in load_wishlist, so both lists must
// change together.
constexpr std::string_view LOAD_SQL =
    "SELECT appid, name, added, price, price_cents, original_price, discount FROM wishlist\n"
    "         ORDER BY discount DESC, added DESC";

// A signed decimal text: an optional sign, then digits only, within 64 bits.
std::optional<std::int64_t> parse_decimal_i64(std::string_view text) {
    bool negative = false;
    if (text.starts_with('-') || text.starts_with('+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // parse_decimal_u64 accepts a leading "+" of its own, so a second sign has to be refused here;
    // otherwise "-+5" would read as -5.
    if (text.empty() || text.front() == '+') return std::nullopt;
    const auto magnitude = parse_decimal_u64(text);
    if (!magnitude) return std::nullopt;
    const auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (negative) {
        if (*magnitude > limit + 1) return std::nullopt;
        // The negative range reaches one further than the positive. A magnitude of
        // 9223372036854775808 is the lowest 64-bit value and is returned as a constant, because
        // casting and then negating it would overflow.
        return *magnitude == limit + 1 ? std::numeric_limits<std::int64_t>::min()
                                       : -static_cast<std::int64_t>(*magnitude);
    }
    if (*magnitude > limit) return std::nullopt;
    return static_cast<std::int64_t>(*magnitude);
}

// Cents may come as a whole number or as a decimal text: 1999 and "1999" both give 1999. A text
// such as "19.99" gives none rather than 0, which keeps an unreadable price apart from a price of
// nothing.
std::optional<std::int64_t> read_cents(const Json& value) {
    if (auto number = json_integer(value)) return number;
    if (value.is_string()) return parse_decimal_i64(value.get_ref<const std::string&>());
    return std::nullopt;
}

}  // namespace

// The app id is required because the price lookup and the table both go by it. An unreadable date
// only leaves the entry undated.
std::optional<WishlistEntry> read_wishlist_item(const Json& element) {
    const auto appid = json_app_id(member(element, "appid"));
    if (!appid) return std::nullopt;
    return WishlistEntry{*appid, json_integer(member(element, "date_added"))};
}

// A null store item needs no branch of its own: member() gives null for whatever is looked up in a
// null, and the readers turn that into nothing. App 123 without a store item becomes "Steam app
// 123" with no prices and a discount of 0.
WishlistItem wishlist_item_from_store(const WishlistEntry& entry, const Json& store_item) {
    WishlistItem item;
    item.appid = entry.appid;
    item.added = entry.date_added;
    item.name = json_text(member(store_item, "name")).value_or(fmt::format("Steam app {}", entry.appid));
    const Json& option = member(store_item, "best_purchase_option");
    item.price = json_text(member(option, "formatted_final_price"));
    item.price_cents = read_cents(member(option, "final_price_in_cents"));
    item.original_price = json_text(member(option, "formatted_original_price"));
    item.discount = json_integer(member(option, "discount_pct")).value_or(0);
    return item;
}

SteamResult<std::vector<WishlistItem>> steam_wishlist(HttpGet& http, std::string_view key, std::uint64_t steamid,
                                                      const SteamEndpoints& endpoints) {
    auto answer = steam_get_json(http, fmt::format("{}/IWishlistService/GetWishlist/v1/?key={}&steamid={}",
                                                   endpoints.web_api, url_encode(key), steamid));
    if (!answer) return std::unexpected(answer.error());
    // Steam leaves an empty list out of its answer ({"response":{}}), so an answer without the list
    // is an empty wishlist. A failed request has returned above and keeps the stored copy.
    auto entries = collect_list(member(member(*answer, "response"), "items"), read_wishlist_item);
    // Dated entries go before undated ones. Once the first test has passed, both have a date or
    // neither has, so checking a's date is enough to read b's. Two undated entries compare as
    // equal, and the stable sort keeps them in Steam's order.
    std::stable_sort(entries.begin(), entries.end(), [](const WishlistEntry& a, const WishlistEntry& b) {
        if (a.date_added.has_value() != b.date_added.has_value()) return a.date_added.has_value();
        return a.date_added && *a.date_added > *b.date_added;
    });

    static const Json data_request = {{"include_basic_info", true}};
    std::vector<WishlistItem> items;
    items.reserve(entries.size());
    // 120 entries make chunks of 50, 50 and 20, so three price requests follow the one for the
    // list. An empty wishlist sends no price request.
    for (std::size_t start = 0; start < entries.size(); start += WISHLIST_CHUNK) {
        const auto end = std::min(entries.size(), start + WISHLIST_CHUNK);
        std::vector<std::uint32_t> app_ids;
        for (std::size_t i = start; i < end; ++i) app_ids.push_back(entries[i].appid);
        auto prices = steam_get_json(http, store_items_address(app_ids, data_request, endpoints));
        // The items built so far are dropped. A partial list handed to write_wishlist would
        // replace the stored one and lose the games of the remaining chunks.
        if (!prices) return std::unexpected(prices.error());
        const Json& store_items = answer_store_items(*prices);
        static const Json none;
        for (std::size_t i = start; i < end; ++i) {
            // Starts at a null that outlives the loop, so an entry the store did not answer for
            // still becomes an item.
            const Json* match = &none;
            if (store_items.is_array()) {
                const auto found = std::find_if(store_items.begin(), store_items.end(), [&](const Json& item) {
                    // Matching goes by app id, not by position, so the store may answer in another
                    // order or leave games out. An element without a readable id is an empty
                    // optional and equals no app id.
                    return json_unsigned(member(item, "appid")) == entries[i].appid;
                });
                if (found != store_items.end()) match = &*found;
            }
            items.push_back(wishlist_item_from_store(entries[i], *match));
        }
    }
    return items;
}

storage::Result<std::vector<WishlistItem>> write_wishlist(storage::Connection& conn,
                                                          const std::vector<WishlistItem>& items) {
    // It reads before it writes, so it takes the write lock first: a deferred transaction that has
    // read cannot wait for another writer.
    auto tx = storage::Transaction::begin(conn);
    if (!tx) return std::unexpected(tx.error());

    std::unordered_map<std::uint32_t, std::int64_t> stored;
    {
        // The statement lives in this inner block so that it is finished and back in the
        // connection's cache before the DELETE on the same table runs.
        auto stmt = conn.prepare(STORED_DISCOUNTS_SQL);
        if (!stmt) return std::unexpected(stmt.error());
        auto rows = storage::collect_rows<std::pair<std::uint32_t, std::int64_t>>(
            *stmt, [](const storage::Statement& row) -> storage::Result<std::pair<std::uint32_t, std::int64_t>> {
                std::pair<std::uint32_t, std::int64_t> pair;
                if (auto read = storage::read_columns(row, pair.first, pair.second); !read) {
                    return std::unexpected(read.error());
                }
                return pair;
            });
        if (!rows) return std::unexpected(rows.error());
        stored.insert(rows->begin(), rows->end());
    }
    // A return before the commit leaves the transaction to its destructor, which rolls back and so
    // brings the cleared rows back.
    if (auto cleared = conn.execute(CLEAR_SQL); !cleared) return std::unexpected(cleared.error());

    std::vector<WishlistItem> newly_on_sale;
    std::unordered_set<std::uint32_t> written;
    for (const auto& item : items) {
        // One app listed twice would break the primary key, and with it every later write.
        if (!written.insert(item.appid).second) continue;
        auto inserted = conn.execute(INSERT_SQL, static_cast<std::int64_t>(item.appid), item.name, item.added,
                                     item.price, item.price_cents, item.original_price, item.discount);
        if (!inserted) return std::unexpected(inserted.error());
        const auto before = stored.find(item.appid);
        // Only the step from no discount to some discount counts. From 0 to 20 is reported, and so
        // is an app at 20 that was not stored before; from 20 to 50 is not.
        if (item.discount >= 1 && (before == stored.end() || before->second == 0)) newly_on_sale.push_back(item);
    }
    // The sales are returned only after the commit. If it fails, the old discounts stay stored and
    // the next write can find the same sales again.
    if (auto committed = tx->commit(); !committed) return std::unexpected(committed.error());
    return newly_on_sale;
}

storage::Result<std::vector<WishlistItem>> load_wishlist(storage::Connection& conn) {
    auto stmt = conn.prepare(LOAD_SQL);
    if (!stmt) return std::unexpected(stmt.error());
    return storage::collect_rows<WishlistItem>(*stmt, [](const storage::Statement& row) -> storage::Result<WishlistItem> {
        WishlistItem item;
        if (auto read = storage::read_columns(row, item.appid, item.name, item.added, item.price, item.price_cents,
                                              item.original_price, item.discount);
            !read) {
            return std::unexpected(read.error());
        }
        return item;
    });
}

std::optional<std::string> wishlist_sale_note(const std::vector<WishlistItem>& newly_on_sale) {
    if (newly_on_sale.empty()) return std::nullopt;
    // A single game is named with its percentage; from two on, the note gives just the count.
    if (newly_on_sale.size() == 1) {
        return fmt::format("{} is on sale: {}% off.", newly_on_sale.front().name, newly_on_sale.front().discount);
    }
    return fmt::format("{} games on your wishlist are on sale. Open Menu, then Wishlist.", newly_on_sale.size());
}

}  // namespace velto::steam
