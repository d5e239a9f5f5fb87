// The one HTTP layer under every web service Velto talks to: a configured client and its three
// kinds of request, each answering with the whole response or a text that says what went wrong.
#pragma once

#include "net/encoding.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velto::net {

/// One request that reached the server and whose body was read, whatever its status.
struct HttpResponse {
    std::uint16_t status = 0;
    /// Seconds from a "retry-after" header that is a plain decimal number; none otherwise.
    std::optional<std::uint64_t> retry_after;
    std::string body;
};

/// An answer, or the client's text: "error sending request for url (…)" and the like.
using HttpResult = std::expected<HttpResponse, std::string>;

/// The start of the error text of an answer whose body is longer than the request's limit; the
/// body is refused from its declared length, or as soon as more than the limit has arrived.
inline constexpr std::string_view BODY_LIMIT_ERROR = "response body over the size limit";

/// The starts of the error texts of a request the client will not send (a malformed address, a
/// scheme other than https, plain http to another machine) and of a redirect it will not follow.
inline constexpr std::string_view REFUSED_REQUEST_ERROR = "builder error";
inline constexpr std::string_view REFUSED_REDIRECT_ERROR = "error following redirect";

/// The largest body a request reads unless its caller asks for less; JSON answers stay far below.
inline constexpr std::size_t JSON_BODY_LIMIT = 32 * 1024 * 1024;

/// The requests that store, Steam and art code make. The client from build_http_client implements
/// it; callers hold it by reference, so tests can hand them a fake. Requests block: make them on
/// job or worker threads only. One client may serve several threads at once.
class HttpGet {
public:
    virtual ~HttpGet() = default;

    /// GET with no headers beyond the client's own.
    HttpResult http_get(std::string_view address, std::size_t max_body = JSON_BODY_LIMIT) {
        return get(address, max_body);
    }
    /// GET with "authorization: Bearer <token>".
    HttpResult http_get_bearer(std::string_view address, std::string_view token,
                               std::size_t max_body = JSON_BODY_LIMIT) {
        return get_bearer(address, token, max_body);
    }
    /// POST of a form body with HTTP Basic credentials; no password sends "user:" alone.
    HttpResult http_post_form(std::string_view address, std::string_view user,
                              std::optional<std::string_view> password, const FormPairs& fields,
                              std::size_t max_body = JSON_BODY_LIMIT) {
        return post_form(address, user, password, fields, max_body);
    }

protected:
    virtual HttpResult get(std::string_view address, std::size_t max_body) = 0;
    virtual HttpResult get_bearer(std::string_view address, std::string_view token, std::size_t max_body) = 0;
    virtual HttpResult post_form(std::string_view address, std::string_view user,
                                 std::optional<std::string_view> password, const FormPairs& fields,
                                 std::size_t max_body) = 0;
};

/// A client on libcurl: "user-agent: Velto/0.1.0" and "accept: */*" on every request, 30 seconds
/// per request, at most 10 redirects, https only (plain http only to this machine) also on redirects, HTTP/1.1, no compressed bodies,
/// server certificates checked against the system's trust store, proxies from HTTP_PROXY,
/// HTTPS_PROXY, ALL_PROXY and NO_PROXY in either case. Fails with "builder error". Once `abort`
/// (when given; it must outlive the client) or the program's stop signal is set, a request under
/// way ends within about a second, and a new one at once, with the text of a request that could
/// not be sent.
std::expected<std::unique_ptr<HttpGet>, std::string> build_http_client(const std::atomic<bool>* abort = nullptr);

/// Reads a "retry-after" value: visible ASCII digits with an optional leading "+", no overflow.
std::optional<std::uint64_t> parse_retry_after(std::string_view value);

}  // namespace velto::net
