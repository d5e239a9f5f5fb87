/*
 * Runs a loopback web server for the Steam tests and points a real HTTP client at it. A request is
 * matched by path against a handler map that tests fill through on(), and a path with no handler
 * answers 404. The map is shared between the test and the server's callback, so both take the
 * mutex. Tests then read back what was asked through targets() and pick single parameters out of a
 * target with query_value().
 */
#include "steam_web_fixture.hpp"

namespace velto::steam::test {

namespace {

// Both spellings are listed because HTTP clients differ in which one they read.
constexpr std::array PROXY_VARIABLES = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                        "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Turns "%5B" into 5 * 16 + 11 = 91, which is "[". A malformed or cut-off escape is copied as it
// stands, and "+" stays a plus sign.
std::string percent_decode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

}  // namespace

std::string query_value(const std::string& target, std::string_view name) {
    const auto question = target.find('?');
    if (question == std::string::npos) return {};
    std::string_view query = std::string_view(target).substr(question + 1);
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const auto eq = pair.find('=');
        // The first pair with the name wins, and the name is compared before any decoding. A pair
        // without "=" matches as a whole and gives an empty value, the same as an absent name.
        if (pair.substr(0, eq) == name) return eq == std::string_view::npos ? "" : percent_decode(pair.substr(eq + 1));
        // Needed to end the loop: npos + 1 wraps to 0, so the last pair would be removed by
        // nothing and read for ever.
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return {};
}

// The callback uses mutex_ and handlers_, which are declared before server_ and so are built
// before it and destroyed after it. Keep that member order.
SteamWebTest::SteamWebTest()
    : server_([this](const HttpTestRequest& request) {
          Handler handler;
          {
              // The handler is copied under the lock and called outside it, so a slow handler
              // holds up neither on() nor the lookup for another request.
              std::lock_guard lock(mutex_);
              const auto found = handlers_.find(request.path());
              if (found != handlers_.end()) handler = found->second;
          }
          return handler ? handler(request) : HttpTestResponse::text(404, "no route");
      }) {
    // The proxy variables must be gone before the client is built, or it could pick up a proxy and
    // miss the loopback server.
    for (const char* name : PROXY_VARIABLES) env_.push_back(std::make_unique<testing::EnvGuard>(name, nullptr));
    auto built = net::build_http_client();
    // GoogleTest's ASSERT macros cannot be used in a constructor, so a failed build is reported by
    // throwing.
    if (!built) throw std::runtime_error(built.error());
    client_ = std::move(*built);
    endpoints = {server_.url(), server_.url("/pictures"), "steamcommunity.com"};
}

void SteamWebTest::on(const std::string& path, Handler handler) {
    std::lock_guard lock(mutex_);
    handlers_[path] = std::move(handler);
}

// Keeps the order in which the server recorded the requests and includes those answered 404, so
// tests can count attempts that failed.
std::vector<std::string> SteamWebTest::targets(const std::string& path) const {
    std::vector<std::string> out;
    for (const auto& request : server_.requests()) {
        if (request.path() == path) out.push_back(request.target);
    }
    return out;
}

}  // namespace velto::steam::test
