// Achievements, news, friends and the wishlist against a loopback Steam and a real library file.
#include "steam/achievements.hpp"
#include "steam/news_friends.hpp"
#include "steam/wishlist.hpp"
#include "storage/library.hpp"
#include "steam_web_fixture.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>

namespace velto::steam {
namespace {

using namespace std::chrono_literals;
using test::json_answer;
using test::query_value;

// The same constants register the answers and look up the requests received, so both sides name
// the same path.
constexpr const char* ACHIEVEMENTS_PATH = "/ISteamUserStats/GetPlayerAchievements/v1/";
constexpr const char* ITEMS_PATH = "/IStoreBrowseService/GetItems/v1/";
constexpr const char* WISHLIST_PATH = "/IWishlistService/GetWishlist/v1/";
constexpr const char* FRIENDS_PATH = "/ISteamUser/GetFriendList/v1/";
constexpr const char* SUMMARIES_PATH = "/ISteamUser/GetPlayerSummaries/v2/";

// Adds a real library database to the web fixture. The tests look at it through conn, while
// refresh_achievements is given the file's path and opens it for itself.
class ExtrasTest : public test::SteamWebTest {
protected:
    // add_game relies on these ids: platform 1 for its games, and source 1 or 2 for where a copy
    // comes from.
    ExtrasTest() {
        EXPECT_TRUE(conn.execute_batch("INSERT INTO platforms (id, name) VALUES (1, 'PC');"
                                       "INSERT INTO sources (id, name) VALUES (1, 'Steam'), (2, 'GOG');"));
    }

    // The key serves as title, sort title and source key, so for a Steam copy it is the app id as
    // text. An empty read_at means the achievements were never read.
    std::int64_t add_game(const std::string& key, std::optional<std::int64_t> minutes,
                          std::optional<std::int64_t> last_played, std::optional<std::int64_t> read_at = {},
                          std::int64_t source = 1) {
        conn.execute("INSERT INTO games (title, sort_title, platform_id, play_minutes, last_played, achievements_at)"
                     " VALUES (?, ?, 1, ?, ?, ?)",
                     key, key, minutes, last_played, read_at)
            .value();
        // The id has to be taken before the next insert, which would replace the last row id with
        // that of the launch target.
        const auto id = conn.last_insert_rowid();
        conn.execute("INSERT INTO launch_targets (game_id, source_id, source_key) VALUES (?, ?, ?)", id, source, key).value();
        return id;
    }

    std::string achievements_of(std::int64_t game) {
        // Joining text with NULL gives NULL in SQL, so quote() turns a missing count into the word
        // NULL. The last digit tells whether a reading time is stored: "1 2 1" is one of two
        // unlocked and read.
        return conn
            .query_value<std::string>("SELECT quote(achievements_unlocked) || ' ' || quote(achievements_total) || ' ' ||"
                                      " (achievements_at IS NOT NULL) FROM games WHERE id = ?",
                                      game)
            .value()
            .value();
    }

