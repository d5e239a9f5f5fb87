// The game-info fetch on a real library file against a loopback store: the queue, chunks and
// retries, the write rules, screenshots and the transaction of each chunk.
#include "steam/info_fetch.hpp"
#include "storage/library.hpp"
#include "steam_web_fixture.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

namespace velto::steam {
namespace {

using namespace std::chrono_literals;
using test::json_answer;
using test::query_value;

// The paths serve twice: on() registers the answer for a path, and targets() lists the requests
// that reached it.
constexpr const char* ITEMS_PATH = "/IStoreBrowseService/GetItems/v1/";
constexpr const char* TAGS_PATH = "/IStoreService/GetTagList/v1/";
constexpr const char* CATEGORIES_PATH = "/IStoreBrowseService/GetStoreCategories/v1/";

// The app ids of one GetItems request.
std::vector<std::uint32_t> requested_ids(const std::string& target) {
    std::vector<std::uint32_t> ids;
    // The request travels as JSON inside one query parameter. at() throws when a field is missing,
    // so a request of the wrong shape does not pass as an empty list of ids.
    const Json request = Json::parse(query_value(target, "input_json"));
    for (const auto& entry : request.at("ids")) {
        ids.push_back(entry.at("appid").get<std::uint32_t>());
    }
    return ids;
}

// A store item for `app_id` with a developer, a tag, a player mode, reviews and a type.
Json store_item(std::uint32_t app_id) {
    // Tag 1 and player category 2 are the ids that the fixture's name lists know, so a game filled
    // from this item ends up with "Indie" and "Co-op". The extra braces around the developer make
    // a list with one object in it.
    return {{"appid", app_id},
            {"success", 1},
            {"type", 0},
            {"basic_info", {{"developers", {{{"name", fmt::format("Dev {}", app_id)}}}}}},
            {"tagids", {1}},
            {"categories", {{"supported_player_categoryids", {2}}}},
            {"reviews", {{"summary_filtered", {{"review_score_label", "Positive"}}}}}};
}

// Each test fills a real library file, sets what the loopback store answers, runs the fetch and
// then checks three things: the columns written, the requests that arrived and the waits that were
// asked for. A test that sets no answers gets complete ones for every app it queues.
class InfoFetchTest : public test::SteamWebTest {
protected:
    InfoFetchTest() {
        // The source ids are fixed because add_game refers to them by number: 1, its default, is
        // Steam, and 2 stands for a source the fetch must pass over.
        sql("INSERT INTO platforms (id, name) VALUES (1, 'PC'); INSERT INTO sources (id, name) VALUES (1, 'Steam'), (2, 'Epic');");
        // One name has blanks around it and the other consists of blanks only, so the trimming of
        // names is covered by every test that reads tags.
        on(TAGS_PATH, json_answer(R"({"response":{"tags":[{"tagid":1,"name":" Indie "},{"tagid":5,"name":"  "}]}})"));
        on(CATEGORIES_PATH, json_answer(R"({"response":{"categories":[{"categoryid":2,"display_name":"Co-op"}]}})"));
        // Answers exactly the ids that were asked for, so it works for a chunk of any size.
        on(ITEMS_PATH, [](const test::HttpTestRequest& request) {
            Json items = Json::array();
            for (const auto id : requested_ids(request.target)) items.push_back(store_item(id));
            return json_answer(Json{{"response", {{"store_items", items}}}}.dump());
        });
    }

    // ASSERT_TRUE leaves only this helper, not the test that called it; the failure is recorded
    // but the test goes on.
    void sql(const std::string& text) { ASSERT_TRUE(conn.execute_batch(text).has_value()) << text; }

    std::int64_t add_game(const std::string& title, const std::string& key, std::int64_t source = 1) {
        conn.execute("INSERT INTO games (title, sort_title, platform_id) VALUES (?, ?, 1)", title, title).value();
        // Has to be read before the next insert, which replaces the last row id with that of the
        // launch target.
        const auto id = conn.last_insert_rowid();
        conn.execute("INSERT INTO launch_targets (game_id, source_id, source_key) VALUES (?, ?, ?)", id, source, key)
            .value();
        return id;
    }
    // Games "Game 000" … with app ids 1000 + n.
    void add_games(int count) {
        // The number is padded to three digits so that titles sort as text in the order of their
        // app ids; the checks on ranges such as 'Game 050' to 'Game 099' rely on it.
        for (int n = 0; n < count; ++n) add_game(fmt::format("Game {:03}", n), std::to_string(1000 + n));
    }

