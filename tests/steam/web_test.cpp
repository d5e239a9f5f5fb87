// The Steam Web API client layer: error texts, the GET-and-parse against a loopback server,
// the field readings, and the service bases taken from the environment.
#include "net/service_base.hpp"
#include "steam_web_fixture.hpp"

#include <gtest/gtest.h>

namespace velto::steam {
namespace {

using test::json_answer;
using Kind = SteamWebError::Kind;

// These texts are shown to the user, so they are compared word for word. A rate limit without a
// known wait says "soon", and one with a wait names the seconds.
TEST(SteamWebErrorTest, EveryKindHasItsText) {
    const struct {
        SteamWebError error;
        const char* text;
    } cases[] = {
        {SteamWebError::key_rejected(), "Steam turned down the Web API key. Check it was copied in full."},
        {SteamWebError::no_profile(), "Steam has no profile with that name or address."},
        {SteamWebError::no_games(), "Steam returned no games. In Steam's privacy settings, set Game details to Public."},
        {SteamWebError::rate_limited(std::nullopt), "Steam asked Velto to slow down. Try again soon."},
        {SteamWebError::rate_limited(30), "Steam asked Velto to slow down. Try again in 30 seconds."},
        {SteamWebError::network("timed out"), "Could not reach Steam: timed out"},
        {SteamWebError::unexpected("status 500"), "Steam sent something Velto did not expect: status 500"},
        // A client text that names an address keeps the address but never its query.
        {SteamWebError::network("error sending request for url (http://h/ISteamUser/x/?key=SECRET&steamid=1)"),
         "Could not reach Steam: error sending request for url (http://h/ISteamUser/x/)"},
    };
    // In the last case the cut runs from the "?" up to the closing bracket, so the bracket
    // survives and the key does not.
    for (const auto& c : cases) EXPECT_EQ(c.error.text(), c.text);
}

class SteamGetJsonTest : public test::SteamWebTest {};

// The status is judged before the body: a 403 is a rejected key even with valid JSON in it, and a
// 404 or 500 with "{}" is still an error. Only 200 leads to parsing, so 204 is unexpected although
// it is a success code. Retry-After counts only as a whole number of seconds that is not negative;
// a date or "-5" gives a rate limit with no known wait.
TEST_F(SteamGetJsonTest, StatusesAndBodiesAreClassified) {
    const struct {
        const char* name;
        test::HttpTestResponse answer;
        // Each case sets either the document or the error, and the loop picks its checks by
        // whether the document is there.
        std::optional<Json> document;
        std::optional<SteamWebError> error;
    } cases[] = {
        {"200 with {}", json_answer("{}"), Json::object(), std::nullopt},
        {"200 with a list", json_answer("[1,2]"), Json{1, 2}, std::nullopt},
        {"403 with JSON", json_answer(403, R"({"ok":true})"), std::nullopt, SteamWebError::key_rejected()},
        {"401", json_answer(401, ""), std::nullopt, SteamWebError::key_rejected()},
        {"429 with seconds", {.status = 429, .headers = {{"Retry-After", "30"}}, .body = ""}, std::nullopt,
         SteamWebError::rate_limited(30)},
        {"429 with a date", {.status = 429, .headers = {{"Retry-After", "Wed, 21 Oct 2015 07:28:00 GMT"}}, .body = ""},
         std::nullopt, SteamWebError::rate_limited(std::nullopt)},
        {"429 negative", {.status = 429, .headers = {{"Retry-After", "-5"}}, .body = ""}, std::nullopt,
         SteamWebError::rate_limited(std::nullopt)},
        {"429 without header", json_answer(429, ""), std::nullopt, SteamWebError::rate_limited(std::nullopt)},
        {"204", json_answer(204, ""), std::nullopt, SteamWebError::unexpected("status 204")},
        {"404", json_answer(404, "{}"), std::nullopt, SteamWebError::unexpected("status 404")},
        {"500", json_answer(500, "{}"), std::nullopt, SteamWebError::unexpected("status 500")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Registering the same path again replaces the answer of the previous case.
        on("/answer", c.answer);
        const auto result = steam_get_json(http(), endpoints.web_api + "/answer");
        if (c.document) {
            ASSERT_TRUE(result) << result.error().text();
            EXPECT_EQ(*result, *c.document);
        } else {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error(), *c.error);
        }
    }
}

// The four bodies are an empty one, one that stops in the middle of an object, a web page, and a
// complete document followed by a second one. The last shows that the whole body must be a single
// document.
TEST_F(SteamGetJsonTest, BodiesThatAreNotJsonGiveTheReadersErrorWithItsPosition) {
    for (const char* body : {"", "{\"a\":", "<html>\n<body>", "{} {}"}) {
        SCOPED_TRACE(body);
        on("/answer", json_answer(body));
        const auto result = steam_get_json(http(), endpoints.web_api + "/answer");
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind, Kind::Unexpected);
        // Line and column are checked separately, as their values differ from body to body.
        EXPECT_NE(result.error().detail.find(" at line "), std::string::npos) << result.error().detail;
        EXPECT_NE(result.error().detail.find(" column "), std::string::npos) << result.error().detail;
        // The JSON library's own exception tag must be removed before the text can reach the user.
        EXPECT_EQ(result.error().detail.find("json.exception"), std::string::npos) << result.error().detail;
    }
    on("/answer", json_answer("<html>\n<body>"));
    EXPECT_NE(steam_get_json(http(), endpoints.web_api + "/answer").error().detail.find("at line 1 column 1"),
              std::string::npos);
}

TEST_F(SteamGetJsonTest, AnAnswerAboveTheCapIsRefusedWhileReading) {
    // One byte over the cap, as a JSON string so that only its size is wrong.
    std::string body(net::JSON_BODY_LIMIT + 1, 'x');
    // Overwriting the two end characters keeps the length at one byte over the cap; adding quotes
    // would make it three over.
    body.front() = '"';
    body.back() = '"';
    on("/big", json_answer(body));
    const auto result = steam_get_json(http(), endpoints.web_api + "/big");
    ASSERT_FALSE(result);
    // The body would parse, so an Unexpected error here would mean it had been read in full.
    // Network shows that the transfer itself was refused.
    EXPECT_EQ(result.error().kind, Kind::Network);
}

// HTTP clients tend to put the full address in their error text, and this address carries the key
// in its query.
TEST_F(SteamGetJsonTest, ATransportFailureNeverCarriesTheKey) {
    // Nothing listens on the port, so the request fails before there is any status to classify.
    const std::string address = "http://127.0.0.1:" + std::to_string(testing::unused_loopback_port()) +
                                "/IPlayerService/GetOwnedGames/v1/?key=SECRET-KEY-123&steamid=7";
    const auto result = steam_get_json(http(), address);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, Kind::Network);
    const std::string text = result.error().text();
    EXPECT_TRUE(text.starts_with("Could not reach Steam: ")) << text;
    // The parameter name and the key's value are checked apart, so the test also fails if only one
    // of them gets through.
    EXPECT_EQ(text.find("key="), std::string::npos) << text;
    EXPECT_EQ(text.find("SECRET-KEY-123"), std::string::npos) << text;
}

