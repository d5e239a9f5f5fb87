// The Steam Web API client layer: error texts, GET-and-parse and the field readings.
#include "steam/web.hpp"

#include "net/service_base.hpp"
#include "platform/long_threads.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

namespace velto::steam {

namespace {

// Sends GET requests to Steam and reads the JSON that comes back. steam_get_json makes one request
// and sorts the outcome into a parsed document or a SteamWebError, whose text() is the message for
// the user. The field readers below it return null or an empty optional for a missing or mistyped
// value, so callers can walk an answer without checking each level first. The endpoints are built
// once and shared.
constexpr std::string_view STEAM_WEB_API = "https://api.steampowered.com";
constexpr std::string_view STEAM_PICTURES = "https://shared.akamai.steamstatic.com";
constexpr std::string_view STEAM_COMMUNITY_HOST = "steamcommunity.com";

// Addresses inside a client's text lose their query: "…/v1/?key=K)" becomes "…/v1/)".
std::string without_queries(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The "?" is dropped, and the skip stops just before a ")", space or line break, so the
        // next turn copies that character. Every "?" is treated this way, even one that ends a
        // plain sentence.
        if (text[i] != '?') {
            out.push_back(text[i]);
            continue;
        }
        while (i + 1 < text.size() && text[i + 1] != ')' && text[i + 1] != ' ' && text[i + 1] != '\n') ++i;
    }
    return out;
}

std::optional<std::uint64_t> leading_number(std::string_view& text) {
    std::size_t n = 0;
    while (n < text.size() && text[n] >= '0' && text[n] <= '9') ++n;
    auto value = parse_decimal_u64(text.substr(0, n));
    // The digits are removed even when they give no value, so the caller must check the result
    // before relying on what is left.
    text.remove_prefix(n);
    return value;
}

// nlohmann's text reads "[json.exception.parse_error.101] parse error at line 1, column 2: <what>".
std::string describe_parse_error(std::string_view what) {
    if (const auto bracket = what.find("] "); bracket != std::string_view::npos) what.remove_prefix(bracket + 2);
    std::string_view rest = what;
    const auto at = rest.find("at line ");
    if (at == std::string_view::npos) return std::string(what);
    // 8 is the length of "at line "; the 9 below is that of ", column ".
    rest.remove_prefix(at + 8);
    const auto line = leading_number(rest);
    if (!line || !rest.starts_with(", column ")) return std::string(what);
    rest.remove_prefix(9);
    const auto column = leading_number(rest);
    if (!column || !rest.starts_with(": ")) return std::string(what);
    rest.remove_prefix(2);
    return fmt::format("{} at line {} column {}", rest, *line, *column);
}

}  // namespace

// Ignores the environment overrides that steam_endpoints() reads.
SteamEndpoints SteamEndpoints::builtin() {
    return {std::string(STEAM_WEB_API), std::string(STEAM_PICTURES), std::string(STEAM_COMMUNITY_HOST)};
}

const SteamEndpoints& steam_endpoints() {
    static const SteamEndpoints endpoints{
        net::service_base("VELTO_STEAM_API_BASE", STEAM_WEB_API),
        net::service_base("VELTO_STEAM_PICTURE_BASE", STEAM_PICTURES),
        std::string(STEAM_COMMUNITY_HOST),
    };
    return endpoints;
}

// A client's error text can quote the requested address, whose query may carry the API key, so
// queries are cut before the text is stored and shown.
SteamWebError SteamWebError::network(std::string_view text) { return {Kind::Network, {}, without_queries(text)}; }

std::string SteamWebError::text() const {
    switch (kind) {
        case Kind::KeyRejected: return "Steam turned down the Web API key. Check it was copied in full.";
        case Kind::NoProfile: return "Steam has no profile with that name or address.";
        case Kind::NoGames: return "Steam returned no games. In Steam's privacy settings, set Game details to Public.";
        case Kind::RateLimited:
            // This shows the number Steam sent, without the cap that rate_limit_wait applies.
            if (retry_after) return fmt::format("Steam asked Velto to slow down. Try again in {} seconds.", *retry_after);
            return "Steam asked Velto to slow down. Try again soon.";
        case Kind::Network: return "Could not reach Steam: " + detail;
        case Kind::Unexpected: return "Steam sent something Velto did not expect: " + detail;
    }
    return {};
}

