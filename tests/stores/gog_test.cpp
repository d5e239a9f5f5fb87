// GOG's sign-in and owned products against a loopback server through the real client, and the
// game info files of installed games in temporary folders.
#include "stores/gog.hpp"

#include "loopback.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <fstream>

namespace velto::stores {
namespace {

using nlohmann::json;
using testing::HttpTestRequest;
using testing::HttpTestResponse;

TEST(GogCode, ParsesWhatPeoplePaste) {
    struct Case {
        const char* name;
        std::string pasted;
        std::optional<std::string> expected;
    };
    // The code ends at & or at white space and keeps its escapes, so %2B isn't turned into a plus.
    // An address with nothing after "code=" isn't tried as a bare code instead. Unlike Epic's, a
    // bare code may hold hyphens and underscores.
    const Case cases[] = {
        {"the landing address", " https://embed.gog.com/on_login_success?origin=client&code=Ab-1_x%2B&state=z ", "Ab-1_x%2B"},
        {"a code ended by white space", "code=abc def", "abc"},
        {"nothing after code=", "https://embed.gog.com/on_login_success?origin=client&code=", std::nullopt},
        {"a bare code of 20", "abcDEF-123_456-78_90", "abcDEF-123_456-78_90"},
        {"a bare code with a dot", "abcDEF-123_456.78_90", std::nullopt},
        {"a bare code of 15", "abcdefABCDEF012", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gog_parse_code(c.pasted), c.expected);
    }
}

TEST(GogAddresses, SignInPageCarriesTheEncodedRedirect) {
    const GogConfig config{"https://auth.test", "https://embed.test", "123", "secret"};
    // The redirect is built from the embed address, the second field, and has a query of its own.
    // Its ? and = are encoded so that they stay inside redirect_uri.
    EXPECT_EQ(gog_login_url(config), "https://auth.test/auth?client_id=123&redirect_uri=https%3A%2F%2Fembed.test%2F"
                                     "on_login_success%3Forigin%3Dclient&response_type=code&layout=client2");
}

class GogServerTest : public ::testing::Test {
protected:
    test::Loopback loop;
};

TEST_F(GogServerTest, TokenAnswersByStatus) {
    struct Case {
        const char* name;
        HttpTestResponse answer;
        std::optional<std::string> error;
    };
    const Case cases[] = {
        {"200 with both", HttpTestResponse::text(200, R"({"access_token":"a","refresh_token":"r"})"), std::nullopt},
        {"401", HttpTestResponse::text(401, "{}"),
         "GOG didn't accept that. Codes only work once, so sign in again and paste the new address."},
        {"500", HttpTestResponse::text(500, R"({"access_token":"a","refresh_token":"r"})"),
         "GOG answered with an error (status 500)."},
        {"200 without a refresh token", HttpTestResponse::text(200, R"({"access_token":"a"})"),
         "GOG answered with an error (status 200)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The path stays the same, so this sets a new answer for each case before the call.
        loop.server.route("/token", c.answer);
        auto tokens = gog_exchange_code(loop.client(), loop.config().gog, "the code");
        // Success turns into an empty optional, which equals a case without an error, so one
        // comparison covers both outcomes.
        EXPECT_EQ(tokens ? std::optional<std::string>() : tokens.error(), c.error);
    }
    // The four cases send the same request and differ in the answer, so looking at the first is
    // enough.
    const auto request = loop.server.requests().front();
    EXPECT_EQ(request.method, "GET");
    // Unlike Epic, the client id and secret go in the query of a GET and not in a Basic header.
    EXPECT_FALSE(request.header("authorization"));
    EXPECT_EQ(request.target, std::string("/token?client_id=") + test::GOG_ID + "&client_secret=" + test::GOG_SECRET +
                                  "&grant_type=authorization_code&code=the%20code&redirect_uri=" +
                                  "http%3A%2F%2F127.0.0.1%3A" + std::to_string(loop.server.port()) +
                                  "%2Fon_login_success%3Forigin%3Dclient");
}

TEST_F(GogServerTest, ARefusedRefreshHasExpiredButANetworkFailureIsPassedThrough) {
    loop.server.route("/token", HttpTestResponse::text(400, "{}"));
    // The plus must arrive as %2B, since a bare + in a query is often read as a space and would
    // change the token.
    EXPECT_EQ(test::error_of(gog_refresh_token(loop.client(), loop.config().gog, "r+1")),
              "Velto's GOG sign-in has expired. Sign in to GOG again under Settings > Other stores.");
    EXPECT_EQ(loop.server.requests().back().path(), "/token");
    EXPECT_TRUE(loop.server.requests().back().target.ends_with("&grant_type=refresh_token&refresh_token=r%2B1"));

    GogConfig offline = loop.config().gog;
    offline.auth = "http://127.0.0.1:" + std::to_string(testing::unused_loopback_port());
    // Both functions have the same signature, so one array of function pointers runs the same
    // check on each.
    for (auto* request : {&gog_refresh_token, &gog_exchange_code}) {
        const std::string error = test::error_of(request(loop.client(), offline, "the-refresh-token"));
        // The address in the message stops at /token. The exact comparison makes sure that the
        // query, with the client secret and the token, doesn't end up in a text shown to the user.
        EXPECT_EQ(error, "error sending request for url (" + offline.auth + "/token)");
    }
}

struct ProductPages {
    std::vector<json> pages;  // page n is pages[n - 1]

    testing::HttpTestServer::Handler handler() {
        // Captures this, so the ProductPages object has to outlive the server that uses the
        // handler. The tests declare it first for that reason.
        return [this](const HttpTestRequest& request) {
            const auto at = request.target.find("&page=");
            // "&page=" is 6 characters long, and the number after it ends the target.
            const std::size_t page = std::stoul(request.target.substr(at + 6));
            // GOG's pages count from 1. A page past the end gives 404, so a client that reads too
            // far fails instead of passing unnoticed.
            if (page == 0 || page > pages.size()) return HttpTestResponse::text(404, "");
            return HttpTestResponse::text(200, pages[page - 1].dump());
        };
    }
};

// Takes json rather than typed values so that a test can pass an id or image of the wrong type.
json product(json id, json title, json image = "//images.gog.test/abc") {
    return {{"id", std::move(id)}, {"title", std::move(title)}, {"image", std::move(image)}};
}

TEST(GogOwned, ReadsTotalPagesAndSkipsBadProducts) {
    test::Loopback loop;
    ProductPages products;
    // Ids count when they are non-negative integers: the string "12", -3 and 3.0 are skipped, and
    // so is the product without a title. An empty or null image costs the product its cover but
    // not its place in the list.
    products.pages = {
        {{"totalPages", 3}, {"products", {product(1207658924, " Gamma "), product("12", "String id")}}},
        {{"totalPages", 3}, {"products", {product(1, "Empty image", ""), json{{"id", 2}}, product(-3, "Negative")}}},
        {{"totalPages", 3}, {"products", {product(3.0, "Fraction"), product(4, "No image", nullptr)}}},
    };
    testing::HttpTestServer server(products.handler());
    GogConfig config = loop.config().gog;
    config.embed = server.url();

    auto games = gog_fetch_owned(loop.client(), config, "tok");
    ASSERT_TRUE(games) << games.error();
    // The image comes without a scheme or a file ending: "https:" goes in front and "_392.jpg"
    // behind.
    EXPECT_EQ(*games, (std::vector<StoreGame>{
                          {"GOG", "1207658924", "Gamma", true, std::nullopt, std::nullopt, std::nullopt,
                           "https://images.gog.test/abc_392.jpg"},
                          {"GOG", "1", "Empty image", true, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
                          {"GOG", "4", "No image", true, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
                      }));
    std::vector<std::string> targets;
    for (const auto& r : server.requests()) targets.push_back(r.target);
    // The full list is compared, so a repeated page or a fourth request would fail too.
    EXPECT_EQ(targets, (std::vector<std::string>{"/account/getFilteredProducts?mediaType=1&page=1",
                                                 "/account/getFilteredProducts?mediaType=1&page=2",
                                                 "/account/getFilteredProducts?mediaType=1&page=3"}));
    EXPECT_EQ(server.requests().front().header("authorization"), "Bearer tok");
}

TEST(GogOwned, AMissingOrZeroPageCountReadsOnePage) {
    test::Loopback loop;
    // The null value stands for a missing key, as it isn't written into the page below. The others
    // are zero, a number in a string and a negative number.
    for (const json& total : {json(), json(0), json("3"), json(-2)}) {
        SCOPED_TRACE(total.dump());
        ProductPages products;
        // The second page exists, so asking for it would succeed and add no game. The request
        // count below is what catches a client that reads on.
        products.pages = {{{"products", {product(1, "One")}}}, {{"products", json::array()}}};
        if (!total.is_null()) products.pages[0]["totalPages"] = total;
        testing::HttpTestServer server(products.handler());
        GogConfig config = loop.config().gog;
        config.embed = server.url();
        EXPECT_EQ(gog_fetch_owned(loop.client(), config, "tok").value().size(), 1u);
        EXPECT_EQ(server.requests().size(), 1u);
    }
}

TEST(GogOwned, AHugePageCountStopsAtTheCapWithAnError) {
    test::Loopback loop;
    // Declared before the server, whose handler holds a reference to it.
    std::atomic<int> served = 0;
    testing::HttpTestServer server([&](const HttpTestRequest&) {
        ++served;
        // The largest unsigned 64-bit value. Adding one to it wraps to 0, and read as signed it is
        // -1, so careless arithmetic would make it look like one of the bad counts that mean a
        // single page.
        return HttpTestResponse::text(200, R"({"totalPages":18446744073709551615,"products":[]})");
    });
    GogConfig config = loop.config().gog;
    config.embed = server.url();
    EXPECT_EQ(test::error_of(gog_fetch_owned(loop.client(), config, "tok")),
              "GOG listed more than 1000 pages of games, so Velto stopped reading them.");
    // The cap is reached by reading, with 1000 requests served and no 1001st. The games read so
    // far are given up for the error.
    EXPECT_EQ(served.load(), 1000);
}

void write_file(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string info(const std::string& id, const std::string& name, json tasks = nullptr) {
    json value = {{"gameId", id}, {"name", name}};
    // Without tasks the key is left out altogether rather than written as null.
    if (!tasks.is_null()) value["playTasks"] = std::move(tasks);
    return value.dump();
}

TEST(GogInstalled, FindsInfoFilesThreeLevelsDownOnceEachFromTheEarliestRoot) {
    testing::TempDir dir;
    const auto first = dir / "first";
    const auto second = dir / "second";
    // The primary task stands second, so taking the first one would give other.exe. Its
    // backslashes become slashes and the path is joined to the game's folder.
    write_file(first / "Game A" / "goggame-1.info",
               info("1", " Game A ", {{{"isPrimary", false}, {"path", "other.exe"}},
                                      {{"isPrimary", true}, {"path", "bin\\x64\\a.exe"}}}));
    // Three folders below the root is the deepest level searched, so the next file, one folder
    // further down, isn't found. With no primary task the game is listed without a program.
    write_file(first / "a" / "b" / "c" / "goggame-3.info", info("3", "Three down", {{{"isPrimary", false}, {"path", "x.exe"}}}));
    write_file(first / "a" / "b" / "c" / "d" / "goggame-4.info", info("4", "Four down"));
    // Nothing between "goggame-" and ".info" is still accepted, because the id comes from gameId
    // inside the file.
    write_file(first / "odd" / "goggame-.info", info("5", "Bare name"));
    write_file(first / "odd" / "goggame-6.info.bak", info("6", "Copy"));
    // The prefix is matched by case. The next file fits by name but has no "name" field, so it is
    // left out too.
    write_file(first / "odd" / "GOGGAME-7.info", info("7", "Capitals"));
    write_file(first / "odd" / "goggame-8.info", R"({"gameId":"8"})");
    // The same gameId as in the first root. The earlier root wins, so "Later root" must not
    // appear.
    write_file(second / "Game A copy" / "goggame-1.info", info("1", "Later root"));
    // For a Mac bundle both the folder and the program are the .app itself, not the Contents
    // folder that holds the info file.
    write_file(second / "Mac.app" / "Contents" / "goggame-9.info", info("9", "Bundle"));

    // The missing root in the middle is passed over and the one after it is still searched. The
    // result isn't sorted by title as Epic's is: "Three down" comes before "Bare name".
    EXPECT_EQ(gog_scan_installed({first, dir / "missing", second}),
              (std::vector<StoreGame>{
                  {"GOG", "1", "Game A", false, true, (first / "Game A" / "bin/x64/a.exe").string(),
                   (first / "Game A").string(), std::nullopt},
                  {"GOG", "3", "Three down", false, true, std::nullopt, (first / "a/b/c").string(), std::nullopt},
                  {"GOG", "5", "Bare name", false, true, std::nullopt, (first / "odd").string(), std::nullopt},
                  {"GOG", "9", "Bundle", false, true, (second / "Mac.app").string(), (second / "Mac.app").string(),
                   std::nullopt},
              }));
}

}  // namespace
}  // namespace velto::stores
