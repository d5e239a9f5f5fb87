// Epic's sign-in, library and launcher manifests.
#include "stores/epic.hpp"

#include "net/encoding.hpp"
#include "storage/text.hpp"
#include "stores/store_text.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <iterator>
#include <set>

namespace velto::stores {

namespace {

using nlohmann::json;

// Talks to Epic's web services for sign-in and the account's library, and reads the launcher's
// manifest files for installed games. A pasted code goes through epic_parse_auth_code and
// epic_exchange_code to become tokens, which epic_refresh_token can renew; an access token then
// serves epic_fetch_library. That function first pages through the listing and then asks the
// catalog about the records one at a time. epic_scan_manifests works from local files alone. Both
// routes form the id as namespace, item id and app name joined by colons, so the same three values
// give the same id either way.
constexpr std::string_view REJECTED =
    "Epic didn't accept that. Codes only work once and expire after a few minutes, so sign in again and paste the new code.";
constexpr std::string_view EXPIRED =
    "Velto's Epic sign-in has expired. Sign in to Epic again under Settings > Other stores.";
// In order of preference, best first; cover_of depends on this order.
constexpr std::array<std::string_view, 3> COVER_TYPES = {"DieselGameBoxTall", "OfferImageTall", "DieselGameBox"};

bool is_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The code exchange and the refresh post to the same address and differ only in their fields.
net::HttpResult post_token(net::HttpGet& http, const EpicConfig& config, const net::FormPairs& fields) {
    return http.http_post_form(config.account + "/account/api/oauth/token", config.client_id, config.client_secret,
                               fields);
}

std::optional<std::string> cover_of(const json& item) {
    const auto images = item.find("keyImages");
    if (images == item.end() || !images->is_array()) return std::nullopt;
    // The outer loop runs over the types, so preference beats the order of the images: a
    // DieselGameBoxTall listed last still wins over a DieselGameBox listed first.
    for (std::string_view type : COVER_TYPES) {
        for (const json& image : *images) {
            const std::string* image_type = json_string_member(image, "type");
            if (image_type == nullptr || *image_type != type) continue;
            if (const std::string* url = json_string_member(image, "url")) return *url;
            break;  // the first image of this type has no address: try the next type
        }
    }
    return std::nullopt;
}

std::string library_address(const EpicConfig& config, const std::optional<std::string>& cursor) {
    std::string address = config.library + "/library/api/public/items?includeMetadata=true";
    // The cursor is text from the previous answer, encoded so that a character such as & cannot
    // split the query.
    if (cursor) address += "&cursor=" + net::url_encode(*cursor);
    return address;
}

std::string catalog_address(const EpicConfig& config, std::string_view ns, std::string_view item_id) {
    // Both values come from Epic's answer, so they are encoded like any other outside text.
    return config.catalog + "/catalog/api/shared/namespace/" + net::url_encode(ns) + "/bulk/items?id=" +
           net::url_encode(item_id) + "&includeDLCDetails=true&includeMainGameDetails=true&country=US&locale=en";
}

// Reads page after page, the first one without a cursor. An error on a later page drops the
// records already read, so a caller gets the whole listing or a message.
std::expected<std::vector<json>, std::string> library_records(net::HttpGet& http, const EpicConfig& config,
                                                              std::string_view access_token) {
    std::vector<json> records;
    std::optional<std::string> cursor;
    std::set<std::string> cursors_seen;
    for (std::size_t pages = 0;; ++pages) {
        // Tested before the request, so no more than EPIC_MAX_PAGES pages are fetched. A listing
        // that still offers a new cursor after that many is an error, not a shortened library.
        if (pages == EPIC_MAX_PAGES) {
            return std::unexpected("Epic's library listing went on for more than " + std::to_string(EPIC_MAX_PAGES) +
                                   " pages, so Velto stopped reading it.");
        }
        auto page = epic_get_json(http, library_address(config, cursor), access_token);
        if (!page) return std::unexpected(page.error());
        // A page without a records array adds nothing, but its cursor is still followed.
        if (const auto found = page->find("records"); page->is_object() && found != page->end() && found->is_array()) {
            std::ranges::move(*found, std::back_inserter(records));
        }
        const std::string* next = nullptr;
        if (page->is_object()) {
            if (const auto meta = page->find("responseMetadata"); meta != page->end()) next = json_string_member(*meta, "nextCursor");
        }
        // A cursor that comes round again would read the same pages for ever.
        if (next == nullptr || !cursors_seen.insert(*next).second) return records;
        // `next` points into `page`, which is destroyed at the end of this round, so the text has
        // to be copied.
        cursor = *next;
    }
}

}  // namespace

std::string epic_login_url(const EpicConfig& config) {
    // The redirect address has a query of its own. Encoding it as a whole keeps its clientId and
    // responseType inside the redirectUrl value.
    return config.web + "/id/login?redirectUrl=" +
           net::url_encode(config.web + "/id/api/redirect?clientId=" + config.client_id + "&responseType=code");
}

// Takes the first unbroken run of ASCII letters and digits, not every such character: "=ab12&x"
// gives "ab12". Text without any gives an empty string.
std::string keep_alphanumerics(std::string_view text) {
    const auto first = std::ranges::find_if(text, is_alnum);
    const auto last = std::find_if_not(first, text.end(), is_alnum);
    return std::string(first, last);
}

// Tries three readings from strict to loose: a JSON object with the code, the member name
// somewhere in the text, then a bare code.
std::optional<std::string> epic_parse_auth_code(std::string_view pasted) {
    const std::string_view text = storage::trim_white_space(pasted);
    // The last argument turns exceptions off, so text that is not JSON gives a discarded value and
    // the looser readings get their turn.
    const json value = json::parse(text, nullptr, false);
    if (const std::string* code = json_string_member(value, "authorizationCode")) return *code;
    constexpr std::string_view NAME = "authorizationCode";
    if (const auto at = text.find(NAME); at != std::string_view::npos) {
        // Starting behind the name skips the quotes, colon or equals sign before the code, as in
        // "authorizationCode=ab12".
        std::string code = keep_alphanumerics(text.substr(at + NAME.size()));
        if (code.empty()) return std::nullopt;
        return code;
    }
    // A bare code must be letters and digits throughout and at least 16 long, so a short word or a
    // pasted address is not taken for one.
    if (text.size() >= 16 && std::ranges::all_of(text, is_alnum)) return std::string(text);
    return std::nullopt;
}

std::expected<SignInTokens, std::string> epic_token_request(const net::HttpResponse& answer) {
    return read_token_answer(answer, "Epic", REJECTED);
}

std::expected<SignInTokens, std::string> epic_exchange_code(net::HttpGet& http, const EpicConfig& config,
                                                            std::string_view code) {
    // Ends before any request when the config is not set up for sign-in; epic_refresh_token starts
    // with the same test.
    if (!sign_in_configured(config)) return std::unexpected(sign_in_not_set_up("Epic"));
    auto answer = post_token(http, config,
                             {{"grant_type", "authorization_code"}, {"code", std::string(code)}, {"token_type", "eg1"}});
    if (!answer) return std::unexpected(answer.error());
    return epic_token_request(*answer);
}

std::expected<SignInTokens, std::string> epic_refresh_token(net::HttpGet& http, const EpicConfig& config,
                                                            std::string_view refresh_token) {
    if (!sign_in_configured(config)) return std::unexpected(sign_in_not_set_up("Epic"));
    auto answer = post_token(
        http, config,
        {{"grant_type", "refresh_token"}, {"refresh_token", std::string(refresh_token)}, {"token_type", "eg1"}});
    if (!answer) return std::unexpected(answer.error());
    auto tokens = epic_token_request(*answer);
    // The REJECTED text speaks of a pasted code, which a refresh does not have, so an answer
    // without usable tokens gets the EXPIRED text instead. A failed request has already returned
    // above with its own message.
    if (!tokens) return std::unexpected(std::string(EXPIRED));
    return tokens;
}

std::expected<json, std::string> epic_get_json(net::HttpGet& http, std::string_view address,
                                               std::string_view access_token) {
    auto answer = http.http_get_bearer(address, access_token);
    if (!answer) return std::unexpected(answer.error());
    // Only status 200 is read as JSON; other success codes count as errors too.
    if (answer->status != 200) return std::unexpected(store_status_error("Epic", answer->status));
    // The throwing form of parse is used here because the exception's message becomes the error
    // text.
    try {
        return json::parse(answer->body);
    } catch (const json::parse_error& error) {
        return std::unexpected(std::string(error.what()));  // names the line and column
    }
}

std::expected<std::vector<StoreGame>, std::string> epic_fetch_library(net::HttpGet& http, const EpicConfig& config,
                                                                      std::string_view access_token) {
    // A failed listing fails the import, unlike a failed catalog request further down.
    auto records = library_records(http, config, access_token);
    if (!records) return std::unexpected(records.error());
    std::vector<StoreGame> games;
    for (const json& record : *records) {
        const std::string* ns = json_string_member(record, "namespace");
        const std::string* item_id = json_string_member(record, "catalogItemId");
        const std::string* app = json_string_member(record, "appName");
        // All three values are needed for the catalog request and the id. Records in the "ue"
        // namespace are left out.
        if (ns == nullptr || item_id == nullptr || app == nullptr || *ns == "ue") continue;
        // One catalog entry that cannot be had never stops an import.
        auto answer = epic_get_json(http, catalog_address(config, *ns, *item_id), access_token);
        if (!answer || !answer->is_object()) continue;
        // The catalog answer is an object keyed by item id, so the id that was asked for picks the
        // entry.
        const auto item = answer->find(*item_id);
        if (item == answer->end() || !item->is_object()) continue;
        // An entry with a mainGameItem object refers to another item as its main game and is not
        // listed as a game itself.
        if (const auto main = item->find("mainGameItem"); main != item->end() && main->is_object()) continue;
        const std::string* title = json_string_member(*item, "title");
        if (title == nullptr) continue;
        games.push_back(StoreGame{"Epic", *ns + ":" + *item_id + ":" + *app, std::string(storage::trim_white_space(*title)),
                                  true, std::nullopt, std::nullopt, std::nullopt, cover_of(*item)});
    }
    return games;
}

std::optional<StoreGame> epic_read_manifest(const json& manifest) {
    const std::string* ns = json_string_member(manifest, "CatalogNamespace");
    const std::string* item_id = json_string_member(manifest, "CatalogItemId");
    const std::string* app = json_string_member(manifest, "AppName");
    const std::string* name = json_string_member(manifest, "DisplayName");
    // These four values are required, while a missing InstallLocation only leaves `folder` empty.
    if (ns == nullptr || item_id == nullptr || app == nullptr || name == nullptr) return std::nullopt;
    std::optional<std::string> folder;
    if (const std::string* location = json_string_member(manifest, "InstallLocation")) folder = *location;
    return StoreGame{"Epic", *ns + ":" + *item_id + ":" + *app, std::string(storage::trim_white_space(*name)), false, true,
                     std::nullopt, std::move(folder), std::nullopt};
}

std::vector<StoreGame> epic_scan_manifests(const std::filesystem::path& folder) {
    std::vector<StoreGame> games;
    std::error_code ec;
    // The error_code overloads report through `ec` instead of throwing. A folder that cannot be
    // opened gives an empty list, and an error while moving on ends the loop with the games found
    // so far.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const auto dot = name.rfind('.');
        // The name must end in ".item" with something before that dot: "a.b.item" passes, while
        // ".item" and "a.ITEM" do not.
        if (dot == std::string::npos || dot == 0 || name.substr(dot + 1) != "item") continue;
        auto text = read_text_file(it->path());
        if (!text) continue;
        // With exceptions off, a file that is not valid JSON does not throw out of the scan.
        const json manifest = json::parse(*text, nullptr, false);
        if (auto game = epic_read_manifest(manifest)) games.push_back(std::move(*game));
    }
    // Directory order is unspecified, so the list is put in title order; equal titles keep the
    // order in which they were found.
    std::ranges::stable_sort(games, {}, &StoreGame::title);
    return games;
}

}  // namespace velto::stores
