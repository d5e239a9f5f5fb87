// Profile texts, custom names, owned games and the credentials of personal requests.
#include "platform/keychain.hpp"
#include "steam/profile.hpp"
#include "steam_web_fixture.hpp"

#include <gtest/gtest.h>

namespace velto::steam {
namespace {

using test::json_answer;
using test::query_value;

// Follows a profile from the text a user enters to the credentials for a personal request. The
// text is parsed into an id or a name, a name is resolved to an id by a web request, and
// steam_web_credentials joins these steps with the stored key. Owned games are read with a key and
// an id in a test of their own. The web tests set a prepared answer for a path first, then make
// the call, and afterwards look at the recorded request targets.
TEST(ParseSteamProfileTest, TextsGiveAnIdANameOrASentence) {
    using Parsed = std::expected<SteamProfileRef, std::string>;
    // The helpers build complete results, so the table compares the kind as well as the content: a
    // name made of digits does not equal an id with the same digits.
    const auto id = [](std::uint64_t v) { return Parsed(SteamId{v}); };
    const auto name = [](const char* n) { return Parsed(VanityName{n}); };
    const auto refused = [](const char* text) { return Parsed(std::unexpected(std::string(text))); };
    // A bare number is an id when it has the 17 digits of the first row; 5 or 18 digits make it a
    // name. Below /profiles/ the length does not matter, so 42 is an id there, and "gabe" falls
    // back to a name. On the given host other sections such as /groups/ are refused, while on a
    // foreign host the last segment decides. Trailing slashes are dropped first, which is why
    // "///" is treated like blank input.
    const struct {
        const char* text;
        Parsed expected;
    } cases[] = {
        {"76561197960287930", id(76561197960287930u)},
        {"  76561197960287930\t", id(76561197960287930u)},
        {"12345", name("12345")},
        {"765611979602879301", name("765611979602879301")},
        {"https://steamcommunity.com/profiles/76561197960287930/", id(76561197960287930u)},
        {"steamcommunity.com/profiles/42", id(42)},
        {"https://steamcommunity.com/profiles/gabe", name("gabe")},
        {"https://steamcommunity.com/id/Gabe_Newell-1///", name("Gabe_Newell-1")},
        {"https://steamcommunity.com/groups/fans", refused("That Steam address is not a profile.")},
        {"https://steamcommunity.com/id/a.b", refused("That doesn't look like a Steam profile.")},
        {"https://example.org/anything/Robin", name("Robin")},
        {"https://example.org/u/76561197960287930", id(76561197960287930u)},
        {"robin hood", refused("That doesn't look like a Steam profile.")},
        {"robin.hood", refused("That doesn't look like a Steam profile.")},
        {"   ", refused("Enter your Steam profile address.")},
        {"///", refused("Enter your Steam profile address.")},
        // The host is matched case-sensitively, so this is judged by its last segment alone.
        {"https://SteamCommunity.com/groups/fans", name("fans")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_steam_profile(c.text, "steamcommunity.com"), c.expected);
    }
}

class SteamProfileWebTest : public test::SteamWebTest {};

TEST_F(SteamProfileWebTest, ResolvingANameReadsTheAnswer) {
    // The id must arrive as a JSON string and success as a number. The same id sent as a number is
    // refused, as is "1" sent as text. A success of 42 means that no profile matched, which has
    // its own error, apart from answers that cannot be understood.
    const struct {
        const char* answer;
        SteamResult<std::uint64_t> expected;
    } cases[] = {
        {R"({"response":{"success":1,"steamid":"76561197960287930"}})", 76561197960287930u},
        {R"({"response":{"success":1,"steamid":76561197960287930}})",
         std::unexpected(SteamWebError::unexpected("no Steam ID in the answer"))},
        {R"({"response":{"success":42,"message":"No match"}})", std::unexpected(SteamWebError::no_profile())},
        {R"({"response":{"success":"1"}})", std::unexpected(SteamWebError::unexpected("profile lookup failed"))},
        {R"({"nothing":true})", std::unexpected(SteamWebError::unexpected("profile lookup failed"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // Set again in each round before the call, so that the request meets the answer of its own
        // row.
        on("/ISteamUser/ResolveVanityURL/v1/", json_answer(c.answer));
        EXPECT_EQ(resolve_vanity_name(http(), "k&y", VanityName{"Ro bin"}, endpoints), c.expected);
    }
    const auto sent = targets("/ISteamUser/ResolveVanityURL/v1/");
    ASSERT_FALSE(sent.empty());
    // The key and the name hold an ampersand and a space on purpose. Unescaped, the ampersand
    // would end the key parameter after "k".
    EXPECT_EQ(sent.front(), "/ISteamUser/ResolveVanityURL/v1/?key=k%26y&vanityurl=Ro%20bin");

    // An id needs no request.
    EXPECT_EQ(resolve_vanity_name(http(), "k", SteamId{7}, endpoints), 7u);
    // The earlier list was taken before the call with an id, so an equal size shows that no
    // request was added.
    EXPECT_EQ(targets("/ISteamUser/ResolveVanityURL/v1/").size(), sent.size());
}

TEST_F(SteamProfileWebTest, OwnedGamesSkipUnreadableEntries) {
    // Eight entries give four games. An unusable play time costs just that value: -3, 1.5 and
    // 4294967296, one above the 32-bit maximum, all become 0. A last played time of 0 or none at
    // all stays empty. The whole entry goes when the id is text or exceeds 32 bits, when the name
    // is blank, or when it is not an object.
    on("/IPlayerService/GetOwnedGames/v1/", json_answer(R"({"response":{"game_count":7,"games":[
        {"appid":440,"name":"Team Game","playtime_forever":95,"rtime_last_played":1700000000},
        {"appid":570,"name":"  Spaced  ","playtime_forever":-3,"rtime_last_played":0},
        {"appid":10,"name":"Fraction","playtime_forever":1.5},
        {"appid":20,"name":"Huge","playtime_forever":4294967296},
        {"appid":4294967296,"name":"Too big"},
        {"appid":30,"name":"   "},
        {"appid":"40","name":"Text id"},
        "not an object"]}})"));
    const auto games = steam_owned_games(http(), "KEY", 76561197960287930u, endpoints);
    ASSERT_TRUE(games) << games.error().text();
    // The games keep the order of the answer, and a name keeps its outer spaces although a name of
    // nothing but spaces is refused.
    const std::vector<SteamApp> expected = {
        {440, "Team Game", 95, 1700000000},
        {570, "  Spaced  ", 0, std::nullopt},
        {10, "Fraction", 0, std::nullopt},
        {20, "Huge", 0, std::nullopt},
    };
    ASSERT_EQ(games->size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ((*games)[i].app_id, expected[i].app_id);
        EXPECT_EQ((*games)[i].name, expected[i].name);
        EXPECT_EQ((*games)[i].play_minutes, expected[i].play_minutes);
        EXPECT_EQ((*games)[i].last_played, expected[i].last_played);
    }
    EXPECT_EQ(targets("/IPlayerService/GetOwnedGames/v1/").back(),
              "/IPlayerService/GetOwnedGames/v1/?key=KEY&steamid=76561197960287930&include_appinfo=1"
              "&include_played_free_games=1");

    // A missing list and a list without one usable entry end in the same error, so callers never
    // get an empty list as a success here.
    for (const char* answer : {R"({"response":{}})", R"({})", R"({"response":{"games":[{"appid":1,"name":""}]}})"}) {
        SCOPED_TRACE(answer);
        on("/IPlayerService/GetOwnedGames/v1/", json_answer(answer));
        EXPECT_EQ(steam_owned_games(http(), "KEY", 1, endpoints).error(), SteamWebError::no_games());
    }
}

class SteamCredentialsTest : public test::SteamWebTest {
protected:
    // The default store is shared by the whole process. Members are initialised before this body
    // runs, so store_ already exists although it is declared further down.
    SteamCredentialsTest() { platform::install_default_credential_store(store_); }
    // Takes the store out again so that later tests in this process do not find its key.
    ~SteamCredentialsTest() override { platform::install_default_credential_store(nullptr); }

    testing::EnvGuard keychain_on_{"VELTO_NO_KEYCHAIN", nullptr};
    // Shared with the platform code, so a test can still make the installed store fail through
    // this handle.
    std::shared_ptr<platform::MemoryCredentialStore> store_ = std::make_shared<platform::MemoryCredentialStore>();
};

TEST_F(SteamCredentialsTest, EachMissingPieceHasItsSentence) {
    // The profile is a valid id here, which shows that the missing key is reported without regard
    // to the profile. The steps below supply one piece after another, and the key stays stored for
    // all of them.
    EXPECT_EQ(steam_web_credentials("76561197960287930", endpoints).error(),
              "Add your Steam Web API key under Settings > Steam first.");
    ASSERT_TRUE(platform::keychain_set(platform::KeychainEntry::SteamWebApiKey, "KEY"));
    EXPECT_EQ(steam_web_credentials("   ", endpoints).error(), "Add your Steam profile under Settings > Steam first.");
    // The sentence of the parser is passed on unchanged.
    EXPECT_EQ(steam_web_credentials("a b", endpoints).error(), "That doesn't look like a Steam profile.");

    on("/ISteamUser/ResolveVanityURL/v1/", json_answer(R"({"response":{"success":42}})"));
    EXPECT_EQ(steam_web_credentials("nobody", endpoints).error(), "Steam has no profile with that name or address.");

    // The key is still stored, but reading it now fails. The store's own message must come through
    // instead of the advice to add a key.
    store_->fail_with("The keyring is locked");
    EXPECT_EQ(steam_web_credentials("nobody", endpoints).error(), "The keyring is locked");
}

TEST_F(SteamCredentialsTest, KeyClientAndResolvedIdComeTogether) {
    // The spaces around the key are deliberate: it must be returned and sent exactly as stored,
    // which the checks below compare.
    ASSERT_TRUE(platform::keychain_set(platform::KeychainEntry::SteamWebApiKey, " KEY "));
    on("/ISteamUser/ResolveVanityURL/v1/", json_answer(R"({"response":{"success":1,"steamid":"76561197960287931"}})"));
    const auto credentials = steam_web_credentials("https://steamcommunity.com/id/robin/", endpoints);
    ASSERT_TRUE(credentials) << credentials.error();
    EXPECT_EQ(credentials->key, " KEY ");
    // This id comes from the prepared answer, so it proves that the name in the address was looked
    // up.
    EXPECT_EQ(credentials->steamid, 76561197960287931u);
    ASSERT_TRUE(credentials->client);
    EXPECT_EQ(query_value(targets("/ISteamUser/ResolveVanityURL/v1/").back(), "key"), " KEY ");
}

}  // namespace
}  // namespace velto::steam
