// The Steam profile a person typed, turned into a SteamID64; the Web API key from the credential
// store; and the owned games.
#pragma once

#include "steam/steam_app.hpp"
#include "steam/web.hpp"

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velto::steam {

/// A SteamID64, used as given.
struct SteamId {
    std::uint64_t value = 0;
    friend bool operator==(const SteamId&, const SteamId&) = default;
};
/// A custom profile name that Steam still has to resolve.
struct VanityName {
    std::string name;
    friend bool operator==(const VanityName&, const VanityName&) = default;
};
using SteamProfileRef = std::variant<SteamId, VanityName>;

/// What the jobs need for personal Steam requests.
struct SteamCredentials {
    std::string key;                     ///< the Web API key exactly as stored; never log it
    std::shared_ptr<HttpGet> client;     ///< a freshly built client, the transport of what follows
    std::uint64_t steamid = 0;
};

/// The profile text of the settings as an id or a name, or a sentence saying why it is none.
/// No network.
std::expected<SteamProfileRef, std::string> parse_steam_profile(
    std::string_view text, std::string_view community_host = steam_endpoints().community_host);

/// The SteamID64 of `profile`: an id at once, a name through ResolveVanityURL.
SteamResult<std::uint64_t> resolve_vanity_name(HttpGet& http, std::string_view key, const SteamProfileRef& profile,
                                               const SteamEndpoints& endpoints = steam_endpoints());

/// One owned game of a GetOwnedGames entry, or none for an entry that is not one.
std::optional<SteamApp> read_owned_game(const Json& entry);

/// Every owned game in answer order; NoGames when Steam lists none.
SteamResult<std::vector<SteamApp>> steam_owned_games(HttpGet& http, std::string_view key, std::uint64_t steamid,
                                                     const SteamEndpoints& endpoints = steam_endpoints());

/// The key from the credential store, a new client and the resolved profile, or the sentence that
/// says what is missing or failed.
std::expected<SteamCredentials, std::string> steam_web_credentials(
    std::string_view profile_text, const SteamEndpoints& endpoints = steam_endpoints());

}  // namespace velto::steam
