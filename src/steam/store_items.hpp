// Steam's store items, asked for in batches through IStoreBrowseService/GetItems: the request
// every asker shares, the assets lookup and the readers that key an answer by app id.
#pragma once

#include "steam/web.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>

namespace velto::steam {

using StoreItems = std::unordered_map<std::uint32_t, Json>;

/// The "ids" list: {"appid": id} per id, in order, duplicates kept.
Json build_store_item_requests(std::span<const std::uint32_t> app_ids);

/// The compact request text for the US store in English with the given data flags; its keys
/// read in ascending byte order: context, data_request, ids.
std::string store_items_request_text(std::span<const std::uint32_t> app_ids, const Json& data_request);

/// The GetItems address of that request on `endpoints`' Web API.
std::string store_items_address(std::span<const std::uint32_t> app_ids, const Json& data_request,
                                const SteamEndpoints& endpoints = steam_endpoints());

/// Inserts, for each item whose "success" is 1 and whose "appid" is an app id, that item's
/// "assets" (null when it has none); a later item replaces an earlier one.
void read_store_items_assets(Json&& store_items, StoreItems& assets);

/// Every item with an app id, whole, by app id; a later item replaces an earlier one. `store_items`
/// may be null.
StoreItems index_store_items_by_appid(const Json& store_items);
/// As above, moving the items out of the list instead of copying them.
StoreItems index_store_items_by_appid(Json&& store_items);

/// The "store_items" list of a GetItems answer, or null when the answer has none.
const Json& answer_store_items(const Json& answer);
/// The "store_items" list taken out of a GetItems answer, or null when the answer has none.
Json take_store_items(Json&& answer);

/// The assets of the given apps, in one request; an answer without items gives an empty map.
SteamResult<StoreItems> steam_store_items(HttpGet& http, std::span<const std::uint32_t> app_ids,
                                          const SteamEndpoints& endpoints = steam_endpoints());

}  // namespace velto::steam
