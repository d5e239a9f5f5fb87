// The thin layer under every Steam web request: the service bases, the error people see, one GET
// turned into a JSON document, and the lenient readings of Steam's answer fields.
#pragma once

#include "net/encoding.hpp"
#include "net/http_client.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace velto::steam {

using net::HttpGet;
using net::HttpResponse;
using net::url_encode;
using Json = nlohmann::json;

/// Where Steam's services live. Every address of the Steam code is one of these bases followed by a
/// path that begins with "/".
struct SteamEndpoints {
    std::string web_api;         ///< the Web API, no trailing "/"
    std::string pictures;        ///< the store's picture server, no trailing "/"
    std::string community_host;  ///< the community site's host name, matched inside profile texts

    /// Steam's own services.
    static SteamEndpoints builtin();
};

/// The endpoints of this process: Steam's own, with VELTO_STEAM_API_BASE and
/// VELTO_STEAM_PICTURE_BASE taking the place of the Web API and the picture server when set.
/// Read once, on the first call.
const SteamEndpoints& steam_endpoints();

/// The failure of a Steam Web API operation; text() is what people see.
struct SteamWebError {
    enum class Kind { KeyRejected, NoProfile, NoGames, RateLimited, Network, Unexpected };

    Kind kind = Kind::Unexpected;
    std::optional<std::uint64_t> retry_after;  ///< RateLimited: the seconds Steam named
    std::string detail;                        ///< Network and Unexpected: what went wrong

    static SteamWebError key_rejected() { return {Kind::KeyRejected, {}, {}}; }
    static SteamWebError no_profile() { return {Kind::NoProfile, {}, {}}; }
    static SteamWebError no_games() { return {Kind::NoGames, {}, {}}; }
    static SteamWebError rate_limited(std::optional<std::uint64_t> seconds) { return {Kind::RateLimited, seconds, {}}; }
    /// A transport failure; any address query in `text` is cut off, so no key travels on.
    static SteamWebError network(std::string_view text);
    static SteamWebError unexpected(std::string text) { return {Kind::Unexpected, {}, std::move(text)}; }

    std::string text() const;
    friend bool operator==(const SteamWebError&, const SteamWebError&) = default;
};

template <class T>
using SteamResult = std::expected<T, SteamWebError>;

/// Blocks the calling thread for a while; tests hand in one that records the waits.
using Sleeper = std::function<void(std::chrono::milliseconds)>;
/// A real sleep, cut short when Velto closes.
void sleep_for(std::chrono::milliseconds duration);

/// A 200 answer's body as JSON, or Unexpected with the parser's text and its line and column.
SteamResult<Json> parse_json_answer(std::string_view body);

/// The longest wait after a rate limit, whatever Steam asks for.
inline constexpr std::chrono::seconds MAX_RATE_LIMIT_WAIT{120};
/// How long to wait after `error` (RateLimited): Steam's seconds up to MAX_RATE_LIMIT_WAIT, or
/// `fallback` when it named none.
std::chrono::seconds rate_limit_wait(const SteamWebError& error, std::chrono::seconds fallback);

/// One GET of `address`, its answer classified: 200 parses the body as JSON, 401 and 403 are
/// KeyRejected, 429 RateLimited, anything else Unexpected ("status N"). No retries, no logging.
SteamResult<Json> steam_get_json(HttpGet& http, const std::string& address);

/// The member `key` of `value`, or null when `value` is no object or has no such member.
const Json& member(const Json& value, std::string_view key);

/// The field readings shared by the Steam readers; an absent field is null and reads as nothing.
std::optional<std::string> json_text(const Json& value);
/// A whole number (no fraction or exponent) that fits a signed 64-bit integer.
std::optional<std::int64_t> json_integer(const Json& value);
/// A whole number from 0 to 2^64 - 1.
std::optional<std::uint64_t> json_unsigned(const Json& value);
/// An unsigned reading below 2^32.
std::optional<std::uint32_t> json_app_id(const Json& value);

/// The "name" text of every element that is an object whose "name" is a text, in order.
std::vector<std::string> collect_names(const Json& list);
/// The unsigned reading of every element that has one, in order.
std::vector<std::uint64_t> collect_json_ids(const Json& list);

/// What `read` (a Json element to a std::optional) makes of each element of `list`, in order;
/// elements it refuses are skipped, and a `list` that is no array gives nothing.
template <class Read>
auto collect_list(const Json& list, Read read) {
    std::vector<typename std::invoke_result_t<Read, const Json&>::value_type> out;
    if (!list.is_array()) return out;
    for (const auto& element : list) {
        if (auto value = read(element)) out.push_back(std::move(*value));
    }
    return out;
}

/// Digits with an optional leading "+", no overflow; none for anything else.
std::optional<std::uint64_t> parse_decimal_u64(std::string_view text);
/// As parse_decimal_u64, at most 4294967295.
std::optional<std::uint32_t> parse_decimal_u32(std::string_view text);

/// The current time in whole Unix seconds (0 before 1970).
std::int64_t unix_now();

}  // namespace velto::steam