    // Members are built in this order and destroyed in reverse: the directory must exist before
    // the database is opened in it, and the connection closes before the directory goes.
    testing::TempDir dir;
    std::filesystem::path library = dir / "library.db";
    storage::Connection conn = std::move(*storage::open_library_db(library));
    // Stands in for real waiting and keeps the requested lengths, so a two-minute wait can be
    // checked without spending it.
    test::RecordingSleeper sleeper;
};

// --- Achievements -----------------------------------------------------------------------------

TEST_F(ExtrasTest, AchievementAnswersAreReadErrorTextFirst) {
    // Ten entries count towards the total, even the stray text. Unlocked needs the number 1, so
    // the "1" in quotes is left out and the result is 4 of 10.
    const std::string ten = R"({"playerstats":{"achievements":[
        {"achieved":1},{"achieved":1},{"achieved":1},{"achieved":1},{"achieved":"1"},
        {"achieved":0},{"achieved":0},{"achieved":0},{"achieved":0},"odd"]}})";
    // An empty or missing list, an unreadable body and a 400 are all finished readings without
    // counts. The error text is looked at before the status and before the list: "not public" in
    // either letter case wins over a 403, which would otherwise mean a rejected key, and over a
    // 200 that also has achievements.
    const struct {
        const char* name;
        test::HttpTestResponse answer;
        SteamResult<AchievementsAnswer> expected;
    } cases[] = {
        {"4 of 10", json_answer(ten), AchievementsRead{std::pair(4u, 10u)}},
        {"empty list", json_answer(R"({"playerstats":{"achievements":[]}})"), AchievementsRead{}},
        {"no list", json_answer(R"({"playerstats":{"success":true}})"), AchievementsRead{}},
        {"not JSON", json_answer("<html>"), AchievementsRead{}},
        {"400", json_answer(400, R"({"playerstats":{"error":"Requested app has no stats"}})"), AchievementsRead{}},
        {"403 not public", json_answer(403, R"({"playerstats":{"error":"Profile is NOT PUBLIC"}})"),
         AchievementsNotPublic{}},
        {"200 not public", json_answer(R"({"playerstats":{"error":"profile is not public","achievements":[1]}})"),
         AchievementsNotPublic{}},
        {"403", json_answer(403, "{}"), std::unexpected(SteamWebError::key_rejected())},
        {"429", {.status = 429, .headers = {{"Retry-After", "600"}}, .body = ""},
         std::unexpected(SteamWebError::rate_limited(600))},
        {"502", json_answer(502, ""), std::unexpected(SteamWebError::unexpected("status 502"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        on(ACHIEVEMENTS_PATH, c.answer);
        EXPECT_EQ(steam_achievements(http(), "K+Y", 76561197960287930u, 440, endpoints), c.expected);
    }
    // The plus sign in the key must be sent as %2B, since a bare plus in a query is commonly read
    // as a space.
    EXPECT_EQ(targets(ACHIEVEMENTS_PATH).back(),
              "/ISteamUserStats/GetPlayerAchievements/v1/?key=K%2BY&steamid=76561197960287930&appid=440");
}

TEST_F(ExtrasTest, OnlyGamesPlayedSinceTheirLastReadingAreAsked) {
    const auto recent = add_game("10", 5, 2000);
    const auto never_read = add_game("20", 5, std::nullopt);
    add_game("30", 5, 1500, 1500);      // read when last played
    // Played at 1500 but read at 1400, so the reading is out of date. Equal times, as for game 30,
    // count as up to date.
    const auto stale = add_game("40", 5, 1500, 1400);
    add_game("50", 0, 3000);            // never played
    // This is 2 to the power of 32, one more than a 32-bit app id can hold.
    add_game("4294967296", 5, 3000);    // not an app id
    add_game("abc", 5, 3000);
    add_game("60", 5, 3000, std::nullopt, 2);  // not a Steam copy
    // The most recently played game comes first (2000, then 1500), and the one without a last
    // played time comes at the end.
    EXPECT_EQ(games_needing_achievements(conn).value(),
              (std::vector<AchievementsQueueEntry>{{recent, 10}, {stale, 40}, {never_read, 20}}));
}

TEST_F(ExtrasTest, TheRefreshWritesEachGameAndWaitsAfterRateLimits) {
    // Falling last played times fix the order of the requests as 10, 20, 30, 40, 50, which the
    // list of waits below depends on.
    const auto first = add_game("10", 5, 5000);
    const auto limited = add_game("20", 5, 4000);
    const auto limited_again = add_game("30", 5, 3000);
    const auto broken = add_game("40", 5, 2000);
    const auto empty = add_game("50", 5, 1000);
    // The games share one path, so the handler tells them apart by the appid in the query.
    on(ACHIEVEMENTS_PATH, [](const test::HttpTestRequest& request) {
        const auto app = query_value(request.target, "appid");
        if (app == "10") return json_answer(R"({"playerstats":{"achievements":[{"achieved":1},{"achieved":0}]}})");
        if (app == "20") return test::HttpTestResponse{.status = 429, .headers = {{"Retry-After", "600"}}, .body = ""};
        if (app == "30") return json_answer(429, "");
        if (app == "40") return json_answer(500, "");
        return json_answer(R"({"playerstats":{"achievements":[]}})");
    });
    const auto result = refresh_achievements(http(), library, "KEY", 7, sleeper.sleeper(), endpoints);
    ASSERT_TRUE(result) << result.error().text();
    // Two games are written, 10 and 50. The rate-limited ones and the one with a 500 are passed
    // over without ending the run, and they are not counted.
    EXPECT_EQ(*result, AchievementsRefresh(AchievementsDone{2}));
    // Four waits lie between five requests, with none after the last. The 600 seconds asked for
    // after game 20 are capped at 120, game 30 gave no time and gets 30 seconds, and the other
    // gaps are 250 ms. A rate-limit wait replaces the short pause and does not add to it.
    EXPECT_EQ(*sleeper.waits, (std::vector<std::chrono::milliseconds>{250ms, 120s, 30s, 250ms}));
    EXPECT_EQ(achievements_of(first), "1 2 1");
    // An empty list still stores the reading time. Without it, a game that has no achievements
    // would be asked again on every refresh.
    EXPECT_EQ(achievements_of(empty), "NULL NULL 1");
    for (const auto game : {limited, limited_again, broken}) EXPECT_EQ(achievements_of(game), "NULL NULL 0");
    // The written games are not asked again; the others are.
    EXPECT_EQ(games_needing_achievements(conn).value().size(), 3u);
}

TEST_F(ExtrasTest, TheRefreshStopsAtAPrivateProfileOrARejectedKey) {
    const auto first = add_game("10", 5, 3000);
    add_game("20", 5, 2000);
    add_game("30", 5, 1000);
    on(ACHIEVEMENTS_PATH, [](const test::HttpTestRequest& request) {
        if (query_value(request.target, "appid") == "10") return json_answer(R"({"playerstats":{"achievements":[{"achieved":1}]}})");
        return json_answer(403, R"({"playerstats":{"error":"Profile is not public"}})");
    });
    EXPECT_EQ(refresh_achievements(http(), library, "KEY", 7, sleeper.sleeper(), endpoints).value(),
              AchievementsRefresh(AchievementsStoppedNotPublic{}));
    // What was read before the stop stays written, and the request count shows that game 30 was
    // not asked.
    EXPECT_EQ(achievements_of(first), "1 1 1");
    EXPECT_EQ(targets(ACHIEVEMENTS_PATH).size(), 2u);

    // The second run starts at game 20, because game 10 now has a reading. The rejected key ends
    // it after one request, which takes the running total from two to three.
    on(ACHIEVEMENTS_PATH, json_answer(401, ""));
    EXPECT_EQ(refresh_achievements(http(), library, "KEY", 7, sleeper.sleeper(), endpoints).error(),
              SteamWebError::key_rejected());
    EXPECT_EQ(targets(ACHIEVEMENTS_PATH).size(), 3u);
}

TEST_F(ExtrasTest, NoGameToAskSendsNothing) {
    // An empty queue is a success with nothing done, not an error.
    EXPECT_EQ(refresh_achievements(http(), library, "KEY", 7, sleeper.sleeper(), endpoints).value(),
              AchievementsRefresh(AchievementsDone{0}));
    EXPECT_TRUE(server_.requests().empty());
}

// --- News ---------------------------------------------------------------------------------------

TEST(NewsLineTest, LongTextsAreCutAtCharactersNotBytes) {
    const std::string a300(300, 'a');
    // Each é takes two bytes in UTF-8, so 301 of them are 602 bytes. The expected line keeps 600
    // bytes, which is 300 whole characters; a limit counted in bytes would cut after 150.
    std::string accented;
    for (int i = 0; i < 301; ++i) accented += "\u00e9";
    // Up to 300 characters pass unchanged. Beyond that the text is cut at the last space within
    // the limit, and punctuation left at the end goes before the ellipsis is added: " word,
    // more..." becomes " word…". With no space to cut at, all 300 characters stay. Lines are
    // trimmed and joined by one space, blank ones vanish, and a tab inside a line is kept.
    const struct {
        const char* name;
        std::string plain;
        std::string line;
    } cases[] = {
        {"exactly 300", a300, a300},
        {"301 without a space", a300 + "b", a300 + "\u2026"},
        {"301 two-byte characters", accented, accented.substr(0, 600) + "\u2026"},
        {"cut at the last space", std::string(290, 'a') + " word, more" + std::string(20, 'z'),
         std::string(290, 'a') + " word\u2026"},
        {"trailing punctuation", std::string(296, 'a') + ",;: " + "tail", std::string(296, 'a') + "\u2026"},
        {"one word before the only space", "a " + std::string(300, 'b'), "a\u2026"},
        {"lines joined", "  First line  \n\n\n   second\tline \n", "First line second\tline"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(news_line(c.plain), c.line);
    }
}

TEST_F(ExtrasTest, NewsEntriesNeedATextTitle) {
    // An entry is dropped when its title is missing or not text. Contents or a date of the wrong
    // type do not cost the entry its place: they become an empty text and 0, as with the date 1.5.
    on("/ISteamNews/GetNewsForApp/v2/", json_answer(R"({"appnews":{"newsitems":[
        {"title":"  Update 1.2 ","contents":"[p]Fixed [b]bugs[/b].[/p]\n[p]More.[/p]","date":1700000000},
        {"contents":"no title"},
        {"title":7},
        {"title":"Bare"},
        {"title":"Odd date","date":1.5,"contents":3}]}})"));
    // The count of 1 is passed on to Steam and is not applied to the answer, so three items come
    // back here.
    const auto news = steam_news(http(), 440, 1, endpoints);
    ASSERT_TRUE(news) << news.error().text();
    EXPECT_EQ(*news, (std::vector<NewsItem>{{"Update 1.2", "Fixed bugs. More.", 1700000000},
                                            {"Bare", "", 0},
                                            {"Odd date", "", 0}}));
    EXPECT_EQ(targets("/ISteamNews/GetNewsForApp/v2/").back(),
              "/ISteamNews/GetNewsForApp/v2/?appid=440&count=1&maxlength=0&feeds=steam_community_announcements");
    // An answer without a list of news is an empty result, not an error.
    on("/ISteamNews/GetNewsForApp/v2/", json_answer(R"({"appnews":{}})"));
    EXPECT_EQ(steam_news(http(), 440, 1, endpoints).value(), std::vector<NewsItem>{});
}

// --- Friends ------------------------------------------------------------------------------------

TEST(FriendSummaryTest, StateAndGameGiveTheStatus) {
    // A running game beats the state: state 0 with a game gives "Playing Chess", with the playing
    // flag set and the online flag not. States 3 and 4 read as Away but still count as online. A
    // state given as text is ignored and gives Offline. An empty name is kept, while one that is
    // missing or not text becomes "Someone".
    const struct {
        const char* player;
        SteamFriend expected;
    } cases[] = {
        {R"({"personaname":"Ann","personastate":6})", {"Ann", "Online", false, true}},
        {R"({"personaname":"Ann","personastate":4})", {"Ann", "Away", false, true}},
        {R"({"personaname":"Ann","personastate":3})", {"Ann", "Away", false, true}},
        {R"({"personaname":"Ann","personastate":0,"gameextrainfo":"Chess"})", {"Ann", "Playing Chess", true, false}},
        {R"({"personaname":"","personastate":"1"})", {"", "Offline", false, false}},
        {R"({"personaname":5,"personastate":1})", {"Someone", "Online", false, true}},
        {R"("not an object")", {"Someone", "Offline", false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.player);
        EXPECT_EQ(read_friend_summary(Json::parse(c.player)), c.expected);
    }
}

TEST_F(ExtrasTest, FriendsAreAskedInBatchesOfAHundredAndSortedTogether) {
    Json friends = Json::array();
    for (int n = 0; n < 250; ++n) friends.push_back({{"steamid", fmt::format("{}", 76561190000000000 + n)}});
    // Ids that are not plain numbers never reach the next query.
    friends.push_back({{"steamid", "1&key=other"}});
    // An id must be text made of digits, so the number 42 is dropped as well as the entry that is
    // no object. 250 ids are left.
    friends.push_back({{"steamid", 42}});
    friends.push_back("x");
    on(FRIENDS_PATH, json_answer(Json{{"friendslist", {{"friends", friends}}}}.dump()));
    // Answers with one player for each id in the request, so the size of the result shows that no
    // friend was lost or asked twice between batches.
    on(SUMMARIES_PATH, [](const test::HttpTestRequest& request) {
        const std::string ids = query_value(request.target, "steamids");
        Json players = Json::array();
        std::size_t start = 0;
        while (start < ids.size()) {
            auto end = ids.find(',', start);
            if (end == std::string::npos) end = ids.size();
            const auto n = std::stoll(ids.substr(start, end - start)) - 76561190000000000;
            // Stepping past the comma also ends the loop: after the last id, start lies beyond the
            // end of the text.
            start = end + 1;
            // Every friend offline but three: one playing (last batch), one online, and bob/Alice.
            Json player = {{"personaname", fmt::format("f{:03}", n)}, {"personastate", 0}};
            // Number 240 falls in the third batch and 120 in the second. Both must still come out
            // on top, which needs a sort after the batches are joined.
            if (n == 240) player["gameextrainfo"] = "Chess";
            if (n == 120) player["personastate"] = 1;
            if (n == 5) player["personaname"] = "bob";
            if (n == 6) player["personaname"] = "Alice";
            players.push_back(player);
        }
        return json_answer(Json{{"response", {{"players", players}}}}.dump());
    });
    const auto result = steam_friends(http(), "KEY", 7, endpoints);
    ASSERT_TRUE(result) << result.error().text();
    ASSERT_EQ(result->size(), 250u);
    // Playing comes first, then online, then offline, and names decide within a group. Alice is
    // number 6 and bob number 5, so their order here comes from the names and not from the order
    // of arrival.
    EXPECT_EQ((*result)[0], (SteamFriend{"f240", "Playing Chess", true, false}));
    EXPECT_EQ((*result)[1], (SteamFriend{"f120", "Online", false, true}));
    EXPECT_EQ((*result)[2].name, "Alice");
    EXPECT_EQ((*result)[3].name, "bob");
    EXPECT_EQ((*result)[4].name, "f000");

    const auto batches = targets(SUMMARIES_PATH);
    ASSERT_EQ(batches.size(), 3u);
    std::vector<std::size_t> sizes;
    for (const auto& target : batches) {
        EXPECT_EQ(query_value(target, "key"), "KEY");
        const auto ids = query_value(target, "steamids");
        // Ids are separated by commas, so a batch holds one more id than it has commas.
        sizes.push_back(static_cast<std::size_t>(std::count(ids.begin(), ids.end(), ',')) + 1);
        // The value is already decoded, so an ampersand would show here if the id "1&key=other"
        // had got through.
        EXPECT_EQ(ids.find('&'), std::string::npos);
    }
    EXPECT_EQ(sizes, (std::vector<std::size_t>{100, 100, 50}));
    EXPECT_EQ(targets(FRIENDS_PATH).back(), "/ISteamUser/GetFriendList/v1/?key=KEY&steamid=7&relationship=friend");
}

TEST_F(ExtrasTest, AFailedBatchFailsTheWholeList) {
    Json friends = Json::array();
    // 150 friends make two batches, of 100 and 50, so the second call is the one that fails.
    for (int n = 0; n < 150; ++n) friends.push_back({{"steamid", std::to_string(1000 + n)}});
    on(FRIENDS_PATH, json_answer(Json{{"friendslist", {{"friends", friends}}}}.dump()));
    // Atomic because the handler may run on another thread than the test body.
    std::atomic<int> calls = 0;
    on(SUMMARIES_PATH, [&calls](const test::HttpTestRequest&) {
        return ++calls == 1 ? json_answer(R"({"response":{"players":[{"personaname":"a"}]}})") : json_answer(500, "");
    });
    // The friends from the first batch are not returned: a partial list would look like a complete
    // one.
    EXPECT_EQ(steam_friends(http(), "KEY", 7, endpoints).error(), SteamWebError::unexpected("status 500"));

    on(FRIENDS_PATH, json_answer(R"({"friendslist":{}})"));
    EXPECT_EQ(steam_friends(http(), "KEY", 7, endpoints).value(), std::vector<SteamFriend>{});
    // Still two calls, so an empty friend list does not lead to a request for summaries.
    EXPECT_EQ(calls, 2);
    on(FRIENDS_PATH, json_answer(403, ""));
    EXPECT_EQ(steam_friends(http(), "KEY", 7, endpoints).error(), SteamWebError::key_rejected());
}

// --- Wishlist -----------------------------------------------------------------------------------

WishlistItem item(std::uint32_t appid, std::int64_t discount, std::optional<std::int64_t> added = {}) {
    return {appid, fmt::format("App {}", appid), added, std::nullopt, std::nullopt, std::nullopt, discount};
}

// Keeps the order of the items, so comparing the ids also checks the sorting.
std::vector<std::uint32_t> ids_of(const std::vector<WishlistItem>& items) {
    std::vector<std::uint32_t> ids;
    for (const auto& i : items) ids.push_back(i.appid);
    return ids;
}

TEST_F(ExtrasTest, TheWishlistIsNewestFirstWithItsPrices) {
    // Apps 30 and 70 share the date 300 and keep the order of the answer. App 50's date is not a
    // whole number and counts as missing, which puts it with app 20 at the end. The id "60" is
    // text, so that entry is dropped.
    on(WISHLIST_PATH, json_answer(R"({"response":{"items":[
        {"appid":10,"date_added":100},{"appid":20},{"appid":30,"date_added":300},{"appid":40,"date_added":200},
        {"appid":50,"date_added":1.5},{"appid":"60"},{"appid":70,"date_added":300}]}})"));
    // A price in cents may be a number or digits in text ("999" becomes 999), but 19.99 is not
    // whole and is left out. A missing name becomes "Steam app 70", while an empty one is kept, as
    // for app 40. A negative discount passes through unchanged.
    on(ITEMS_PATH, json_answer(R"({"response":{"store_items":[
        {"appid":30,"name":"Thirty","best_purchase_option":{"formatted_final_price":"$9.99","final_price_in_cents":"999",
         "formatted_original_price":"$19.99","discount_pct":50}},
        {"appid":70,"best_purchase_option":{"formatted_final_price":"$19.99","final_price_in_cents":1999}},
        {"appid":40,"name":"","best_purchase_option":{"final_price_in_cents":19.99,"discount_pct":-5}},
        {"appid":10,"name":"Ten"},
        {"appid":30,"name":"Second match is ignored"}]}})"));
    const auto wishlist = steam_wishlist(http(), "K/Y", 7, endpoints);
    ASSERT_TRUE(wishlist) << wishlist.error().text();
    const std::vector<WishlistItem> expected = {
        {30, "Thirty", 300, "$9.99", 999, "$19.99", 50},
        {70, "Steam app 70", 300, "$19.99", 1999, std::nullopt, 0},
        {40, "", 200, std::nullopt, std::nullopt, std::nullopt, -5},
        {10, "Ten", 100, std::nullopt, std::nullopt, std::nullopt, 0},
        {20, "Steam app 20", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0},
        {50, "Steam app 50", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0},
    };
    EXPECT_EQ(*wishlist, expected);
    EXPECT_EQ(targets(WISHLIST_PATH).back(), "/IWishlistService/GetWishlist/v1/?key=K%2FY&steamid=7");
    // The ids are sent in the sorted order, newest first, so sorting comes before the request for
    // prices.
    EXPECT_EQ(query_value(targets(ITEMS_PATH).back(), "input_json"),
              R"({"context":{"country_code":"US","language":"english"},"data_request":{"include_basic_info":true},)"
              R"("ids":[{"appid":30},{"appid":70},{"appid":40},{"appid":10},{"appid":20},{"appid":50}]})");
}

