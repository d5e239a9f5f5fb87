// What the store tests share: a real client with no proxy, and a store configuration whose every
// base is one loopback server.
#pragma once

#include "net/http_client.hpp"
#include "stores/store_config.hpp"
#include "stores/store_game.hpp"
#include "support/http_test_server.hpp"
#include "support/temp_dir.hpp"

#include <array>
#include <expected>
#include <string>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace velto::stores {

// Readable failures for lists of entries.
inline void PrintTo(const StoreGame& game, std::ostream* out) {
    // Text is quoted and a missing value is a bare none, so an empty string and no string look
    // different in a failure.
    auto optional = [](const std::optional<std::string>& text) { return text ? "\"" + *text + "\"" : std::string("none"); };
    *out << "{" << game.source << " \"" << game.source_key << "\" \"" << game.title << "\" owned=" << game.owned
         << " installed=" << (game.installed ? (*game.installed ? "yes" : "no") : "none") << " program=" << optional(game.program)
         << " folder=" << optional(game.folder) << " cover=" << optional(game.cover_url) << "}";
}

}  // namespace velto::stores

namespace velto::stores::test {

inline constexpr const char* EPIC_ID = "0123456789abcdef0123456789abcdef";
// The panel tests search their results and log output for this text and for GOG_SECRET, so neither
// may be a word that could turn up there by chance.
inline constexpr const char* EPIC_SECRET = "fedcba9876543210fedcba9876543210";
inline constexpr const char* GOG_ID = "46899977096215655";
inline constexpr const char* GOG_SECRET = "9d8d80fc0f4c6fb7185ed5fb2ba6124a6608a19af23ffe0c94e698ff47221ea9";

/// The failure's text, or empty for a success.
template <class T>
std::string error_of(const std::expected<T, std::string>& result) {
    // A failure with an empty text can't be told from a success here.
    return result ? std::string() : result.error();
}

class Loopback {
public:
    Loopback() {
        // Both spellings are cleared because programs differ in which they read. This comes before
        // the client is built, so that proxy settings of the machine can't send loopback requests
        // elsewhere.
        for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                                 "no_proxy", "NO_PROXY"}) {
            guards_.push_back(std::make_unique<testing::EnvGuard>(name, nullptr));
        }
        auto built = net::build_http_client();
        // A constructor can't return the error, so it throws, and GoogleTest reports that as a
        // failed test.
        if (!built) throw std::runtime_error(built.error());
        client_ = std::move(*built);
    }

    net::HttpGet& client() { return *client_; }

    // The values are matched by position: four Epic addresses and two GOG ones, each followed by
    // that store's client id and secret.
    StoreConfig config() const {
        const std::string base = server.url();
        return {{base, base, base, base, EPIC_ID, EPIC_SECRET}, {base, base, GOG_ID, GOG_SECRET}};
    }

    testing::HttpTestServer server;

private:
    // Declared before the client, so the variables get their old values back only after the client
    // is gone.
    std::vector<std::unique_ptr<testing::EnvGuard>> guards_;
    std::unique_ptr<net::HttpGet> client_;
};

}  // namespace velto::stores::test
