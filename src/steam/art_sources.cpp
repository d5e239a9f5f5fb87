// The art sources: candidate addresses, Steam's picture cache and SteamGridDB's API.
#include "steam/art_sources.hpp"

#include "logging/logging.hpp"
#include "net/service_base.hpp"
#include "platform/keychain.hpp"
#include "platform/steam_install.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <span>

namespace velto::steam {

namespace {

constexpr std::string_view STEAMGRIDDB = "https://www.steamgriddb.com";
// The store's own "asset_url_format" carries this mark, and the fallback format is given the same
// one, so both go through a single replacement step.
constexpr std::string_view FILENAME_MARK = "${FILENAME}";

// One row of the table per picture kind. The asset keys and plain names are listed in the order
// they are tried, and an empty entry is skipped by the address builder.
struct KindSources {
    std::array<std::string_view, 2> asset_keys;
    std::array<std::string_view, 2> plain_names;
    std::string_view grid_path;
    std::string_view mimes;
    std::string_view dimensions;  ///< empty: not sent
};

// The kind's numeric value is the row index, so the rows must stay in the order of the enum's
// values, and a new kind needs its own row and a larger array.
const KindSources& sources_of(ArtKind kind) {
    static const std::array<KindSources, 4> table{{
        {{"library_capsule_2x", "library_capsule"}, {"library_600x900_2x.jpg", "library_600x900.jpg"}, "grids",
         "image/png,image/jpeg", "600x900"},
        {{"header_2x", "header"}, {"header_2x.jpg", "header.jpg"}, "grids", "image/png,image/jpeg", "920x430,460x215"},
        {{"library_hero", ""}, {"library_hero.jpg", ""}, "heroes", "image/png,image/jpeg", "1920x620"},
        {{"library_logo", ""}, {"logo_2x.png", "logo.png"}, "logos", "image/png", ""},
    }};
    return table[static_cast<std::size_t>(kind)];
}

spdlog::logger& log() { return logging::target("velto::steam::art"); }

// Copies the text up to each mark, then the replacement, and goes on behind the mark. Inserted
// text is not searched again, so a replacement that contains the mark cannot loop. The mark must
// not be empty: it would be found at position 0 forever.
std::string replace_all(std::string_view text, std::string_view mark, std::string_view with) {
    std::string out;
    for (;;) {
        const auto at = text.find(mark);
        if (at == std::string_view::npos) break;
        out.append(text.substr(0, at)).append(with);
        text.remove_prefix(at + mark.size());
    }
    return out.append(text);
}

// Changes only the bytes A to Z, whatever the locale, so the bytes of a UTF-8 name outside ASCII
// stay as they are.
std::string lower_ascii(std::string text) {
    std::ranges::transform(text, text.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return text;
}

// Only a JSON true counts; the number 1 or the text "true" does not. The type is tested first
// because get<bool> throws on another type.
bool is_true(const Json& value) { return value.is_boolean() && value.get<bool>(); }

}  // namespace

const std::string& steamgriddb_base() {
    static const std::string base = net::service_base("VELTO_STEAMGRIDDB_BASE", STEAMGRIDDB);
    return base;
}

// For app 10, the banner kind and null assets, the result is the picture server's
// "/store_item_assets/steam/apps/10/header_2x.jpg", then the same address with "header.jpg". Names
// from the store come before these two.
std::vector<std::string> steam_art_candidate_urls(std::uint32_t appid, ArtKind kind, const Json* assets,
                                                  const SteamEndpoints& endpoints) {
    const KindSources& sources = sources_of(kind);
    const Json none;
    const Json& record = assets != nullptr ? *assets : none;
    // The mark is passed as an argument because fmt would read its braces inside the format string
    // as a replacement field.
    std::string format = json_text(member(record, "asset_url_format"))
                             .value_or(fmt::format("steam/apps/{}/{}", appid, FILENAME_MARK));
    std::vector<std::string_view> names;
    std::vector<std::string> asset_names;
    for (std::string_view key : sources.asset_keys) {
        if (key.empty()) continue;
        if (auto name = json_text(member(record, key))) asset_names.push_back(std::move(*name));
    }
    // The views are taken only now that asset_names is complete. Taken earlier, they could dangle
    // when the vector grows and moves its strings.
    names.assign(asset_names.begin(), asset_names.end());
    for (std::string_view plain : sources.plain_names)
        if (!plain.empty()) names.push_back(plain);

    std::vector<std::string> out;
    for (std::string_view name : names) {
        std::string address = endpoints.pictures + "/store_item_assets/" + replace_all(format, FILENAME_MARK, name);
        // A store name can equal a plain one, for example "header.jpg" under both; the first place
        // is kept, so the order of preference holds.
        if (std::ranges::find(out, address) == out.end()) out.push_back(std::move(address));
    }
    return out;
}

LocalArtSources local_art_sources() {
    LocalArtSources sources;
    if (auto root = platform::find_steam_root()) {
        // The error code overload turns an unreadable path into "no cache" instead of an
        // exception.
        std::error_code error;
        auto cache = *root / "appcache" / "librarycache";
        if (std::filesystem::is_directory(cache, error) && !error) sources.steam_art_cache = std::move(cache);
    }
    auto key = platform::keychain_get(platform::KeychainEntry::SteamGridDbApiKey);
    if (key) {
        sources.steamgriddb_key = std::move(*key);
    } else {
        log().warn("could not read the SteamGridDB key: {}", key.error());
    }
    return sources;
}

// The depth counts down with each level, and at 0 subfolders are passed over. It also ends the
// walk when a folder link leads back to a parent, since is_directory follows links. An entry whose
// type cannot be read is listed as a file.
void collect_files_recursive(const std::filesystem::path& folder, int depth, std::vector<std::filesystem::path>& out) {
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    if (error) return;
    for (const std::filesystem::directory_iterator end; it != end; it.increment(error)) {
        // A listing that breaks off keeps what was appended so far.
        if (error) return;
        std::error_code type_error;
        if (it->is_directory(type_error) && !type_error) {
            if (depth > 0) collect_files_recursive(it->path(), depth - 1, out);
        } else {
            out.push_back(it->path());
        }
    }
}

SteamCacheIndex index_steam_art_cache(const std::filesystem::path& cache) {
    SteamCacheIndex index;
    std::error_code error;
    std::filesystem::directory_iterator it(cache, error);
    if (error) return index;
    for (const std::filesystem::directory_iterator end; it != end; it.increment(error)) {
        if (error) break;
        const std::string name = it->path().filename().string();
        std::error_code type_error;
        if (it->is_directory(type_error) && !type_error) {
            // With depth 2, "10/a/b/x.jpg" is listed for app 10 and "10/a/b/c/x.jpg" is not. A
            // folder whose name is no app id is skipped with all its contents.
            if (auto appid = parse_decimal_u32(name)) collect_files_recursive(it->path(), 2, index[*appid]);
            continue;
        }
        const auto underscore = name.find('_');
        if (underscore == std::string::npos) continue;
        // "10_header.jpg" has its underscore at 2, so "10" is parsed and the file goes to app 10.
        // Files without a number before the first underscore are left out.
        if (auto appid = parse_decimal_u32(std::string_view(name).substr(0, underscore)))
            index[*appid].push_back(it->path());
    }
    return index;
}

bool steam_cache_name_matches(ArtKind kind, const std::filesystem::path& path) {
    const std::string raw = path.filename().string();
    if (raw.empty()) return false;
    const std::string name = lower_ascii(raw);
    const auto has = [&](std::string_view part) { return name.find(part) != std::string::npos; };
    switch (kind) {
        case ArtKind::Cover: return has("library_600x900") || has("library_capsule");
        // Covers both cache layouts: "header.jpg" inside an app's folder and "10_header.jpg"
        // directly in the cache.
        case ArtKind::Banner: return name.starts_with("header") || has("_header");
        // A name such as "library_hero_blur.jpg" also contains "library_hero", so the blurred
        // picture has to be excluded by name.
        case ArtKind::Background: return has("library_hero") && !has("blur");
        case ArtKind::Logo: return (name.starts_with("logo") || has("_logo")) && name.ends_with(".png");
    }
    return false;
}

CachePreference steam_cache_preference(const std::filesystem::path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    // On failure file_size returns the largest possible value, which would win every comparison; 0
    // puts such a file behind the others instead. The "_2x" test looks at the whole path, folder
    // names included.
    return {path.string().find("_2x") != std::string::npos, error ? 0 : size};
}

std::optional<std::filesystem::path> pick_steam_cache_file(const SteamCacheIndex& index, std::uint32_t appid,
                                                           ArtKind kind) {
    const auto found = index.find(appid);
    if (found == index.end()) return std::nullopt;
    std::optional<std::filesystem::path> best;
    CachePreference best_key;
    for (const auto& file : found->second) {
        if (!steam_cache_name_matches(kind, file)) continue;
        const CachePreference key = steam_cache_preference(file);
        // Keys compare by the "_2x" flag first and by size second, so a "_2x" file of 100 bytes
        // beats a plain one of 900. Using >= lets a later equal file replace the earlier one.
        if (!best || key >= best_key) {
            best = file;
            best_key = key;
        }
    }
    return best;
}

std::string steamgriddb_url(std::uint32_t appid, ArtKind kind, std::string_view base) {
    const KindSources& sources = sources_of(kind);
    std::string address =
        fmt::format("{}/api/v2/{}/steam/{}?types=static&nsfw=false&humor=false&epilepsy=false&mimes={}", base,
                    sources.grid_path, appid, url_encode(sources.mimes));
    // An empty dimensions text leaves the parameter out altogether, rather than sending it without
    // a value.
    if (!sources.dimensions.empty()) address += "&dimensions=" + url_encode(sources.dimensions);
    return address;
}

SteamResult<std::vector<SteamGridDbImage>> steamgriddb_request(HttpGet& http, std::string_view key,
                                                               std::uint32_t appid, ArtKind kind, std::size_t limit,
                                                               std::string_view base) {
    auto answer = http.http_get_bearer(steamgriddb_url(appid, kind, base), key);
    // No answer arrived at all here; an answer with a bad status is sorted out below.
    if (!answer) return std::unexpected(SteamWebError::network(answer.error()));
    switch (answer->status) {
        case 200: break;
        case 401:
        case 403: return std::unexpected(SteamWebError::key_rejected());
        // An app without an entry is a normal outcome, so the caller gets an empty list and not an
        // error.
        case 404: return std::vector<SteamGridDbImage>();
        case 429: return std::unexpected(SteamWebError::rate_limited(answer->retry_after));
        default: return std::unexpected(SteamWebError::unexpected(fmt::format("status {}", answer->status)));
    }
    // Parsed through the same reader as Steam's answers, for the same error texts.
    auto json = parse_json_answer(answer->body);
    if (!json) return std::unexpected(json.error());
    if (!is_true(member(*json, "success"))) return std::vector<SteamGridDbImage>();
    return collect_steamgriddb_images(member(*json, "data"), limit);
}

std::optional<SteamGridDbImage> read_steamgriddb_image(const Json& value) {
    // The request already asks for none of these, but a record that is marked all the same is
    // dropped here.
    if (is_true(member(value, "nsfw")) || is_true(member(value, "humor")) || is_true(member(value, "epilepsy")))
        return std::nullopt;
    auto url = json_text(member(value, "url"));
    if (!url) return std::nullopt;
    // The preview must be settled before the url is moved out on the next line, because it may be
    // a copy of it.
    std::string thumb = json_text(member(value, "thumb")).value_or(*url);
    return SteamGridDbImage{std::move(*url), std::move(thumb)};
}

std::vector<SteamGridDbImage> collect_steamgriddb_images(const Json& data, std::size_t limit) {
    std::vector<SteamGridDbImage> images;
    if (!data.is_array()) return images;
    for (const auto& element : data) {
        // The limit counts accepted images, not elements read: with a limit of 2, a rejected first
        // element and three good ones, the second and third elements are returned.
        if (images.size() >= limit) break;
        if (auto image = read_steamgriddb_image(element)) images.push_back(std::move(*image));
    }
    return images;
}

std::vector<ArtKind> selected_art_kinds(const storage::ArtKinds& switches) {
    // The switches are listed in the order of ART_KINDS, as the loop pairs the two by index.
    const std::array<bool, 4> on{switches.cover, switches.banner, switches.background, switches.logo};
    std::vector<ArtKind> kinds;
    for (std::size_t i = 0; i < on.size(); ++i)
        if (on[i]) kinds.push_back(ART_KINDS[i]);
    return kinds;
}

std::string art_kinds_setting_value(const storage::ArtKinds& switches) {
    std::string text;
    for (ArtKind kind : selected_art_kinds(switches)) {
        if (!text.empty()) text += ',';
        text += art_kind_text(kind);
    }
    return text;
}

std::vector<ArtQueueItem> build_art_queue(const std::vector<ArtJob>& jobs,
                                          const std::unordered_map<std::uint32_t, Json>& assets,
                                          const SteamEndpoints& endpoints) {
    std::vector<ArtQueueItem> queue;
    queue.reserve(jobs.size());
    for (const ArtJob& job : jobs) {
        const auto found = assets.find(job.appid);
        // An app without assets gets a null pointer and so the plain file names only; no job is
        // dropped for a failed look-up.
        queue.push_back({job, steam_art_candidate_urls(job.appid, job.kind,
                                                       found == assets.end() ? nullptr : &found->second, endpoints)});
    }
    return queue;
}

}  // namespace velto::steam
