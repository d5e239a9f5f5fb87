// The libcurl client against loopback servers: what it sends, redirects, limits, failures, proxies.
#include "net/http_client.hpp"
#include "support/http_test_server.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>

namespace velto::net {
namespace {

using testing::EnvGuard;
using testing::HttpTestRequest;
using testing::HttpTestResponse;
using testing::HttpTestServer;

// Only ever waited out when an answer never comes.
constexpr auto PATIENCE = std::chrono::seconds(10);

constexpr std::array PROXY_VARIABLES = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                        "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};

// Every test starts with no proxy in the environment and a fresh client.
class HttpClientTest : public ::testing::Test {
protected:
    HttpClientTest() {
        for (const char* name : PROXY_VARIABLES) proxy_guards_.push_back(std::make_unique<EnvGuard>(name, nullptr));
        auto built = build_http_client();
        if (!built) throw std::runtime_error(built.error());
        client_ = std::move(*built);
    }

    HttpGet& client() { return *client_; }

    HttpTestServer server_;

private:
    std::vector<std::unique_ptr<EnvGuard>> proxy_guards_;
    std::unique_ptr<HttpGet> client_;
};

// A request, whatever the function that sends it.
using Send = std::function<HttpResult(HttpGet&, const std::string&)>;

TEST_F(HttpClientTest, EveryRequestCarriesTheClientHeaders) {
    struct Case {
        const char* name;
        Send send;
        const char* method;
        std::optional<std::string> authorization;
    };
    const Case cases[] = {
        {"get", [](HttpGet& c, const std::string& a) { return c.http_get(a); }, "GET", std::nullopt},
        {"bearer", [](HttpGet& c, const std::string& a) { return c.http_get_bearer(a, "tok.en-1"); }, "GET",
         "Bearer tok.en-1"},
        {"form", [](HttpGet& c, const std::string& a) { return c.http_post_form(a, "user", "pass", {{"k", "v"}}); },
         "POST", "Basic dXNlcjpwYXNz"},
    };
    server_.route("/echo", HttpTestResponse::text(200, "hello"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = server_.requests().size();
        const auto answer = c.send(client(), server_.url("/echo?q=1"));
        ASSERT_TRUE(answer) << answer.error();
        EXPECT_EQ(answer->status, 200);
        EXPECT_EQ(answer->body, "hello");
        EXPECT_FALSE(answer->retry_after);

        const auto requests = server_.requests();
        ASSERT_EQ(requests.size(), before + 1);
        const HttpTestRequest& sent = requests.back();
        EXPECT_EQ(sent.method, c.method);
        EXPECT_EQ(sent.target, "/echo?q=1");
        EXPECT_EQ(sent.version, "HTTP/1.1");
        EXPECT_EQ(sent.header("authorization"), c.authorization);
        EXPECT_FALSE(sent.header("accept-encoding"));
        EXPECT_FALSE(sent.header("expect"));
        // Velto's own headers go out with lower-case names, once each.
        int user_agents = 0;
        int accepts = 0;
        for (const auto& [name, value] : sent.headers) {
            if (name == "user-agent" && value == "Velto/0.1.0") ++user_agents;
            if (name == "accept" && value == "*/*") ++accepts;
            if (name == "authorization") {
                EXPECT_TRUE(c.authorization);
            }
            EXPECT_NE(name, "User-Agent");
            EXPECT_NE(name, "Accept");
        }
        EXPECT_EQ(user_agents, 1);
        EXPECT_EQ(accepts, 1);
    }
}

TEST_F(HttpClientTest, FormPostSendsBasicCredentialsAndAnEncodedBody) {
    struct Case {
        const char* name;
        std::optional<std::string_view> password;
        FormPairs fields;
        const char* authorization;
        const char* body;
    };
    const Case cases[] = {
        {"password", "s3cr:t", {{"grant_type", "authorization_code"}, {"code", "a b&c"}, {"t", "-._~"}},
         "Basic Y2xpZW50OnMzY3I6dA==", "grant_type=authorization_code&code=a%20b%26c&t=-._~"},
        {"no password", std::nullopt, {{"k", "v"}}, "Basic Y2xpZW50Og==", "k=v"},
        {"no fields", "p", {}, "Basic Y2xpZW50OnA=", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(client().http_post_form(server_.url("/token"), "client", c.password, c.fields));
        const auto sent = server_.requests().back();
        EXPECT_EQ(sent.method, "POST");
        EXPECT_EQ(sent.header("authorization"), c.authorization);
        EXPECT_EQ(sent.header("content-type"), "application/x-www-form-urlencoded");
        EXPECT_EQ(sent.body, c.body);
        EXPECT_EQ(sent.header("content-length"), std::to_string(std::string_view(c.body).size()));
    }
}

TEST_F(HttpClientTest, AnyStatusIsAnAnswer) {
    struct Case {
        const char* name;
        HttpTestResponse response;
        std::optional<std::uint64_t> retry_after;
    };
    auto with_retry = [](int status, const char* value) {
        auto response = HttpTestResponse::text(status, "slow down");
        response.headers.emplace_back("Retry-After", value);
        return response;
    };
    const Case cases[] = {
        {"404", HttpTestResponse::text(404, "no such page"), std::nullopt},
        {"500", HttpTestResponse::text(500, "it broke"), std::nullopt},
        {"429 seconds", with_retry(429, "120"), 120},
        {"429 plus", with_retry(429, "+3"), 3},
        {"429 date", with_retry(429, "Wed, 21 Oct 2015 07:28:00 GMT"), std::nullopt},
        {"redirect without location", HttpTestResponse::text(302, "nowhere"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server_.route("/status", c.response);
        const auto answer = client().http_get(server_.url("/status"));
        ASSERT_TRUE(answer) << answer.error();
        EXPECT_EQ(answer->status, c.response.status);
        EXPECT_EQ(answer->body, c.response.body);
        EXPECT_EQ(answer->retry_after, c.retry_after);
    }
}

// "/hop/N" redirects to "/hop/N-1"; "/hop/0" answers.
HttpTestResponse hop_handler(const HttpTestRequest& request) {
    const std::string prefix = "/hop/";
    if (!request.path().starts_with(prefix)) return HttpTestResponse::text(404, "");
    const int left = std::stoi(request.path().substr(prefix.size()));
    if (left == 0) return HttpTestResponse::text(200, "arrived by " + request.method + " with '" + request.body + "'");
    // Relative and absolute locations alternate.
    const std::string next = std::to_string(left - 1);
    return HttpTestResponse::redirect(302, left % 2 ? next : prefix + next);
}

TEST(HttpClientRedirects, TenAreFollowedAndTheEleventhIsRefused) {
    HttpTestServer server(hop_handler);
    auto client = build_http_client();
    ASSERT_TRUE(client);

    const auto ten = (*client)->http_get(server.url("/hop/10"));
    ASSERT_TRUE(ten) << ten.error();
    EXPECT_EQ(ten->status, 200);
    EXPECT_EQ(ten->body, "arrived by GET with ''");
    EXPECT_EQ(server.requests().size(), 11u);

    const auto eleven = (*client)->http_get(server.url("/hop/11?key=abc"));
    ASSERT_FALSE(eleven);
    EXPECT_EQ(eleven.error(), "error following redirect for url (" + server.url("/hop/1") + ")");
    EXPECT_EQ(server.requests().size(), 22u);
}

TEST_F(HttpClientTest, RedirectsStayOnHttpAndHttps) {
    for (const char* target : {"ftp://127.0.0.1/file", "file:///etc/passwd", "gopher://127.0.0.1/", "http://[::1"}) {
        SCOPED_TRACE(target);
        server_.route("/away", HttpTestResponse::redirect(301, target));
        const auto answer = client().http_get(server_.url("/away?token=t"));
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error(), "error following redirect for url (" + server_.url("/away") + ")");
    }
}

TEST_F(HttpClientTest, RedirectedPostsFollowTheStatusRules) {
    HttpTestServer target(hop_handler);
    struct Case {
        int status;
        const char* arrived;
    };
    const Case cases[] = {
        {301, "arrived by GET with ''"},
        {302, "arrived by GET with ''"},
        {303, "arrived by GET with ''"},
        {307, "arrived by POST with 'a=1'"},
        {308, "arrived by POST with 'a=1'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        server_.route("/post", HttpTestResponse::redirect(c.status, "/hop/0"));
        const auto answer = client().http_post_form(server_.url("/post"), "u", "p", {{"a", "1"}});
        ASSERT_TRUE(answer) << answer.error();
        EXPECT_EQ(answer->status, 404);  // this server has no "/hop/0" route
        const auto landed = server_.requests().back();
        EXPECT_EQ(landed.path(), "/hop/0");
        EXPECT_EQ(landed.header("authorization"), "Basic dTpw");  // same origin keeps it
        EXPECT_EQ(landed.header("content-type").has_value(), c.status >= 307);
        EXPECT_EQ(landed.body, c.status >= 307 ? "a=1" : "");
    }
}

TEST_F(HttpClientTest, CredentialsNeverFollowARedirectToAnotherOrigin) {
    HttpTestServer other(hop_handler);
    server_.route("/elsewhere", HttpTestResponse::redirect(302, other.url("/hop/0")));
    const auto answer = client().http_get_bearer(server_.url("/elsewhere"), "secret-token");
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(answer->status, 200);
    ASSERT_EQ(other.requests().size(), 1u);
    EXPECT_FALSE(other.requests().front().header("authorization"));
    EXPECT_EQ(server_.requests().front().header("authorization"), "Bearer secret-token");
}

TEST_F(HttpClientTest, BodiesOverTheLimitAreRefused) {
    struct Case {
        const char* name;
        std::size_t size;
        bool chunked;
        std::size_t limit;
        bool accepted;
    };
    const Case cases[] = {
        {"declared at the limit", 1000, false, 1000, true},
        {"chunked at the limit", 200'000, true, 200'000, true},
        {"chunked over the limit", 200'001, true, 200'000, false},
        {"empty with no room", 0, false, 0, true},
        {"chunked over the JSON limit", JSON_BODY_LIMIT + 1, true, JSON_BODY_LIMIT, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server_.route("/big", {.status = 200, .headers = {}, .body = std::string(c.size, 'x'), .chunked = c.chunked});
        const auto answer = c.limit == JSON_BODY_LIMIT ? client().http_get(server_.url("/big?key=k"))
                                                      : client().http_get(server_.url("/big?key=k"), c.limit);
        if (c.accepted) {
            ASSERT_TRUE(answer) << answer.error();
            EXPECT_EQ(answer->body.size(), c.size);
        } else {
            ASSERT_FALSE(answer);
            EXPECT_EQ(answer.error(), "request or response body error for url (" + server_.url("/big") + ")");
        }
    }
    // The connection that was cut off does not spoil the next request.
    server_.route("/small", HttpTestResponse::text(200, "ok"));
    const auto next = client().http_get(server_.url("/small"));
    ASSERT_TRUE(next) << next.error();
    EXPECT_EQ(next->body, "ok");
}

TEST_F(HttpClientTest, ADeclaredLengthOverTheLimitIsRefusedBeforeTheBody) {
    // The server declares the length and then sends nothing more, keeping the connection open: only a
    // client that refuses on the declared length answers at all.
    for (const std::size_t limit : {std::size_t{1000}, JSON_BODY_LIMIT}) {
        SCOPED_TRACE(limit);
        std::future<HttpResult> pending;
        HttpTestServer stalling;  // stopped before `pending` is waited for at the end of the scope
        stalling.route("/big", {.status = 200, .headers = {{"Content-Length", std::to_string(limit + 1)}}, .body = {}});
        const std::string address = stalling.url("/big?key=k");
        pending = std::async(std::launch::async, [&] {
            return limit == JSON_BODY_LIMIT ? client().http_get(address) : client().http_get(address, limit);
        });
        ASSERT_TRUE(pending.wait_for(PATIENCE) == std::future_status::ready) << "the client waited for the body";
        const auto answer = pending.get();
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error(), "request or response body error for url (" + stalling.url("/big") + ")");
    }
}

TEST_F(HttpClientTest, FailuresBeforeAnAnswerNameTheAddressWithoutItsSecrets) {
    const std::string port = std::to_string(testing::unused_loopback_port());
    const std::string unreachable = "http://127.0.0.1:" + port;
    struct Case {
        std::string address;
        std::string error;
    };
    const Case cases[] = {
        {unreachable + "/api?key=SECRET", "error sending request for url (" + unreachable + "/api)"},
        // User information and fragments carry names, passwords and tokens as well.
        {"http://user:SECRET@127.0.0.1:" + port + "/api#access_token=SECRET",
         "error sending request for url (" + unreachable + "/api)"},
        {"http://SECRET@127.0.0.1:" + port + "#SECRET", "error sending request for url (" + unreachable + "/)"},
        {"ftp://user:p%40ss@127.0.0.1/file#SECRET", "builder error for url (ftp://127.0.0.1/file)"},
        {unreachable, "error sending request for url (" + unreachable + "/)"},
        {"ftp://127.0.0.1/file?key=SECRET", "builder error for url (ftp://127.0.0.1/file)"},
        {"not an address", "builder error"},
        {"", "builder error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        for (const auto& answer : {client().http_get(c.address), client().http_get_bearer(c.address, "SECRET"),
                                   client().http_post_form(c.address, "u", "SECRET", {})}) {
            ASSERT_FALSE(answer);
            EXPECT_EQ(answer.error(), c.error);
        }
    }
}

TEST_F(HttpClientTest, TokensThatWouldAddHeadersAreRefused) {
    server_.route("/me", HttpTestResponse::text(200, "me"));
    for (const std::string& token : {std::string("a\r\nx-injected: 1"), std::string("a\nb"), std::string("a\0b", 3)}) {
        const auto answer = client().http_get_bearer(server_.url("/me?t=1"), token);
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error(), "builder error for url (" + server_.url("/me") + ")");
    }
    EXPECT_TRUE(server_.requests().empty());
}

TEST_F(HttpClientTest, ProxiesComeFromTheEnvironment) {
    HttpTestServer proxy([](const HttpTestRequest&) { return HttpTestResponse::text(200, "via proxy"); });
    server_.route("/where", HttpTestResponse::text(200, "direct"));
    const std::string proxy_url = proxy.url();
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, std::string>> environment;
        bool via_proxy;
    };
    const Case cases[] = {
        {"none", {}, false},
        {"lower-case http_proxy", {{"http_proxy", proxy_url}}, true},
        {"upper-case HTTP_PROXY", {{"HTTP_PROXY", proxy_url}}, true},
        {"ALL_PROXY", {{"ALL_PROXY", proxy_url}}, true},
        {"HTTPS_PROXY is not for http", {{"HTTPS_PROXY", proxy_url}}, false},
        {"NO_PROXY covers the address", {{"HTTP_PROXY", proxy_url}, {"NO_PROXY", "localhost,127.0.0.1"}}, false},
        {"no_proxy covers the address", {{"http_proxy", proxy_url}, {"no_proxy", "127.0.0.1"}}, false},
        {"NO_PROXY for another host", {{"HTTP_PROXY", proxy_url}, {"NO_PROXY", "example.invalid"}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<EnvGuard>> guards;
        for (const auto& [name, value] : c.environment) guards.push_back(std::make_unique<EnvGuard>(name, value.c_str()));
        const auto proxied_before = proxy.requests().size();
        const auto answer = client().http_get(server_.url("/where"));
        ASSERT_TRUE(answer) << answer.error();
        EXPECT_EQ(answer->body, c.via_proxy ? "via proxy" : "direct");
        const auto proxied = proxy.requests();
        ASSERT_EQ(proxied.size(), proxied_before + (c.via_proxy ? 1 : 0));
        if (c.via_proxy) {
            EXPECT_EQ(proxied.back().target, server_.url("/where"));
        }
    }
}

TEST_F(HttpClientTest, OneClientServesSeveralThreads) {
    server_.route("/n", HttpTestResponse::text(200, "n"));
    constexpr int THREADS = 4;
    constexpr int EACH = 5;
    std::array<int, THREADS> answered{};
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < EACH; ++i) {
                if (const auto answer = client().http_get(server_.url("/n")); answer && answer->body == "n") ++answered[t];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (const int count : answered) EXPECT_EQ(count, EACH);
    EXPECT_EQ(server_.requests().size(), static_cast<std::size_t>(THREADS * EACH));
}

}  // namespace
}  // namespace velto::net
