// Finding and caching a game's short silent trailer: the store request that lists its trailers,
// the choice of one MP4 file, and the download into the data folder (reused for good once there).
#pragma once

#include "steam/web.hpp"

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace velto::steam {

/// Where trailer lists and trailer files come from; no trailing "/" on either.
struct TrailerEndpoints {
    std::string web_api;  ///< the Web API (the store's item service)
    std::string videos;   ///< the video server

    /// The Web API of steam_endpoints() and Steam's video server, or VELTO_STEAM_VIDEO_BASE when
    /// set. Read once, on the first call.
    static const TrailerEndpoints& process();
};

/// The compact request document for `app_id`, keys in byte order.
std::string trailer_request_document(std::uint32_t app_id);
/// The store items address that asks for `app_id`'s trailers.
std::string trailer_list_address(const TrailerEndpoints& endpoints, std::uint32_t app_id);

/// The address of the first entry's "video/mp4" microtrailer that has a "filename"; an entry whose
/// first "video/mp4" file has none gives nothing and the next entry is tried.
std::optional<std::string> read_microtrailer(const Json& entries, const std::string& video_base);
/// The trailer of one store item: its "highlights" first, then its "other_trailers".
std::optional<std::string> collect_trailer_entries(const Json& item, const std::string& video_base);

/// Asks the store for `app_id`'s trailers (one try) and picks one address, or nothing.
SteamResult<std::optional<std::string>> fetch_trailer_list(HttpGet& http, const TrailerEndpoints& endpoints,
                                                           std::uint32_t app_id);

/// "media/steam/<app id>/microtrailer.mp4" under `data_dir`.
std::filesystem::path trailer_cache_path(const std::filesystem::path& data_dir, std::uint32_t app_id);

/// The cache file when it is there (no request made) or was just downloaded and stored; nothing
/// when Steam has no usable trailer or the video server has no such file; an error text otherwise.
/// The download's tries end once `cancel` is set, and its waits go through `sleep`.
std::expected<std::optional<std::filesystem::path>, std::string> download_trailer(
    const std::filesystem::path& data_dir, HttpGet& http, const TrailerEndpoints& endpoints, std::uint32_t app_id,
    const std::atomic<bool>& cancel, const Sleeper& sleep);

}  // namespace velto::steam