TEST_F(ExtrasTest, AWishlistOf120AsksForPricesIn50s) {
    Json entries = Json::array();
    for (int n = 0; n < 120; ++n) entries.push_back({{"appid", n + 1}, {"date_added", 1000 - n}});
    on(WISHLIST_PATH, json_answer(Json{{"response", {{"items", entries}}}}.dump()));
    // No store item comes back, yet all 120 entries must stay: prices and names add to the
    // wishlist and do not filter it.
    on(ITEMS_PATH, json_answer(R"({"response":{}})"));
    ASSERT_EQ(steam_wishlist(http(), "K", 7, endpoints).value().size(), 120u);
    std::vector<std::size_t> sizes;
    for (const auto& target : targets(ITEMS_PATH)) {
        sizes.push_back(Json::parse(query_value(target, "input_json")).at("ids").size());
    }
    // 120 ids make two full chunks of 50 and a last one of 20.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{50, 50, 20}));
}

TEST_F(ExtrasTest, AnAnswerWithoutAListEmptiesTheWishlistAndAFailedOneKeepsIt) {
    // Steam leaves an empty list out of its answer: every answer without a list of items is an empty
    // wishlist, read without asking for prices, and it empties the stored copy.
    for (const char* answer : {R"({"response":{}})", R"({})", R"({"response":{"items":{}}})", R"({"response":[]})",
                               R"({"response":{"items":[]}})"}) {
        SCOPED_TRACE(answer);
        // The stored copy is filled again in every round, or only the first answer would show that
        // writing an empty list clears it.
        ASSERT_TRUE(write_wishlist(conn, {item(10, 25)}));
        on(WISHLIST_PATH, json_answer(answer));
        const auto wishlist = steam_wishlist(http(), "K", 7, endpoints);
        ASSERT_TRUE(wishlist) << wishlist.error().text();
        EXPECT_TRUE(wishlist->empty());
        ASSERT_TRUE(write_wishlist(conn, *wishlist));
        EXPECT_TRUE(load_wishlist(conn).value().empty());
    }
    EXPECT_TRUE(targets(ITEMS_PATH).empty());

    // A request that fails says nothing about the wishlist: the stored copy stays.
    ASSERT_TRUE(write_wishlist(conn, {item(10, 25)}));
    // A 500 with a well-formed body, a 200 that is not JSON and a 403 all count as failures. An
    // unreadable body is an error here, unlike for achievements, because taking it for an empty
    // list would wipe the stored wishlist.
    for (const auto& answer : {json_answer(500, R"({"response":{}})"), json_answer("<html>"), json_answer(403, "{}")}) {
        on(WISHLIST_PATH, answer);
        EXPECT_FALSE(steam_wishlist(http(), "K", 7, endpoints));
    }
    EXPECT_EQ(ids_of(load_wishlist(conn).value()), (std::vector<std::uint32_t>{10}));
}