    std::int64_t count(const std::string& where) {
        return conn.query_value<std::int64_t>("SELECT count(*) FROM games WHERE " + where).value().value();
    }
    template <class T>
    std::optional<T> column(std::int64_t game, const std::string& name) {
        // The first value() fails on an SQL error, the second when there is no such game. What is
        // left is empty only for a NULL in the column.
        return conn.query_value<std::optional<T>>("SELECT " + name + " FROM games WHERE id = ?", game).value().value();
    }

    std::expected<void, std::string> run() { return run_info_fetch(http(), library, progress, sleeper.sleeper(), endpoints); }

    testing::TempDir dir;
    // The order of these members matters: the path is built from the directory and the connection
    // from the path, and on destruction the connection closes before the directory object goes.
    std::filesystem::path library = dir / "library.db";
    storage::Connection conn = std::move(*storage::open_library_db(library));
    ArtProgress progress;
    test::RecordingSleeper sleeper;
};

TEST_F(InfoFetchTest, AnEmptyQueueAsksNothing) {
    add_game("Epic game", "abc", 2);
    // A stale total shows that the run sets it again even when there is nothing to do.
    progress.info_total = 99;
    ASSERT_TRUE(run());
    EXPECT_EQ(progress.info_total, 0u);
    // With an empty queue the tag and category lists are not requested either.
    EXPECT_TRUE(server_.requests().empty());
}

TEST_F(InfoFetchTest, OnlyAppIdKeysAreQueued) {
    const auto plus = add_game("a", "+570");
    // These are refused: trailing letters, a minus sign, an empty key, one more than the largest
    // 32-bit number, and a plus without digits. A leading plus before digits is accepted, as the
    // entry above shows.
    for (const char* key : {"570a", "-570", "", "4294967296", "+"}) add_game(std::string("b") + key, key);
    const auto top = add_game("c", "4294967295");
    EXPECT_EQ(games_missing_info(conn).value(),
              (std::vector<InfoQueueEntry>{{plus, 570}, {top, 4294967295u}}));
}

TEST_F(InfoFetchTest, ChunksOfFiftyAreCountedEvenWhenOneIsGivenUp) {
    add_games(120);
    std::atomic<int> calls = 0;
    on(ITEMS_PATH, [&calls](const test::HttpTestRequest& request) {
        // Only the second request fails. The server error is not retried, so the three chunks make
        // exactly three requests.
        if (++calls == 2) return json_answer(500, "{}");
        Json items = Json::array();
        for (const auto id : requested_ids(request.target)) items.push_back(store_item(id));
        return json_answer(Json{{"response", {{"store_items", items}}}}.dump());
    });
    ASSERT_TRUE(run());
    const auto sent = targets(ITEMS_PATH);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(requested_ids(sent[0]).size(), 50u);
    EXPECT_EQ(requested_ids(sent[1]).size(), 50u);
    EXPECT_EQ(requested_ids(sent[2]), (std::vector<std::uint32_t>{1100, 1101, 1102, 1103, 1104, 1105, 1106, 1107, 1108, 1109,
                                                                  1110, 1111, 1112, 1113, 1114, 1115, 1116, 1117, 1118, 1119}));
    EXPECT_EQ(Json::parse(query_value(sent[0], "input_json")).at("data_request"),
              Json::parse(R"({"include_basic_info":true,"include_full_description":true,"include_platforms":true,
                              "include_ratings":true,"include_release":true,"include_reviews":true,
                              "include_screenshots":true,"include_tag_count":20})"));
    EXPECT_EQ(progress.info_total, 120u);
    // Done counts the games dealt with and not those filled, so progress reaches the total
    // although 50 games got nothing.
    EXPECT_EQ(progress.info_done, 120u);
    EXPECT_EQ(count("info_fetched_at IS NOT NULL"), 70);
    // The games of the chunk that was given up keep an empty fetch time, which leaves them queued
    // for a later run.
    EXPECT_EQ(count("info_fetched_at IS NULL AND sort_title BETWEEN 'Game 050' AND 'Game 099'"), 50);
    // Each chunk is followed by a pause of 250 ms, including the failed one and the last.
    EXPECT_EQ(*sleeper.waits, (std::vector<std::chrono::milliseconds>{250ms, 250ms, 250ms}));
}

TEST_F(InfoFetchTest, FailedRequestsWaitAsTheirKindSays) {
    // A Retry-After of 300 s is cut to 120 s. A 429 without seconds waits 10 s after each of three
    // tries, and a store that cannot be reached 2, 4 and 8 s. A refused key and an unreadable
    // answer are not tried again. The final 250 ms is the pause after the chunk.
    const struct {
        const char* name;
        std::vector<test::HttpTestResponse> answers;  // the last one repeats
        bool unreachable;
        std::vector<std::chrono::milliseconds> waits;
        std::size_t requests;
    } cases[] = {
        {"rate limited for 300 s, then fine",
         {{.status = 429, .headers = {{"Retry-After", "300"}}, .body = ""}, json_answer(R"({"response":{}})")},
         false, {120s, 250ms}, 2},
        {"rate limited without seconds", {json_answer(429, "")}, false, {10s, 10s, 10s, 250ms}, 3},
        {"key rejected", {json_answer(403, "")}, false, {250ms}, 1},
        {"unexpected", {json_answer("not json")}, false, {250ms}, 1},
        {"unreachable", {}, true, {2s, 4s, 8s, 250ms}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs exactly one chunk of three games, and the same app ids are added again.
        sql("DELETE FROM launch_targets; DELETE FROM games;");
        add_games(3);
        sleeper.waits->clear();
        // The server's list of requests keeps growing through the cases, so only the difference
        // belongs to this one.
        const auto before = targets(ITEMS_PATH).size();
        // The handler stays registered after this round of the loop ends, so it shares ownership
        // of the answers and the counter instead of referring to locals.
        auto answers = std::make_shared<std::vector<test::HttpTestResponse>>(c.answers);
        auto next = std::make_shared<std::atomic<std::size_t>>(0);
        on(ITEMS_PATH, [answers, next](const test::HttpTestRequest&) {
            const auto n = next->fetch_add(1);
            return (*answers)[std::min(n, answers->size() - 1)];
        });
        SteamEndpoints where = endpoints;
        // No server listens on this port, so these requests do not arrive at the handler, whose
        // list of answers is empty in this case.
        if (c.unreachable) where.web_api = "http://127.0.0.1:" + std::to_string(testing::unused_loopback_port());
        // Giving up on a chunk is not an error of the run: it succeeds in all five cases.
        ASSERT_TRUE(run_info_fetch(http(), library, progress, sleeper.sleeper(), where));
        EXPECT_EQ(*sleeper.waits, c.waits);
        EXPECT_EQ(targets(ITEMS_PATH).size() - before, c.requests);
    }
}

TEST_F(InfoFetchTest, StoreInformationFillsOnlyWhatIsEmpty) {
    // The four games stand for four outcomes: an item with full details, an item with nothing but
    // success, an app the answer leaves out, and one the store reports with a success value other
    // than 1.
    const auto typed = add_game("Typed", "440");
    const auto plain = add_game("Plain", "570");
    const auto missing = add_game("Missing", "620");
    const auto refused = add_game("Refused", "730");
    sql(fmt::format("UPDATE games SET developer = 'Mine', review_label = 'Old', kind = 'mod' WHERE id IN ({}, {})", typed,
                    plain));
    on(ITEMS_PATH, json_answer(R"({"response":{"store_items":[
        {"appid":440,"success":1,"type":4,"basic_info":{"developers":[{"name":"Studio"}],"publishers":[{"name":"Pub"}]},
         "reviews":{"summary_filtered":{"review_score_label":"Mixed","percent_positive":55,"review_count":10}},
         "release":{"steam_release_date":946686600},"platforms":{"windows":true,"steamos_linux":true}},
        {"appid":570,"success":1},
        {"appid":730,"success":2,"basic_info":{"developers":[{"name":"Nope"}]}}]}})"));
    testing::EnvGuard zone("TZ", "America/New_York");
    // The release time 946686600 is half past midnight UTC on 1 January 2000, which is still 1999
    // in New York. A year worked out in local time would therefore come out wrong.
    tzset();
    ASSERT_TRUE(run());
    tzset();

