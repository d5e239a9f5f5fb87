// A small HTTP/1.1 server on 127.0.0.1 for tests: it records every request and answers with
// scripted responses (fixed per path, or from a handler), redirects and large or chunked bodies.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velto::testing {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

/// One request as it arrived: header names as the client wrote them.
struct HttpTestRequest {
    std::string method;
    std::string target;  ///< as sent: "/path?query", or the full address when sent to a proxy
    std::string version;
    HttpHeaders headers;
    std::string body;

    /// The target without its query.
    std::string path() const;
    /// The value of the first header with this name, compared without regard to case.
    std::optional<std::string> header(std::string_view name) const;
};

struct HttpTestResponse {
    int status = 200;
    HttpHeaders headers;
    std::string body;
    bool chunked = false;  ///< send the body in chunks, with no length given up front

    static HttpTestResponse text(int status, std::string body);
    static HttpTestResponse redirect(int status, std::string location);
};

class HttpTestServer {
public:
    using Handler = std::function<HttpTestResponse(const HttpTestRequest&)>;

    /// Listens on 127.0.0.1 at a free port. Requests whose path has no route go to `handler`
    /// (called on the connection's thread), or get a 404 without one.
    explicit HttpTestServer(Handler handler = nullptr);
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;
    /// Closes every connection and waits for the server's threads.
    ~HttpTestServer();

    std::uint16_t port() const;
    /// "http://127.0.0.1:PORT" followed by `path`.
    std::string url(std::string_view path = "") const;

    /// Answers every request for `path` (the target without its query) with `response`.
    void route(const std::string& path, HttpTestResponse response);

    /// Every request received so far, in order of arrival.
    std::vector<HttpTestRequest> requests() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

/// A loopback port that nothing listens on (taken from the system, then closed).
std::uint16_t unused_loopback_port();

}  // namespace velto::testing