TEST_F(ExtrasTest, AFailingSecondChunkLeavesTheStoredWishlist) {
    ASSERT_TRUE(write_wishlist(conn, {item(1, 0), item(2, 10)}));
    Json entries = Json::array();
    // 60 entries need two chunks, of 50 and 10, so the first succeeds before the second fails.
    for (int n = 0; n < 60; ++n) entries.push_back({{"appid", 100 + n}});
    on(WISHLIST_PATH, json_answer(Json{{"response", {{"items", entries}}}}.dump()));
    std::atomic<int> calls = 0;
    on(ITEMS_PATH, [&calls](const test::HttpTestRequest&) {
        return ++calls == 2 ? json_answer(500, "") : json_answer(R"({"response":{}})");
    });
    EXPECT_EQ(steam_wishlist(http(), "K", 7, endpoints).error(), SteamWebError::unexpected("status 500"));
    // The error comes back in place of a half-priced list, so there is nothing to write. App 2
    // loads before app 1 because it has a discount.
    EXPECT_EQ(ids_of(load_wishlist(conn).value()), (std::vector<std::uint32_t>{2, 1}));
}

TEST_F(ExtrasTest, NewlyOnSaleIsADiscountThatWasNotThereBefore) {
    // A first write reports every discounted item.
    EXPECT_EQ(ids_of(write_wishlist(conn, {item(10, 0), item(20, 50), item(5, 1)}).value()),
              (std::vector<std::uint32_t>{20, 5}));
    // App 10 goes from 0 to 25 and app 30 is new with 25, so both are reported. App 20 falls from
    // 50 to 25 but was already on sale, and app 40 has no discount.
    EXPECT_EQ(ids_of(write_wishlist(conn, {item(10, 25), item(20, 25), item(30, 25), item(40, 0)}).value()),
              (std::vector<std::uint32_t>{10, 30}));
    // The same app twice keeps the first and does not break the write.
    EXPECT_EQ(ids_of(write_wishlist(conn, {item(10, 25), item(50, 40), item(50, 0)}).value()),
              (std::vector<std::uint32_t>{50}));
    // The first entry for app 50 had 40 and the second 0, so 40 shows which one was kept.
    EXPECT_EQ(conn.query_value<std::int64_t>("SELECT discount FROM wishlist WHERE appid = 50").value(), 40);
    // Two rows, apps 10 and 50, are left: a write replaces the whole table, so the apps of earlier
    // writes are gone.
    EXPECT_EQ(conn.query_value<std::int64_t>("SELECT count(*) FROM wishlist WHERE updated_at > 0").value(), 2);
}

