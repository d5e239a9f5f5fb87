// Trailer lookup and caching.
#include "steam/trailers.hpp"

#include "steam/art_files.hpp"
#include "net/service_base.hpp"

#include <fmt/format.h>

#include <atomic>
#include <system_error>

namespace velto::steam {

namespace {

// Finds one MP4 microtrailer for an app and keeps it on disk. download_trailer drives the work: it
// returns the cached file if there is one, otherwise asks the store for the app's trailers, picks
// an address, downloads the body and stores it. Finding no trailer is a success holding an empty
// optional, while failed requests and failed writes come back as errors.
constexpr std::string_view STEAM_VIDEOS = "https://video.akamai.steamstatic.com";

}  // namespace

const TrailerEndpoints& TrailerEndpoints::process() {
    static const TrailerEndpoints endpoints{
        steam_endpoints().web_api,
        net::service_base("VELTO_STEAM_VIDEO_BASE", STEAM_VIDEOS),
    };
    return endpoints;
}

std::string trailer_request_document(std::uint32_t app_id) {
    // nlohmann's objects keep their keys sorted, so dump() gives the byte order asked for.
    const Json document = {
        {"context", {{"country_code", "US"}, {"language", "english"}}},
        {"data_request", {{"include_trailers", true}}},
        {"ids", Json::array({{{"appid", app_id}}})},
    };
    return document.dump();
}

std::string trailer_list_address(const TrailerEndpoints& endpoints, std::uint32_t app_id) {
    return endpoints.web_api + "/IStoreBrowseService/GetItems/v1/?input_json=" +
           url_encode(trailer_request_document(app_id));
}

std::optional<std::string> read_microtrailer(const Json& entries, const std::string& video_base) {
    if (!entries.is_array()) return std::nullopt;
    for (const auto& entry : entries) {
        const Json& files = member(entry, "microtrailer");
        if (!files.is_array()) continue;
        for (const auto& file : files) {
            // A file with no text "type" gives an empty optional, which compares unequal to the
            // string, so it is passed over like any other format.
            if (!file.is_object() || json_text(member(file, "type")) != "video/mp4") continue;
            // Only the entry's first MP4 file counts: without a file name the entry gives nothing.
            if (auto name = json_text(member(file, "filename"))) return video_base + "/store_trailers/" + *name;
            break;
        }
    }
    return std::nullopt;
}

std::optional<std::string> collect_trailer_entries(const Json& item, const std::string& video_base) {
    const Json& trailers = member(item, "trailers");
    for (const char* key : {"highlights", "other_trailers"}) {
        // An item without "trailers" reads as null at both levels, so both keys yield nothing and
        // no separate check is needed.
        if (auto address = read_microtrailer(member(trailers, key), video_base)) return address;
    }
    return std::nullopt;
}

SteamResult<std::optional<std::string>> fetch_trailer_list(HttpGet& http, const TrailerEndpoints& endpoints,
                                                           std::uint32_t app_id) {
    auto answer = steam_get_json(http, trailer_list_address(endpoints, app_id));
    if (!answer) return std::unexpected(std::move(answer.error()));
    const Json& items = member(member(*answer, "response"), "store_items");
    // The request names a single app, so only the first item matters.
    if (!items.is_array() || items.empty()) return std::optional<std::string>{};
    return collect_trailer_entries(items.front(), endpoints.videos);
}

std::filesystem::path trailer_cache_path(const std::filesystem::path& data_dir, std::uint32_t app_id) {
    return data_dir / "media" / "steam" / fmt::format("{}", app_id) / "microtrailer.mp4";
}

std::expected<std::optional<std::filesystem::path>, std::string> download_trailer(
    const std::filesystem::path& data_dir, HttpGet& http, const TrailerEndpoints& endpoints, std::uint32_t app_id,
    const std::atomic<bool>& cancel, const Sleeper& sleep) {
    auto path = trailer_cache_path(data_dir, app_id);
    std::error_code error;
    // The error_code overload does not throw: a path that cannot be examined counts as not cached,
    // and the download goes ahead.
    if (std::filesystem::is_regular_file(path, error)) return path;

    auto address = fetch_trailer_list(http, endpoints, app_id);
    if (!address) return std::unexpected(address.error().text());
    // Two layers are unwrapped here: the outer one holds a request error, the inner one is empty
    // when no trailer was found.
    if (!*address) return std::optional<std::filesystem::path>{};

    auto body = download_with_retry(http, **address, cancel, sleep);
    if (!body) return std::unexpected(std::move(body.error()));
    // Nothing is written in this case, so the next call asks the store again.
    if (!*body) return std::optional<std::filesystem::path>{};
    // The path is returned only once the write has succeeded, because a regular file at that path
    // is taken as the finished trailer by later calls.
    if (auto stored = write_file_atomic(data_dir, path, **body); !stored) return std::unexpected(std::move(stored.error()));
    return path;
}

}  // namespace velto::steam
