// Where the art run looks for a picture: addresses on Steam's picture server built from the
// store's asset names, the picture cache the Steam client keeps on this computer, and SteamGridDB.
#pragma once

#include "steam/art_files.hpp"
#include "steam/web.hpp"
#include "storage/settings.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace velto::steam {

/// SteamGridDB's address: its own, or VELTO_STEAMGRIDDB_BASE when set; no trailing "/". Read once.
const std::string& steamgriddb_base();

/// The picture-server addresses to try for one app and kind, most likely first, never empty:
/// the asset names the store gave (`assets` may be null), then the plain file names, each under
/// the store's "asset_url_format" or "steam/apps/<appid>/${FILENAME}"; repeats dropped.
std::vector<std::string> steam_art_candidate_urls(std::uint32_t appid, ArtKind kind, const Json* assets,
                                                  const SteamEndpoints& endpoints = steam_endpoints());

/// What this computer offers besides the network.
struct LocalArtSources {
    std::optional<std::filesystem::path> steam_art_cache;  ///< Steam's picture cache, when it is a folder
    std::optional<std::string> steamgriddb_key;            ///< from the credential store
};

/// Steam's "appcache/librarycache" folder and the SteamGridDB key; never fails (a credential-store
/// error is logged without the key and gives none).
LocalArtSources local_art_sources();

/// Files of Steam's picture cache by app id, each list in listing order.
using SteamCacheIndex = std::unordered_map<std::uint32_t, std::vector<std::filesystem::path>>;

/// Lists the cache once: an app-id folder gives every file up to two levels below it, a file
/// "<appid>_…" directly in the cache gives itself. Empty when the folder cannot be read.
SteamCacheIndex index_steam_art_cache(const std::filesystem::path& cache);

/// Appends every file in `folder`, entering `depth` further folder levels.
void collect_files_recursive(const std::filesystem::path& folder, int depth, std::vector<std::filesystem::path>& out);

/// Whether the file's name marks a picture of `kind` (ASCII case ignored).
bool steam_cache_name_matches(ArtKind kind, const std::filesystem::path& path);

struct CachePreference {
    bool doubled = false;  ///< the path contains "_2x"
    std::uintmax_t size = 0;
    auto operator<=>(const CachePreference&) const = default;
};
CachePreference steam_cache_preference(const std::filesystem::path& path);

/// The best matching file of the app for `kind`: "_2x" first, then the larger; among equals the
/// last listed.
std::optional<std::filesystem::path> pick_steam_cache_file(const SteamCacheIndex& index, std::uint32_t appid,
                                                           ArtKind kind);

/// One picture SteamGridDB offers.
struct SteamGridDbImage {
    std::string url;
    std::string thumb;  ///< the url when the record names no preview
    friend bool operator==(const SteamGridDbImage&, const SteamGridDbImage&) = default;
};

/// The request address for one app and kind.
std::string steamgriddb_url(std::uint32_t appid, ArtKind kind, std::string_view base = steamgriddb_base());

/// Asks SteamGridDB, with `key` as the bearer token, for at most `limit` images. 404 and an answer
/// without "success": true give an empty list; 401 and 403 KeyRejected; 429 RateLimited.
SteamResult<std::vector<SteamGridDbImage>> steamgriddb_request(HttpGet& http, std::string_view key,
                                                               std::uint32_t appid, ArtKind kind, std::size_t limit,
                                                               std::string_view base = steamgriddb_base());

/// An element of "data", unless it is marked nsfw, humor or epilepsy or has no url text.
std::optional<SteamGridDbImage> read_steamgriddb_image(const Json& value);
/// The acceptable elements of `data`, in order, at most `limit`.
std::vector<SteamGridDbImage> collect_steamgriddb_images(const Json& data, std::size_t limit);

/// The kinds whose switch is on, in kind order.
std::vector<ArtKind> selected_art_kinds(const storage::ArtKinds& switches);
/// The `steam_art` text of the switches: the kinds' names joined by ",", empty when none is on.
std::string art_kinds_setting_value(const storage::ArtKinds& switches);

/// One entry of the art queue: the job and the picture-server addresses to try in order.
struct ArtQueueItem {
    ArtJob job;
    std::vector<std::string> candidates;
};

/// The queue of `jobs`, in order, each with the candidates for its app's store assets (`assets`
/// holds the apps whose look-up succeeded).
std::vector<ArtQueueItem> build_art_queue(const std::vector<ArtJob>& jobs,
                                          const std::unordered_map<std::uint32_t, Json>& assets,
                                          const SteamEndpoints& endpoints = steam_endpoints());

}  // namespace velto::steam