TEST_F(ExtrasTest, AFailedWriteKeepsThePreviousCopy) {
    ASSERT_TRUE(write_wishlist(conn, {item(10, 0)}));
    // The trigger makes SQLite refuse app 99 alone, which lets a write fail after app 20, listed
    // before it, was accepted.
    ASSERT_TRUE(conn.execute_batch("CREATE TRIGGER refuse BEFORE INSERT ON wishlist WHEN new.appid = 99"
                                   " BEGIN SELECT RAISE(ABORT, 'no room'); END;"));
    const auto failed = write_wishlist(conn, {item(20, 50), item(99, 10)});
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.error().message.find("no room"), std::string::npos);
    // App 20 must be gone and app 10 back, so clearing the table and inserting the rows have to
    // share one transaction that is rolled back.
    EXPECT_EQ(ids_of(load_wishlist(conn).value()), (std::vector<std::uint32_t>{10}));
    // A transaction left open would swallow later writes on this connection and could keep the
    // file locked for others.
    EXPECT_FALSE(conn.in_transaction());
}

TEST_F(ExtrasTest, TheStoredWishlistLoadsSalesFirstThenNewest) {
    ASSERT_TRUE(write_wishlist(conn, {item(1, 0, 100), item(2, 50, std::nullopt), item(3, 75, 10), item(4, 50, 300),
                                      item(5, 50, 200), item(6, 0, std::nullopt)}));
    const auto loaded = load_wishlist(conn).value();
    // The larger discount comes first, so 75 leads. Among the three at 50, the dates 300 and 200
    // come before the missing one, giving 4, 5, 2. The items without a discount follow the same
    // rule: 1, then 6.
    EXPECT_EQ(ids_of(loaded), (std::vector<std::uint32_t>{3, 4, 5, 2, 1, 6}));
    // Compares the whole item, so the date and the missing prices must also survive being stored
    // and loaded.
    EXPECT_EQ(loaded[0], item(3, 75, 10));
}

TEST(WishlistNoteTest, OneSaleIsNamedAndMoreAreCounted) {
    // No sale gives no note at all, not an empty text, so a caller can tell that there is nothing
    // to show.
    EXPECT_EQ(wishlist_sale_note({}), std::nullopt);
    WishlistItem lantern = item(1, 50);
    lantern.name = "Lantern Bay";
    EXPECT_EQ(wishlist_sale_note({lantern}), "Lantern Bay is on sale: 50% off.");
    // From two items on, the note gives just the number, so their names and discounts do not
    // appear.
    EXPECT_EQ(wishlist_sale_note({lantern, item(2, 10), item(3, 20)}),
              "3 games on your wishlist are on sale. Open Menu, then Wishlist.");
}

}  // namespace
}  // namespace velto::steam