    // The developer already in the library stays and the empty publisher is filled. Review and
    // kind follow the store instead: "Old" becomes "Mixed", and "mod" becomes "dlc" for type 4.
    EXPECT_EQ(column<std::string>(typed, "developer"), "Mine");
    EXPECT_EQ(column<std::string>(typed, "publisher"), "Pub");
    EXPECT_EQ(column<std::string>(typed, "review_label"), "Mixed");
    EXPECT_EQ(column<std::int64_t>(typed, "review_percent"), 55);
    EXPECT_EQ(column<std::string>(typed, "kind"), "dlc");
    EXPECT_EQ(column<std::int64_t>(typed, "release_date"), 946686600);
    EXPECT_EQ(column<std::int64_t>(typed, "release_year"), 2000);
    EXPECT_EQ(column<std::string>(typed, "runs_on"), "windows linux");
    // The store has no review summary and no type for this one: the review goes, the kind stays.
    EXPECT_EQ(column<std::string>(plain, "review_label"), std::nullopt);
    EXPECT_EQ(column<std::string>(plain, "kind"), "mod");
    EXPECT_EQ(column<std::string>(plain, "developer"), "Mine");
    // Both get a fetch time with no details, so an app the store has nothing on is not asked for
    // again in every run. The developer "Nope" of the refused item must not be taken over.
    for (const auto game : {missing, refused}) {
        EXPECT_EQ(column<std::string>(game, "developer"), std::nullopt);
        EXPECT_TRUE(column<std::int64_t>(game, "info_fetched_at"));
    }
    EXPECT_EQ(count("info_fetched_at IS NULL"), 0);
    EXPECT_EQ(progress.info_done, 4u);
}

TEST_F(InfoFetchTest, AnAnswerWithoutItemsMarksTheChunkFetched) {
    add_games(3);
    // A valid answer without a list of items means that the store knows none of the apps. That
    // settles the chunk, unlike an answer that is not JSON, which leaves its games queued.
    on(ITEMS_PATH, json_answer(R"({"response":{}})"));
    ASSERT_TRUE(run());
    EXPECT_EQ(count("info_fetched_at IS NOT NULL AND developer IS NULL"), 3);
}

TEST_F(InfoFetchTest, TagsAndPlayerModesComeFromTheNameLists) {
    const auto game = add_game("Game", "440");
    ASSERT_TRUE(run());
    EXPECT_EQ(column<std::string>(game, "tags"), "Indie");
    EXPECT_EQ(column<std::string>(game, "players"), "Co-op");
    const auto tag_requests = targets(TAGS_PATH);
    ASSERT_EQ(tag_requests.size(), 1u);
    EXPECT_EQ(tag_requests[0], "/IStoreService/GetTagList/v1/?language=english");
    // Decoded, the parameter reads {"language":"english"}; this service takes its language inside
    // the JSON, the tag list as a plain parameter.
    EXPECT_EQ(targets(CATEGORIES_PATH).at(0),
              "/IStoreBrowseService/GetStoreCategories/v1/?input_json=%7B%22language%22%3A%22english%22%7D");
}

TEST_F(InfoFetchTest, AFailedNameListLeavesTheGamesQueuedForTheNextRun) {
    const auto game = add_game("Game", "440");
    on(TAGS_PATH, json_answer(500, ""));
    ASSERT_TRUE(run());
    EXPECT_EQ(column<std::string>(game, "developer"), "Dev 440");
    EXPECT_EQ(column<std::string>(game, "tags"), std::nullopt);
    // The details are saved at once, but the fetch time is held back as long as a name list is
    // missing. Otherwise the game would leave the queue and its tags would stay empty.
    EXPECT_EQ(column<std::int64_t>(game, "info_fetched_at"), std::nullopt);

    on(TAGS_PATH, json_answer(R"({"response":{"tags":[{"tagid":1,"name":"Indie"}]}})"));
    ASSERT_TRUE(run());
    EXPECT_EQ(column<std::string>(game, "tags"), "Indie");
    EXPECT_TRUE(column<std::int64_t>(game, "info_fetched_at"));
}

// Five addresses where six rows were: the changed one takes the new address and keeps its saved
// file, and the sixth row and its file stay, as they do for an item that lists none at all.
TEST_F(InfoFetchTest, AFetchWithFewerScreenshotsKeepsTheRowsPastTheList) {
    const auto game = add_game("Game", "440");
    std::filesystem::create_directories(dir / "screenshots");
    for (int n = 0; n < 6; ++n) {
        const std::string path = fmt::format("screenshots/440_{}.jpg", n);
        std::ofstream(dir / path) << "jpeg";
        // The stored path is relative to the folder of the library file, where the pictures were
        // written just above.
        conn.execute("INSERT INTO screenshots (game_id, ordinal, url, path) VALUES (?, ?, ?, ?)", game, n,
                     endpoints.pictures + fmt::format("/store_item_assets/ss_{}.jpg", n), path)
            .value();
    }
    // Reads the rows afresh at each call, as they are compared after both runs. coalesce keeps a
    // row without a saved file visible, since a NULL would blank out the whole line.
    const auto rows = [&] {
        auto stmt = conn.prepare("SELECT ordinal || ' ' || url || ' ' || coalesce(path, '-') FROM screenshots ORDER BY ordinal");
        return storage::collect_rows<std::string>(*stmt, [](const storage::Statement& r) { return r.get<std::string>(0); })
            .value();
    };
    const std::string base = endpoints.pictures + "/store_item_assets/";
    const std::vector<std::string> expected{
        "0 " + base + "ss_0.jpg screenshots/440_0.jpg",
        "1 " + base + "new_1.jpg screenshots/440_1.jpg",
        "2 " + base + "ss_2.jpg screenshots/440_2.jpg",
        "3 " + base + "ss_3.jpg screenshots/440_3.jpg",
        "4 " + base + "ss_4.jpg screenshots/440_4.jpg",
        "5 " + base + "ss_5.jpg screenshots/440_5.jpg",
    };

    // Position 1 gets a new address, and position 5 has no counterpart in the list. "ss_3.jpg?t=1"
    // must count as the address already stored, so row 3 stays without the query part.
    on(ITEMS_PATH, json_answer(R"({"response":{"store_items":[{"appid":440,"success":1,"screenshots":
        {"all_ages_screenshots":[{"filename":"ss_0.jpg"},{"filename":"new_1.jpg"},{"filename":"ss_2.jpg"},
                                 {"filename":"ss_3.jpg?t=1"},{"filename":"ss_4.jpg"}]}}]}})"));
    ASSERT_TRUE(run());
    EXPECT_EQ(rows(), expected);
    for (int n = 0; n < 6; ++n) EXPECT_TRUE(std::filesystem::exists(dir / fmt::format("screenshots/440_{}.jpg", n))) << n;

    // Puts the game back into the queue; with its fetch time set, the second run would ask nothing
    // and the check would pass without testing anything.
    sql("UPDATE games SET info_fetched_at = NULL");
    on(ITEMS_PATH, json_answer(R"({"response":{"store_items":[{"appid":440,"success":1}]}})"));
    ASSERT_TRUE(run());
    EXPECT_EQ(rows(), expected);
    EXPECT_TRUE(std::filesystem::exists(dir / "screenshots/440_5.jpg"));
}

