// Epic's sign-in and library against a loopback server through the real client, and the
// launcher's manifests in a temporary folder.
#include "stores/epic.hpp"

#include "loopback.hpp"
#include "net/encoding.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <fstream>
#include <map>

namespace velto::stores {
namespace {

using nlohmann::json;
using testing::HttpTestRequest;
using testing::HttpTestResponse;

TEST(EpicCode, ParsesWhatPeoplePaste) {
    const std::string code32 = "a1b2c3d4e5f60718293a4b5c6d7e8f90";
    struct Case {
        const char* name;
        std::string pasted;
        std::optional<std::string> expected;
    };
    // A page cut off after the code is no longer valid JSON, yet the code is still found. A full
    // page with an empty code gives an empty string, not nullopt. Bare codes need at least 16
    // characters: 16 pass and 15 don't. The hyphenated one has 20, so the hyphen alone refuses it.
    const Case cases[] = {
        {"the whole page", R"(  {"redirectUrl":"x","authorizationCode":")" + code32 + R"(","sid":null} )", code32},
        {"an empty code in the page", R"({"authorizationCode":""})", ""},
        {"the page cut after the code", R"({"redirectUrl":"x","authorizationCode":")" + code32, code32},
        {"the name with nothing after it", R"(xx "authorizationCode": "")", std::nullopt},
        {"a bare code of 32", "\t" + code32 + "\n", code32},
        {"a bare code of 16", "abcdefABCDEF0123", "abcdefABCDEF0123"},
        {"a bare code of 15", "abcdefABCDEF012", std::nullopt},
        {"a code with a hyphen", "abcdefABCDEF-0123456", std::nullopt},
        {"nothing", "   ", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(epic_parse_auth_code(c.pasted), c.expected);
    }
    // Leading punctuation is skipped, then letters and digits are taken up to the next other
    // character. The hyphen ends the run, so "cd" is dropped rather than joined on as "ab12cd".
    EXPECT_EQ(keep_alphanumerics("\": \"ab12-cd"), "ab12");
    EXPECT_EQ(keep_alphanumerics("--"), "");
}

TEST(EpicAddresses, SignInPageCarriesTheEncodedRedirect) {
    // Filled by position: the web address comes first, the client id fifth and the secret sixth.
    // The secret must not show up in the address below.
    EpicConfig config{"https://web.test", "", "", "", "0123", "secret"};
    // The web address appears twice, once plain and once percent-encoded inside redirectUrl.
    // Without the encoding, the & before responseType would end the redirect and start a new
    // parameter of the outer address.
    EXPECT_EQ(epic_login_url(config),
              "https://web.test/id/login?redirectUrl=https%3A%2F%2Fweb.test%2Fid%2Fapi%2Fredirect%3FclientId%3D0123%26responseType%3Dcode");
}

TEST(EpicTokens, AnswersAreReadByStatusAndBothTokens) {
    // Shared by the 400 and 401 cases, which must give the same text.
    const std::string rejected =
        "Epic didn't accept that. Codes only work once and expire after a few minutes, so sign in again and paste the new code.";
    struct Case {
        const char* name;
        net::HttpResponse answer;
        std::optional<std::string> error;  // none: the tokens "a" and "r"
    };
    // Status is judged before the body: a 401 carrying both tokens is still a refusal. A 200 that
    // lacks the refresh token counts as an error too, which is why that message names status 200.
    const Case cases[] = {
        {"200 with both", {200, {}, R"({"access_token":"a","refresh_token":"r","expires_in":7200})"}, std::nullopt},
        {"200 without a refresh token", {200, {}, R"({"access_token":"a"})"}, "Epic answered with an error (status 200)."},
        {"401 whatever the body", {401, {}, R"({"access_token":"a","refresh_token":"r"})"}, rejected},
        {"400 not json", {400, {}, "<html>"}, rejected},
        {"500", {500, {}, "{}"}, "Epic answered with an error (status 500)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tokens = epic_token_request(c.answer);
        if (c.error) {
            EXPECT_EQ(test::error_of(tokens), *c.error);
        } else {
            // ASSERT rather than EXPECT, because the next lines read through the result and a
            // failed one holds no tokens.
            ASSERT_TRUE(tokens);
            EXPECT_EQ(tokens->access_token, "a");
            EXPECT_EQ(tokens->refresh_token, "r");
        }
    }
}

// GoogleTest builds a new fixture for each test, so requests recorded in one test can't change the
// counts in another.
class EpicServerTest : public ::testing::Test {
protected:
    test::Loopback loop;
};

TEST_F(EpicServerTest, ExchangeAndRefreshSendTheFormWithTheClientCredentials) {
    loop.server.route("/account/api/oauth/token",
                      HttpTestResponse::text(200, R"({"access_token":"acc","refresh_token":"ref"})"));
    // The space in "the code" and the slash in "old/ref" are there to show form encoding: they
    // must arrive as %20 and %2F.
    auto tokens = epic_exchange_code(loop.client(), loop.config().epic, "the code");
    ASSERT_TRUE(tokens) << tokens.error();
    EXPECT_EQ(tokens->refresh_token, "ref");
    ASSERT_TRUE(epic_refresh_token(loop.client(), loop.config().epic, "old/ref"));

    const auto requests = loop.server.requests();
    // Stops the test before the indexing below if a request is missing.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    // HTTP Basic: the id and the secret joined by a colon, then base64. The credentials travel in
    // this header and not in the form body.
    EXPECT_EQ(requests[0].header("authorization"),
              "Basic " + net::base64_encode(std::string(test::EPIC_ID) + ":" + test::EPIC_SECRET));
    EXPECT_EQ(requests[0].body, "grant_type=authorization_code&code=the%20code&token_type=eg1");
    EXPECT_EQ(requests[1].body, "grant_type=refresh_token&refresh_token=old%2Fref&token_type=eg1");
}

TEST_F(EpicServerTest, ARefusedRefreshHasExpiredButANetworkFailureSaysSo) {
    loop.server.route("/account/api/oauth/token", HttpTestResponse::text(400, R"({"errorCode":"invalid_grant"})"));
    // The same kind of 400 that makes a code exchange say "Codes only work once" must read as an
    // expired sign-in here, since the user pasted no code.
    EXPECT_EQ(test::error_of(epic_refresh_token(loop.client(), loop.config().epic, "r")),
              "Velto's Epic sign-in has expired. Sign in to Epic again under Settings > Other stores.");

    // A copy of the working config with just the account address changed, so the failure can come
    // from nothing but the connection.
    EpicConfig offline = loop.config().epic;
    offline.account = "http://127.0.0.1:" + std::to_string(testing::unused_loopback_port());
    const std::string error = test::error_of(epic_refresh_token(loop.client(), offline, "r"));
    // Checks the start of the message, which is enough to tell it from the expired sign-in text. A
    // user who is offline must not be told to sign in again.
    EXPECT_TRUE(error.starts_with("error sending request for url")) << error;
}

TEST_F(EpicServerTest, WithoutClientCredentialsNothingIsSent) {
    EpicConfig config = loop.config().epic;
    // The client id stays set, so this shows that one missing half is enough to refuse.
    config.client_secret.clear();
    EXPECT_EQ(test::error_of(epic_exchange_code(loop.client(), config, "code")), "Epic sign-in is not set up in this build.");
    // An empty request list proves the check runs before any network traffic, not after a failed
    // call.
    EXPECT_TRUE(loop.server.requests().empty());
}

// The few escapes the catalog test uses.
std::string decoded(std::string text) {
    // Both escapes are three characters long, which is the 3 given to replace. The search restarts
    // from the front after each replacement and ends because neither a space nor a slash can form
    // a new escape.
    for (const auto& [from, to] : {std::pair{"%20", " "}, std::pair{"%2F", "/"}}) {
        for (auto at = text.find(from); at != std::string::npos; at = text.find(from)) text.replace(at, 3, to);
    }
    return text;
}

// A library of pages by cursor, and a catalog with one item per catalog id.
class EpicLibraryTest : public EpicServerTest {
protected:
    // Keys are the cursor as it arrives in the request, still percent-encoded: the cursor "c/2" is
    // stored under "c%2F2". The catalog keys below follow the same rule.
    std::map<std::string, json> pages;    // by cursor ("" for the first page)
    std::map<std::string, json> catalog;  // by "namespace/id"

    // The handler looks pages and items up in the maps at request time, so a test fills them
    // before it calls fetch().
    void serve() {
        server_ = std::make_unique<testing::HttpTestServer>([this](const HttpTestRequest& request) {
            const std::string target = request.target;
            if (request.path() == "/library/api/public/items") {
                // "&cursor=" is 8 characters long. The cursor is the last parameter, so the rest
                // of the target is its value.
                const auto at = target.find("&cursor=");
                const std::string cursor = at == std::string::npos ? "" : target.substr(at + 8);
                const auto page = pages.find(cursor);
                // A cursor with no page gives 404, which a test can use on purpose to make the
                // listing fail halfway.
                return page == pages.end() ? HttpTestResponse::text(404, "") : HttpTestResponse::text(200, page->second.dump());
            }
            constexpr std::string_view PREFIX = "/catalog/api/shared/namespace/";
            if (target.starts_with(PREFIX)) {
                const std::string rest = target.substr(PREFIX.size());
                // For "ns%204/bulk/items?id=i%2F4&include..." the namespace is "ns%204", up to the
                // first slash, and the id is "i%2F4", from after "?id=" up to the first &. A slash
                // left unencoded by the client would break this split.
                const std::string ns = rest.substr(0, rest.find('/'));
                const auto id_at = rest.find("?id=") + 4;
                const std::string id = rest.substr(id_at, rest.find('&') - id_at);
                const auto item = catalog.find(ns + "/" + id);
                if (item == catalog.end()) return HttpTestResponse::text(404, "");
                // The item was found by its encoded id but is answered under the decoded one,
                // "i/4", so the client has to look for the id exactly as the library record gave
                // it.
                return HttpTestResponse::text(200, json{{decoded(id), item->second}}.dump());
            }
            return HttpTestResponse::text(404, "");
        });
    }

    std::expected<std::vector<StoreGame>, std::string> fetch() {
        EpicConfig config = loop.config().epic;
        // One server plays both services, so both addresses point at it. server_ must be set
        // before this runs.
        config.library = config.catalog = server_->url();
        return epic_fetch_library(loop.client(), config, "the-access-token");
    }

    std::vector<std::string> targets() const {
        std::vector<std::string> out;
        for (const auto& r : server_->requests()) out.push_back(r.target);
        return out;
    }

    // Declared after the maps, so it is destroyed before them. Its handler reads them through
    // this.
    std::unique_ptr<testing::HttpTestServer> server_;
};

json record(const std::string& ns, const std::string& id, const std::string& app) {
    return {{"namespace", ns}, {"catalogItemId", id}, {"appName", app}};
}

TEST_F(EpicLibraryTest, ReadsEveryPageAndLooksEachGameUp) {
    // The "ue" record must be left out without a catalog request. The cursor holds a slash to show
    // that it is encoded in the next request.
    pages[""] = {{"records", {record("ns1", "i1", "App1"), record("ue", "u1", "Engine")}},
                 {"responseMetadata", {{"nextCursor", "c/2"}}}};
    // The second record has a namespace but no item id or app name, so it is skipped while its
    // page still counts.
    pages["c%2F2"] = {{"records", {record("ns2", "i2", "App2"), json{{"namespace", "ns3"}}}},
                      {"responseMetadata", {{"nextCursor", "c3"}}}};
    // No nextCursor here, which ends the listing. "ns 4" and "i/4" need encoding in the catalog
    // address, and i6 has no catalog entry, so its lookup gets a 404 that must drop that one game
    // and not the whole list.
    pages["c3"] = {{"records", {record("ns 4", "i/4", "App4"), record("ns5", "i5", "Dlc"), record("ns6", "i6", "Gone"),
                                record("ns7", "i7", "NoTitle")}},
                   {"responseMetadata", json::object()}};
    const json tall = {{"type", "DieselGameBoxTall"}, {"url", "https://img/tall.jpg"}};
    // DieselGameBoxTall must win although OfferImageTall stands before it, so the choice goes by
    // type and not by position. A null mainGameItem must not make the game look like an add-on.
    catalog["ns1/i1"] = {{"title", "  One "},
                         {"mainGameItem", nullptr},
                         {"keyImages", {{{"type", "OfferImageTall"}, {"url", "https://img/offer.jpg"}}, tall}}};
    catalog["ns2/i2"] = {{"title", "Two"}, {"keyImages", {{{"type", "DieselGameBox"}, {"url", "https://img/box.jpg"}}}}};
    // A Thumbnail isn't taken as a cover, so this game is listed without one.
    catalog["ns%204/i%2F4"] = {{"title", "Four"}, {"keyImages", {{{"type", "Thumbnail"}, {"url", "https://img/t.jpg"}}}}};
    // A mainGameItem that is an object marks an add-on, which is left out. The next entry has no
    // title and is left out as well.
    catalog["ns5/i5"] = {{"title", "Expansion"}, {"mainGameItem", {{"id", "i1"}}}};
    catalog["ns7/i7"] = {{"keyImages", json::array()}};
    serve();

    auto games = fetch();
    ASSERT_TRUE(games) << games.error();
    // Keys join namespace, item id and app name with colons, in their raw form: "ns 4:i/4:App4",
    // not the encoded one. Ownership is true, while the install state stays unset because a
    // library listing doesn't tell it.
    EXPECT_EQ(*games, (std::vector<StoreGame>{
                          {"Epic", "ns1:i1:App1", "One", true, std::nullopt, std::nullopt, std::nullopt, "https://img/tall.jpg"},
                          {"Epic", "ns2:i2:App2", "Two", true, std::nullopt, std::nullopt, std::nullopt, "https://img/box.jpg"},
                          {"Epic", "ns 4:i/4:App4", "Four", true, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
                      }));
    const auto sent = targets();
    // Guards the three indexed reads below. They also fix the order: the pages are read before the
    // first catalog lookup.
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent[0], "/library/api/public/items?includeMetadata=true");
    EXPECT_EQ(sent[1], "/library/api/public/items?includeMetadata=true&cursor=c%2F2");
    EXPECT_EQ(sent[2], "/library/api/public/items?includeMetadata=true&cursor=c3");
    // One catalog request per record that names a game outside the "ue" namespace, encoded.
    EXPECT_EQ(sent.size(), 3u + 6u);
    // Searched for rather than indexed, so the test doesn't depend on the order of the lookups.
    EXPECT_NE(std::ranges::find(sent, "/catalog/api/shared/namespace/ns%204/bulk/items?id=i%2F4&includeDLCDetails=true"
                                      "&includeMainGameDetails=true&country=US&locale=en"),
              sent.end());
    for (const auto& request : server_->requests()) EXPECT_EQ(request.header("authorization"), "Bearer the-access-token");
}

TEST_F(EpicLibraryTest, ARepeatedCursorEndsTheListing) {
    pages[""] = {{"records", json::array()}, {"responseMetadata", {{"nextCursor", "a"}}}};
    // This page names itself as the next one. Without a check for repeats, the client would ask
    // for it until the page cap and then fail instead of returning the game.
    pages["a"] = {{"records", {record("ns1", "i1", "App1")}}, {"responseMetadata", {{"nextCursor", "a"}}}};
    catalog["ns1/i1"] = {{"title", "One"}};
    serve();
    auto games = fetch();
    ASSERT_TRUE(games) << games.error();
    EXPECT_EQ(games->size(), 1u);
    // Two pages and one catalog lookup: cursor "a" is requested once, not twice.
    EXPECT_EQ(targets().size(), 2u + 1u);
}

TEST_F(EpicLibraryTest, AnEndlessListingStopsAtThePageCapWithAnError) {
    // Every answer names a fresh cursor, "1", "2" and so on, so the check for repeats can't end
    // this listing and the cap has to. The counter sits behind a shared_ptr because an atomic
    // can't be copied along with the lambda.
    server_ = std::make_unique<testing::HttpTestServer>([count = std::make_shared<std::atomic<int>>(0)](const HttpTestRequest&) {
        return HttpTestResponse::text(200, json{{"responseMetadata", {{"nextCursor", std::to_string(++*count)}}}}.dump());
    });
    auto games = fetch();
    ASSERT_FALSE(games);
    EXPECT_EQ(games.error(), "Epic's library listing went on for more than 1000 pages, so Velto stopped reading it.");
    // Exactly the cap, so the page after it isn't requested. The message above spells the number
    // out and has to change together with the constant.
    EXPECT_EQ(server_->requests().size(), EPIC_MAX_PAGES);
}

TEST_F(EpicLibraryTest, AFailedPageFailsTheWholeListing) {
    // The first page holds a good game, but its next cursor leads to a 404. The result must be the
    // error, not a short list that looks complete.
    pages[""] = {{"records", {record("ns1", "i1", "App1")}}, {"responseMetadata", {{"nextCursor", "missing"}}}};
    catalog["ns1/i1"] = {{"title", "One"}};
    serve();
    EXPECT_EQ(test::error_of(fetch()), "Epic answered with an error (status 404).");

    // fetch() asks server_ for its address on each call, so it now talks to this server. Status
    // 200 with a broken body must report the parse error, here at the "o" right after the brace.
    server_ = std::make_unique<testing::HttpTestServer>([](const HttpTestRequest&) { return HttpTestResponse::text(200, "{oops"); });
    const std::string error = test::error_of(fetch());
    EXPECT_NE(error.find("line 1, column 2"), std::string::npos) << error;
}

void write_file(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // scan reads it. Binary mode keeps the bytes as given, with no line-end conversion.
    std::ofstream(path, std::ios::binary) << text;
}

TEST(EpicManifests, OnlyItemFilesWithEveryFieldCountAndComeSortedByTitle) {
    testing::TempDir dir;
    // The app name doubles as the item id, which is why the expected keys repeat it, as in
    // "ns:b:b".
    auto manifest = [](const char* name, const char* app) {
        return json{{"CatalogNamespace", "ns"}, {"CatalogItemId", app}, {"AppName", app}, {"DisplayName", name}};
    };
    json with_folder = manifest(" zed ", "z");
    with_folder["InstallLocation"] = "C:\\Games\\Zed";
    write_file(dir / "a.item", with_folder.dump());
    write_file(dir / "b.item", manifest("Beta", "b").dump());
    write_file(dir / "c.item", manifest("alpha", "a").dump());
    // The last extension decides: "d.item.bak" isn't a manifest, although ".item" is part of its
    // name.
    write_file(dir / "d.item.bak", manifest("Copy", "d").dump());
    write_file(dir / "e.json", manifest("Other", "e").dump());
    json nameless = manifest("x", "f");
    nameless.erase("DisplayName");
    write_file(dir / "f.item", nameless.dump());
    // Neither broken JSON nor bytes that aren't UTF-8, in the next file, may stop the scan or hide
    // the good manifests.
    write_file(dir / "g.item", "{not json");
    write_file(dir / "h.item", "\xFF\xFE");

    // Titles sort by their bytes, so "Beta" comes before "alpha": B is 0x42 and a is 0x61. They
    // are trimmed first, or " zed " with its leading space would be at the front.
    EXPECT_EQ(epic_scan_manifests(dir.path()),
              (std::vector<StoreGame>{
                  {"Epic", "ns:b:b", "Beta", false, true, std::nullopt, std::nullopt, std::nullopt},
                  {"Epic", "ns:a:a", "alpha", false, true, std::nullopt, std::nullopt, std::nullopt},
                  {"Epic", "ns:z:z", "zed", false, true, std::nullopt, "C:\\Games\\Zed", std::nullopt},
              }));
    // A missing folder means no games and isn't an error.
    EXPECT_TRUE(epic_scan_manifests(dir / "missing").empty());
}

}  // namespace
}  // namespace velto::stores
