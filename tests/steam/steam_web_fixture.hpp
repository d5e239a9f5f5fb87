// A loopback stand-in for Steam's services: a test server, a real client with no proxy, and
// endpoints that point at the server. Handlers answer by path; every request is recorded.
#pragma once

#include "net/http_client.hpp"
#include "steam/web.hpp"
#include "support/http_test_server.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace velto::steam::test {

using testing::HttpTestRequest;
using testing::HttpTestResponse;

inline HttpTestResponse json_answer(int status, std::string body) {
    return {.status = status, .headers = {{"Content-Type", "application/json"}}, .body = std::move(body)};
}
inline HttpTestResponse json_answer(std::string body) { return json_answer(200, std::move(body)); }

/// The value of `name` in a request target's query, percent-decoded; empty when absent.
std::string query_value(const std::string& target, std::string_view name);

/// A sleeper that records the waits it was asked for and returns at once.
struct RecordingSleeper {
    std::shared_ptr<std::vector<std::chrono::milliseconds>> waits =
        std::make_shared<std::vector<std::chrono::milliseconds>>();
    Sleeper sleeper() const {
        return [waits = waits](std::chrono::milliseconds d) { waits->push_back(d); };
    }
};

class SteamWebTest : public ::testing::Test {
protected:
    using Handler = std::function<HttpTestResponse(const HttpTestRequest&)>;

    SteamWebTest();

    /// Answers requests whose path is `path` with `handler` (in place of an earlier one).
    void on(const std::string& path, Handler handler);
    void on(const std::string& path, HttpTestResponse response) {
        on(path, [response](const HttpTestRequest&) { return response; });
    }
    /// The targets of every request for `path`, in order.
    std::vector<std::string> targets(const std::string& path) const;

    HttpGet& http() { return *client_; }

    std::vector<std::unique_ptr<testing::EnvGuard>> env_;
    std::mutex mutex_;
    std::map<std::string, Handler> handlers_;
    testing::HttpTestServer server_;
    std::unique_ptr<HttpGet> client_;
    SteamEndpoints endpoints;
};

}  // namespace velto::steam::test