TEST_F(InfoFetchTest, AWriteFailureRollsBackOnlyItsChunk) {
    // Two full chunks, "Game 000" to "Game 049" and "Game 050" to "Game 099", so the trigger
    // strikes in the middle of the second.
    add_games(100);
    // The 30th game of the second chunk is "Game 079".
    sql("CREATE TRIGGER refuse BEFORE UPDATE ON games WHEN new.title = 'Game 079'"
        " BEGIN SELECT RAISE(ABORT, 'the disk is full'); END;");
    const auto result = run();
    // A failed write ends the run with an error, whereas a chunk the store did not answer is
    // merely skipped.
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().find("the disk is full"), std::string::npos) << result.error();
    EXPECT_EQ(count("info_fetched_at IS NOT NULL AND sort_title < 'Game 050'"), 50);
    // Counts a game with either mark of a write, so it would also find the games of the second
    // chunk that were updated before "Game 079" and should have been rolled back.
    EXPECT_EQ(count("info_fetched_at IS NOT NULL OR developer IS NOT NULL"), 50);
    // The failed chunk is not added to the progress.
    EXPECT_EQ(progress.info_done, 50u);
}

TEST_F(InfoFetchTest, AStopTakesEffectAfterTheCurrentChunk) {
    // The 60 games make a second chunk of 10, which must not be requested after the stop.
    add_games(60);
    on(ITEMS_PATH, json_answer(429, ""));
    // The person stops the download while the first chunk waits before its third try.
    Sleeper sleep = [this](std::chrono::milliseconds d) {
        sleeper.waits->push_back(d);
        // The stop is set during the second wait. The chunk still makes its third try and the
        // waits after it, so the requests number three and the 50 games count as done.
        if (sleeper.waits->size() == 2) progress.stop = true;
    };
    ASSERT_TRUE(run_info_fetch(http(), library, progress, sleep, endpoints));
    EXPECT_EQ(targets(ITEMS_PATH).size(), 3u);
    EXPECT_EQ(progress.info_done, 50u);
    EXPECT_EQ(*sleeper.waits, (std::vector<std::chrono::milliseconds>{10s, 10s, 10s, 250ms}));
}

TEST(UtcYearTest, TheYearIsTheUtcCalendarYear) {
    // The values sit on the edges: the last second of 1999, the second before 1970, which must
    // round down to 1969, the leap day of 2000, and the first second of 2100, which no longer fits
    // a signed 32-bit number.
    const struct {
        std::int64_t seconds;
        std::int64_t year;
    } cases[] = {{0, 1970}, {946686600, 2000}, {946684799, 1999}, {-1, 1969}, {951782400, 2000}, {4102444800, 2100}};
    for (const auto& c : cases) EXPECT_EQ(utc_year(c.seconds), c.year) << c.seconds;
}

}  // namespace
}  // namespace velto::steam
