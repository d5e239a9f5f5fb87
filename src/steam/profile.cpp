// Profile texts, custom names, the owned games and the credentials of personal requests.
#include "steam/profile.hpp"

#include "platform/keychain.hpp"
#include "storage/text.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace velto::steam {

namespace {

// The ASCII ranges are spelled out, so the result does not depend on the locale and bytes of
// non-ASCII letters are refused.
bool is_name_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Checks the form only; whether such a profile exists is found out by resolve_vanity_name. The
// empty test is needed because all_of is true for an empty segment.
std::expected<SteamProfileRef, std::string> name_check(std::string_view segment) {
    if (segment.empty() || !std::all_of(segment.begin(), segment.end(), is_name_character)) {
        return std::unexpected(std::string("That doesn't look like a Steam profile."));
    }
    return VanityName{std::string(segment)};
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace

// Looks at the last path segment and uses the rest of the text only to tell what that segment is.
// "/id/some_name/" loses its final slash and yields "some_name"; a segment with a query such as
// "some_name?x=1" fails in name_check because of the "?".
std::expected<SteamProfileRef, std::string> parse_steam_profile(std::string_view text,
                                                                std::string_view community_host) {
    text = storage::trim_white_space(text);
    while (text.ends_with('/')) text.remove_suffix(1);
    // Tested after the slashes are gone, so a text of nothing but slashes also gets this message.
    if (text.empty()) return std::unexpected(std::string("Enter your Steam profile address."));
    const auto slash = text.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? text : text.substr(slash + 1);

    // An empty host would be found in every text, so it must be ruled out before the search.
    if (!community_host.empty() && contains(text, community_host)) {
        if (contains(text, "/profiles/")) {
            // Inside a profile address the path already says that this is an id, so its length is
            // not checked as it is for bare text below.
            if (auto id = parse_decimal_u64(last)) return SteamId{*id};
        } else if (!contains(text, "/id/")) {
            return std::unexpected(std::string("That Steam address is not a profile."));
        }
        return name_check(last);
    }
    // Without the host only 17 digits count as an id. A shorter number such as "12345" is taken as
    // a custom name, and so are 17 characters that are not a number.
    if (last.size() == 17) {
        if (auto id = parse_decimal_u64(last)) return SteamId{*id};
    }
    return name_check(last);
}

SteamResult<std::uint64_t> resolve_vanity_name(HttpGet& http, std::string_view key, const SteamProfileRef& profile,
                                               const SteamEndpoints& endpoints) {
    // An id is returned without any request. Past this line the variant can only hold a
    // VanityName, which the std::get relies on.
    if (const auto* id = std::get_if<SteamId>(&profile)) return id->value;
    const auto& name = std::get<VanityName>(profile).name;
    auto answer = steam_get_json(http, fmt::format("{}/ISteamUser/ResolveVanityURL/v1/?key={}&vanityurl={}",
                                                   endpoints.web_api, url_encode(key), url_encode(name)));
    if (!answer) return std::unexpected(answer.error());
    const Json& response = member(*answer, "response");
    const auto success = response.is_object() ? json_integer(member(response, "success")) : std::nullopt;
    // `success` is optional: when it is missing it equals neither 1 nor 42, and the lookup ends in
    // the general error at the bottom.
    if (success == 1) {
        const auto text = json_text(member(response, "steamid"));
        const auto id = text ? parse_decimal_u64(*text) : std::nullopt;
        if (!id) return std::unexpected(SteamWebError::unexpected("no Steam ID in the answer"));
        return *id;
    }
    if (success == 42) return std::unexpected(SteamWebError::no_profile());
    return std::unexpected(SteamWebError::unexpected("profile lookup failed"));
}

std::optional<SteamApp> read_owned_game(const Json& entry) {
    if (!entry.is_object()) return std::nullopt;
    const auto app_id = json_app_id(member(entry, "appid"));
    auto name = json_text(member(entry, "name"));
    // The name is trimmed only for this test, so a blank name drops the entry while any other name
    // is stored with its spaces.
    if (!app_id || !name || storage::trim_white_space(*name).empty()) return std::nullopt;
    SteamApp app;
    app.app_id = *app_id;
    app.name = std::move(*name);
    // A value past 32 bits is left out instead of being narrowed: 4294967296 would turn into 0 in
    // the cast.
    if (const auto minutes = json_unsigned(member(entry, "playtime_forever")); minutes && *minutes <= UINT32_MAX) {
        app.play_minutes = static_cast<std::uint32_t>(*minutes);
    }
    // A time of 0 or below is not stored, so `last_played` keeps its default.
    if (const auto played = json_integer(member(entry, "rtime_last_played")); played && *played > 0) {
        app.last_played = *played;
    }
    return app;
}

SteamResult<std::vector<SteamApp>> steam_owned_games(HttpGet& http, std::string_view key, std::uint64_t steamid,
                                                     const SteamEndpoints& endpoints) {
    auto answer = steam_get_json(
        http, fmt::format("{}/IPlayerService/GetOwnedGames/v1/?key={}&steamid={}&include_appinfo=1"
                          "&include_played_free_games=1",
                          endpoints.web_api, url_encode(key), steamid));
    if (!answer) return std::unexpected(answer.error());
    auto games = collect_list(member(member(*answer, "response"), "games"), read_owned_game);
    // This also happens when Steam sent entries but read_owned_game accepted none of them.
    if (games.empty()) return std::unexpected(SteamWebError::no_games());
    return games;
}

// Runs the local checks before the one step that may use the network, and returns the sentence of
// the first step that fails.
std::expected<SteamCredentials, std::string> steam_web_credentials(std::string_view profile_text,
                                                                   const SteamEndpoints& endpoints) {
    auto stored = platform::keychain_get(platform::KeychainEntry::SteamWebApiKey);
    if (!stored) return std::unexpected(stored.error());
    // The result has two layers: the outer one is a failed lookup, handled above, and the inner
    // one is a store that holds no key.
    if (!*stored) return std::unexpected(std::string("Add your Steam Web API key under Settings > Steam first."));
    if (storage::trim_white_space(profile_text).empty()) {
        return std::unexpected(std::string("Add your Steam profile under Settings > Steam first."));
    }
    auto client = net::build_http_client();
    if (!client) return std::unexpected(client.error());
    auto profile = parse_steam_profile(profile_text, endpoints.community_host);
    if (!profile) return std::unexpected(profile.error());
    // Shared ownership lets the client that resolved the name go on into the credentials.
    std::shared_ptr<HttpGet> shared = std::move(*client);
    auto steamid = resolve_vanity_name(*shared, **stored, *profile, endpoints);
    if (!steamid) return std::unexpected(steamid.error().text());
    // The key is moved out only here, since resolve_vanity_name still had to read it.
    return SteamCredentials{std::move(**stored), std::move(shared), *steamid};
}

}  // namespace velto::steam
