// Everything that speaks GOG: the sign-in page, the pasted address, the token requests, the owned
// products and the game info files of installed games.
#pragma once

#include "net/http_client.hpp"
#include "stores/store_config.hpp"
#include "stores/store_game.hpp"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto::stores {

/// Owned-product pages read at most; a larger page count is an error rather than an endless loop.
inline constexpr std::uint64_t GOG_MAX_PAGES = 1000;

/// The sign-in page to open in the browser.
std::string gog_login_url(const GogConfig& config);

/// The code in what the person pasted: the "code=" value of the landing page's address (not
/// percent-decoded), or a bare code of at least 16 letters, digits, "-" and "_".
std::optional<std::string> gog_parse_code(std::string_view pasted);

/// Sends one token request (`grant_parameters` already encoded) and reads its answer. A transport
/// failure's text never carries the address's query, where the secret, code and token travel.
std::expected<SignInTokens, std::string> gog_token_request(net::HttpGet& http, const GogConfig& config,
                                                           std::string_view grant_type,
                                                           std::string_view grant_parameters);

std::expected<SignInTokens, std::string> gog_exchange_code(net::HttpGet& http, const GogConfig& config,
                                                           std::string_view code);
/// A rejected refresh says the sign-in has expired; a transport failure is passed through.
std::expected<SignInTokens, std::string> gog_refresh_token(net::HttpGet& http, const GogConfig& config,
                                                           std::string_view refresh_token);

/// The owned games in page and product order; any failed page fails the whole listing.
std::expected<std::vector<StoreGame>, std::string> gog_fetch_owned(net::HttpGet& http, const GogConfig& config,
                                                                   std::string_view access_token);

/// The installed games whose "goggame-*.info" files lie in the roots or up to three folders below,
/// by game id in byte order, each game once (from the earliest root).
std::vector<StoreGame> gog_scan_installed(const std::vector<std::filesystem::path>& roots);

/// One info file's entry, or none when it cannot be read or lacks "gameId" or "name".
std::optional<StoreGame> gog_read_info_file(const std::filesystem::path& path);

}  // namespace velto::stores
