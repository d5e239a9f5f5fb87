// GetItems requests and the readers of their answers.
#include "steam/store_items.hpp"

namespace velto::steam {

// Asks Steam's store for a batch of apps in one GET and turns the answer into a map keyed by app
// id. The id list goes into a JSON request, which is URL-encoded whole into the address's
// input_json parameter. steam_store_items runs the full path: address, request, list moved out of
// the answer, assets read into the map. The index functions keep whole items instead and do not
// look at "success".
Json build_store_item_requests(std::span<const std::uint32_t> app_ids) {
    Json ids = Json::array();
    for (const auto id : app_ids) ids.push_back(Json{{"appid", id}});
    return ids;
}

std::string store_items_request_text(std::span<const std::uint32_t> app_ids, const Json& data_request) {
    // nlohmann keeps object members in a sorted map, so dump() writes them in ascending byte order.
    const Json request = {
        {"context", {{"country_code", "US"}, {"language", "english"}}},
        {"data_request", data_request},
        {"ids", build_store_item_requests(app_ids)},
    };
    return request.dump();
}

std::string store_items_address(std::span<const std::uint32_t> app_ids, const Json& data_request,
                                const SteamEndpoints& endpoints) {
    return endpoints.web_api + "/IStoreBrowseService/GetItems/v1/?input_json=" +
           url_encode(store_items_request_text(app_ids, data_request));
}

void read_store_items_assets(Json&& store_items, StoreItems& assets) {
    if (!store_items.is_array()) return;
    for (auto& item : store_items) {
        if (!item.is_object() || json_integer(member(item, "success")) != 1) continue;
        const auto app_id = json_app_id(member(item, "appid"));
        if (!app_id) continue;
        // An app that Steam answered without assets still gets a null entry, which sets it apart
        // from an app that is not in the map.
        const auto found = item.find("assets");
        assets[*app_id] = found == item.end() ? Json() : std::move(*found);
    }
}

StoreItems index_store_items_by_appid(const Json& store_items) {
    StoreItems items;
    if (!store_items.is_array()) return items;
    for (const auto& item : store_items) {
        if (const auto app_id = json_app_id(member(item, "appid"))) items[*app_id] = item;
    }
    return items;
}

StoreItems index_store_items_by_appid(Json&& store_items) {
    StoreItems items;
    if (!store_items.is_array()) return items;
    for (auto& item : store_items) {
        // The id is copied out as a number before the item is moved, so the key stays valid. An
        // element that is not an object reads as null here and is skipped.
        if (const auto app_id = json_app_id(member(item, "appid"))) items[*app_id] = std::move(item);
    }
    return items;
}

// The result refers into the answer, or to the shared null value, so the answer must outlive it.
const Json& answer_store_items(const Json& answer) { return member(member(answer, "response"), "store_items"); }

Json take_store_items(Json&& answer) {
    if (!answer.is_object()) return {};
    const auto response = answer.find("response");
    if (response == answer.end() || !response->is_object()) return {};
    const auto items = response->find("store_items");
    if (items == response->end()) return {};
    return std::move(*items);
}

SteamResult<StoreItems> steam_store_items(HttpGet& http, std::span<const std::uint32_t> app_ids,
                                          const SteamEndpoints& endpoints) {
    auto answer = steam_get_json(http, store_items_address(app_ids, {{"include_assets", true}}, endpoints));
    if (!answer) return std::unexpected(answer.error());
    StoreItems assets;
    // An answer without a list arrives here as null, which the reader ignores, so the caller gets
    // an empty map and not an error.
    read_store_items_assets(take_store_items(std::move(*answer)), assets);
    return assets;
}

}  // namespace velto::steam
