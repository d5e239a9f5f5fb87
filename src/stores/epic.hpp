// Everything that speaks Epic: the sign-in page, the pasted code, the token requests, the library
// with its catalog lookups, and the launcher's manifests of installed games.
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

#include <nlohmann/json_fwd.hpp>

namespace velto::stores {

/// Library pages read at most; a longer listing is an error rather than an endless loop.
inline constexpr std::size_t EPIC_MAX_PAGES = 1000;

/// The sign-in page to open in the browser.
std::string epic_login_url(const EpicConfig& config);

/// The authorization code in what the person pasted: the "authorizationCode" of the JSON page,
/// the code after that name in a broken copy of it, or a bare code of at least 16 letters and digits.
std::optional<std::string> epic_parse_auth_code(std::string_view pasted);

/// The first run of ASCII letters and digits in `text`; empty when there is none.
std::string keep_alphanumerics(std::string_view text);

/// The tokens in a token answer, or the text to show.
std::expected<SignInTokens, std::string> epic_token_request(const net::HttpResponse& answer);

std::expected<SignInTokens, std::string> epic_exchange_code(net::HttpGet& http, const EpicConfig& config,
                                                            std::string_view code);
/// A rejected refresh says the sign-in has expired; a transport failure is passed through.
std::expected<SignInTokens, std::string> epic_refresh_token(net::HttpGet& http, const EpicConfig& config,
                                                            std::string_view refresh_token);

/// A bearer GET whose 200 answer is parsed as JSON.
std::expected<nlohmann::json, std::string> epic_get_json(net::HttpGet& http, std::string_view address,
                                                         std::string_view access_token);

/// The account's games, in record order: add-ons, Unreal Engine items and items the catalog does
/// not answer for are left out. A failed library page fails the whole listing.
std::expected<std::vector<StoreGame>, std::string> epic_fetch_library(net::HttpGet& http, const EpicConfig& config,
                                                                      std::string_view access_token);

/// The installed games the launcher's ".item" manifests in `folder` name, by title in byte order.
std::vector<StoreGame> epic_scan_manifests(const std::filesystem::path& folder);

/// One manifest's entry, or none when it lacks a required field.
std::optional<StoreGame> epic_read_manifest(const nlohmann::json& manifest);

}  // namespace velto::stores