void sleep_for(std::chrono::milliseconds duration) { platform::program_closing().sleep_for(duration); }

SteamResult<Json> parse_json_answer(std::string_view body) {
    try {
        return Json::parse(body);
    } catch (const Json::exception& e) {
        // Parse failures leave as an error value here, so callers need no try block.
        return std::unexpected(SteamWebError::unexpected(describe_parse_error(e.what())));
    }
}

std::chrono::seconds rate_limit_wait(const SteamWebError& error, std::chrono::seconds fallback) {
    if (!error.retry_after) return fallback;
    // The cap is applied while both numbers are unsigned, before the cast to the signed type, so a
    // huge Retry-After cannot turn into a negative wait. The fallback is returned without a cap.
    const auto cap = static_cast<std::uint64_t>(MAX_RATE_LIMIT_WAIT.count());
    return std::chrono::seconds(static_cast<std::chrono::seconds::rep>(std::min(*error.retry_after, cap)));
}

SteamResult<Json> steam_get_json(HttpGet& http, const std::string& address) {
    auto answer = http.http_get(address);
    // This branch means no HTTP answer arrived at all; an answer with a bad status is sorted
    // below.
    if (!answer) return std::unexpected(SteamWebError::network(answer.error()));
    switch (answer->status) {
        case 200: return parse_json_answer(answer->body);
        case 401:
        case 403: return std::unexpected(SteamWebError::key_rejected());
        case 429: return std::unexpected(SteamWebError::rate_limited(answer->retry_after));
        // Any other status is an error, other successes included: a 204 gives "status 204".
        default: return std::unexpected(SteamWebError::unexpected(fmt::format("status {}", answer->status)));
    }
}

const Json& member(const Json& value, std::string_view key) {
    // One shared null lets the function return a reference even when nothing is found, so calls
    // can be chained over missing levels. Otherwise the reference points into `value` and lasts
    // only as long as it does.
    static const Json null_value;
    if (!value.is_object()) return null_value;
    const auto found = value.find(key);
    return found == value.end() ? null_value : *found;
}

std::optional<std::string> json_text(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    return value.get<std::string>();
}

std::optional<std::int64_t> json_integer(const Json& value) {
    // The unsigned case must come first, because nlohmann's is_number_integer() is also true for
    // unsigned numbers. A value above 9223372036854775807 then gives nothing instead of wrapping
    // to a negative one.
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(n);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    return std::nullopt;
}

std::optional<std::uint64_t> json_unsigned(const Json& value) {
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    // Parsed non-negative numbers are stored as unsigned, but a Json built from a C++ int is
    // signed: 5 is accepted here and -1 is not.
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
        return static_cast<std::uint64_t>(value.get<std::int64_t>());
    }
    return std::nullopt;
}

std::optional<std::uint32_t> json_app_id(const Json& value) {
    const auto n = json_unsigned(value);
    // 4294967295 still passes; 4294967296 gives nothing rather than being cut down to 0.
    if (!n || *n > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(*n);
}

std::vector<std::string> collect_names(const Json& list) {
    std::vector<std::string> names;
    if (!list.is_array()) return names;
    for (const auto& element : list) {
        // Elements without a text "name" are left out, so positions in the result need not match
        // those in the list.
        if (auto name = json_text(member(element, "name"))) names.push_back(std::move(*name));
    }
    return names;
}

std::vector<std::uint64_t> collect_json_ids(const Json& list) {
    std::vector<std::uint64_t> ids;
    if (!list.is_array()) return ids;
    for (const auto& element : list) {
        // Only numbers count: an id written as a string is skipped, as is a negative one.
        if (auto id = json_unsigned(element)) ids.push_back(*id);
    }
    return ids;
}

// Retry-After seconds follow the same rule as every other decimal Steam sends.
std::optional<std::uint64_t> parse_decimal_u64(std::string_view text) { return net::parse_retry_after(text); }

std::optional<std::uint32_t> parse_decimal_u32(std::string_view text) {
    const auto value = parse_decimal_u64(text);
    if (!value || *value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(*value);
}

std::int64_t unix_now() {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch()).count();
    // A clock set before 1970 gives 0, so the result is never negative.
    return seconds < 0 ? 0 : static_cast<std::int64_t>(seconds);
}

}  // namespace velto::steam