// Elements of another kind are skipped without failing the list, and the rest keep their order: of
// 1, -2, 3.5, "4" and 5 the ids are 1 and 5. An object in place of a list gives an empty result.
TEST(SteamJsonReadingTest, ListReadersKeepOnlyTheirKindOfElement) {
    EXPECT_EQ(collect_json_ids(Json::parse(R"([1, -2, 3.5, "4", 5])")), (std::vector<std::uint64_t>{1, 5}));
    EXPECT_EQ(collect_names(Json::parse(R"([{"name": "A"}, {"name": 7}, "x", {"name": "B"}])")),
              (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(collect_json_ids(Json::object()).empty());
}

// The three readings differ in range. 4294967296 is 2^32, one too many for an app id but fine for
// both wider types. 9223372036854775808 is 2^63, which fits only the unsigned reading, and 2^64 in
// the row after it fits none. 3.0 and 1e3 are whole numbers in value but written as floating
// point, so all three readings refuse them.
TEST(SteamJsonReadingTest, NumberReadingsRefuseFractionsExponentsAndOverflow) {
    const struct {
        const char* json;
        std::optional<std::int64_t> integer;
        std::optional<std::uint64_t> unsigned_value;
        std::optional<std::uint32_t> app_id;
    } cases[] = {
        {"440", 440, 440, 440},
        {"0", 0, 0, 0},
        {"-1", -1, std::nullopt, std::nullopt},
        {"3.0", std::nullopt, std::nullopt, std::nullopt},
        {"1e3", std::nullopt, std::nullopt, std::nullopt},
        {"\"440\"", std::nullopt, std::nullopt, std::nullopt},
        {"4294967295", 4294967295, 4294967295u, 4294967295u},
        {"4294967296", 4294967296, 4294967296u, std::nullopt},
        {"9223372036854775808", std::nullopt, 9223372036854775808u, std::nullopt},
        {"18446744073709551616", std::nullopt, std::nullopt, std::nullopt},
        {"null", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const Json value = Json::parse(c.json);
        // The same parsed value goes through all three readers, so a row also shows where their
        // ranges part.
        EXPECT_EQ(json_integer(value), c.integer);
        EXPECT_EQ(json_unsigned(value), c.unsigned_value);
        EXPECT_EQ(json_app_id(value), c.app_id);
    }
}

// Plain http is accepted only for loopback: localhost, the IPv6 loopback and the whole 127 range,
// not just its first address. A host name that merely begins like a loopback address is refused,
// and so are user names, queries, ports that are not numbers, an empty host and a missing scheme.
// A trailing slash is dropped, since callers append paths that start with one.
TEST(ServiceBaseTest, OnlyHttpsOrLoopbackHttpIsAccepted) {
    const struct {
        const char* text;
        std::optional<std::string> base;
    } cases[] = {
        {"https://api.example.org", "https://api.example.org"},
        {"https://api.example.org:8443/steam/", "https://api.example.org:8443/steam"},
        {"http://127.0.0.1:8123", "http://127.0.0.1:8123"},
        {"http://127.5.6.7:80/", "http://127.5.6.7:80"},
        {"http://localhost:9000", "http://localhost:9000"},
        {"http://[::1]:9000", "http://[::1]:9000"},
        {"http://api.example.org", std::nullopt},
        {"http://10.0.0.1:80", std::nullopt},
        {"http://127.0.0.1.example.org", std::nullopt},
        {"http://user@127.0.0.1", std::nullopt},
        {"ftp://127.0.0.1", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"https://", std::nullopt},
        {"https://host:port", std::nullopt},
        {"https://host/?key=1", std::nullopt},
        {"127.0.0.1:8123", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(net::accepted_service_base(c.text), c.base);
    }
}

// Uses a variable of its own so that the real service settings play no part.
TEST(ServiceBaseTest, ARefusedVariableFallsBackToTheBuiltInBase) {
    {
        // The inner braces end each guard before the next one sets the same variable. The slash at
        // the end of the value is gone from the result, so the variable passes through the same
        // check as above.
        testing::EnvGuard set("VELTO_TEST_SERVICE_BASE", "http://127.0.0.1:8123/");
        EXPECT_EQ(net::service_base("VELTO_TEST_SERVICE_BASE", "https://built.in"), "http://127.0.0.1:8123");
    }
    {
        // A refused value is not an error for the caller: the built-in base is returned just as if
        // the variable were unset.
        testing::EnvGuard set("VELTO_TEST_SERVICE_BASE", "http://evil.example.org");
        EXPECT_EQ(net::service_base("VELTO_TEST_SERVICE_BASE", "https://built.in"), "https://built.in");
    }
    // A null value removes the variable for the length of the test, which covers the case where
    // nothing is configured.
    testing::EnvGuard unset("VELTO_TEST_SERVICE_BASE", nullptr);
    EXPECT_EQ(net::service_base("VELTO_TEST_SERVICE_BASE", "https://built.in"), "https://built.in");
}

}  // namespace
}  // namespace velto::steam
