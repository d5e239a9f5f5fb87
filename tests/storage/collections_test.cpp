// Collections of the current profile and the rules JSON of smart collections.
#include "storage/collections.hpp"
#include "storage/library.hpp"
#include "storage/profiles.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace velto::storage {
namespace {

// Checks how collections are named, listed for each profile and stored, and how the rules of a
// smart collection become JSON and are read back. Each database test opens a new library in a
// folder of its own, calls the storage functions on one connection and checks what they return,
// what the list shows or what SQL finds. The RulesJson tests work on text and Rules values alone.
// Both halves share one rule: text that can't be read gives the default Rules, not an error, so a
// broken row still lists as a smart collection.
class CollectionsTest : public ::testing::Test {
protected:
    testing::TempDir dir;
    // Stays below dir: members are built in this order and destroyed in reverse, so the connection
    // closes before dir is destroyed.
    Connection conn = std::move(*open_library_db(dir / "library.db"));

    // Returns the name that was stored, which may differ from the one asked for.
    std::string create(std::string_view name, std::optional<Rules> rules = std::nullopt) {
        return create_collection(conn, name, rules).value().name;
    }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        // Held in a variable because a loop straight over the temporary result's value could
        // outlive the list.
        const auto collections = list_collections(conn).value();
        for (const auto& c : collections) out.push_back(c.name);
        return out;
    }
};

// A blank name becomes "New collection", and a name already taken gets the first free number from
// 2 up. Names clash only when their case matches too, so "shooters" keeps its name beside
// "Shooters".
TEST_F(CollectionsTest, NamesAreTrimmedAndMadeUnique) {
    EXPECT_EQ(create("   "), "New collection");
    EXPECT_EQ(create(""), "New collection 2");
    EXPECT_EQ(create("\tNew collection "), "New collection 3");
    EXPECT_EQ(create("Shooters"), "Shooters");
    EXPECT_EQ(create("shooters"), "shooters");
    EXPECT_EQ(create("Shooters"), "Shooters 2");
    EXPECT_EQ(create("Shooters"), "Shooters 3");
    EXPECT_EQ(create("  Co-op  "), "Co-op");
}

TEST_F(CollectionsTest, RenameDoesNotClashWithItself) {
    const auto shooters = create_collection(conn, "Shooters", std::nullopt).value();
    create("Puzzles");
    EXPECT_EQ(rename_collection(conn, shooters.id, "Shooters").value(), "Shooters");
    // Trimmed to "Puzzles" first, which the other collection holds, hence the 2.
    EXPECT_EQ(rename_collection(conn, shooters.id, " Puzzles ").value(), "Puzzles 2");
    EXPECT_EQ(rename_collection(conn, 999, "Ghost").value(), "Ghost");  // no such row: nothing changes
    EXPECT_EQ(names(), (std::vector<std::string>{"Puzzles", "Puzzles 2"}));
}

// "alpha" and "ALPHA" tie when case is ignored, so the one created first leads; an order by bytes
// would put "ALPHA" first.
TEST_F(CollectionsTest, ListIsByNameIgnoringCaseThenById) {
    for (const char* name : {"gamma", "Beta", "alpha", "ALPHA"}) create(name);
    EXPECT_EQ(names(), (std::vector<std::string>{"alpha", "ALPHA", "Beta", "gamma"}));
}

TEST_F(CollectionsTest, EachProfileSeesOnlyItsOwn) {
    create("Mine");
    const auto sam = add_profile(conn, "Sam").value();
    ASSERT_TRUE(set_current_profile(conn, sam.id).has_value());
    EXPECT_EQ(names(), std::vector<std::string>{});
    EXPECT_EQ(create("Mine"), "Mine");  // another profile's name is no clash
    ASSERT_TRUE(set_current_profile(conn, 1).has_value());
    EXPECT_EQ(names(), std::vector<std::string>{"Mine"});
}

TEST_F(CollectionsTest, PlainAndSmartCollectionsAreStoredApart) {
    create("Plain");
    Rules stars;
    stars.min_stars = 4;
    create("Smart", stars);
    // Rules with nothing set still make a smart collection; only std::nullopt makes a plain one.
    create("Everything", Rules{});

    const auto plain = conn.query_value<std::optional<std::string>>("SELECT rules FROM collections WHERE name = 'Plain'");
    // Two layers are checked here, that the query ran and that it found a row; the innermost
    // optional is the column itself, NULL for a plain collection.
    ASSERT_TRUE(plain.has_value() && plain->has_value());
    EXPECT_EQ(**plain, std::nullopt);
    EXPECT_EQ(conn.query_value<std::string>("SELECT rules FROM collections WHERE name = 'Everything'").value(),
              R"({"status":null,"min_stars":null,"tag":null,"developer":null,"year_from":null,"year_to":null,)"
              R"("controller":null,"deck":null,"never_played":false})");
    const auto listed = list_collections(conn).value();
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].rules, Rules{});
    EXPECT_EQ(listed[1].rules, std::nullopt);
    EXPECT_EQ(listed[2].rules, stars);
}

TEST_F(CollectionsTest, CollectionsOfAGame) {
    ASSERT_TRUE(conn.execute_batch("INSERT INTO platforms (id, name) VALUES (1, 'PC');"
                                   "INSERT INTO games (id, title, sort_title, platform_id) VALUES (1, 'A', 'a', 1),"
                                   " (2, 'B', 'b', 1);")
                    .has_value());
    const auto a = create_collection(conn, "A", std::nullopt).value().id;
    const auto b = create_collection(conn, "B", std::nullopt).value().id;
    ASSERT_TRUE(conn.execute("INSERT INTO collection_games (collection_id, game_id) VALUES (?1, 1), (?2, 1)", a, b));
    auto of_game = collections_of_game(conn, 1).value();
    // Sorted so that the test doesn't depend on the order the ids come in.
    std::ranges::sort(of_game);
    EXPECT_EQ(of_game, (std::vector<std::int64_t>{a, b}));
    EXPECT_TRUE(collections_of_game(conn, 2).value().empty());
}

TEST(RulesJson, WrittenRulesReadBackTheSame) {
    Rules rules;
    rules.status = "gave_up";
    // Neither the negative stars nor the extreme years below are clamped or refused: the JSON
    // keeps any 64-bit integer.
    rules.min_stars = -3;
    // The zero byte is added as a char, since a string built from the literal alone would stop
    // there and lose " end".
    rules.tag = std::string("quote \" backslash \\ tab \t nl \n bell \x07 del \x7f") + '\0' + " end";
    rules.developer = "Ünïcødé 開発";
    rules.year_from = INT64_MIN;
    rules.year_to = INT64_MAX;
    // Empty text has to come back as empty text, not as an absent rule.
    rules.controller = "";
    rules.never_played = true;

    const std::string text = write_collection_rules(rules);
    EXPECT_NE(text.find(R"(\u0007)"), std::string::npos);
    EXPECT_NE(text.find(R"(\u0000)"), std::string::npos);
    EXPECT_NE(text.find("Ünïcødé 開発"), std::string::npos);  // written as UTF-8, unescaped
    // The search starts at "deck", written after the tag and developer, because the tag's own text
    // contains spaces.
    EXPECT_EQ(text.find(' ', text.find("\"deck\"")), std::string::npos);  // compact
    EXPECT_EQ(parse_collection_rules(text), rules);
}

// One bad value drops all the rules: a good min_stars beside a tag of 5 gives Rules{}, not three
// stars. Unknown keys are skipped whatever they hold, and null means absent except for
// never_played.
TEST(RulesJson, StrictReading) {
    Rules three_stars;
    three_stars.min_stars = 3;
    Rules tagged;
    tagged.tag = "RPG";
    tagged.never_played = true;

    struct Case {
        const char* name;
        const char* text;
        Rules expected;
    };
    const Case cases[] = {
        {"one key", R"({"min_stars":3})", three_stars},
        {"white space", " \n{ \"min_stars\" :\t3 }\r\n", three_stars},
        {"unknown keys skipped", R"({"min_stars":3,"extra":{"min_stars":[1,{"a":null}]},"x":1.5,"MIN_STARS":9})",
         three_stars},
        {"nulls are absent", R"({"tag":"RPG","status":null,"year_to":null,"never_played":true})", tagged},
        {"fraction", R"({"min_stars":3.0})", Rules{}},
        {"exponent", R"({"min_stars":3e0})", Rules{}},
        {"too large", R"({"min_stars":9223372036854775808})", Rules{}},
        {"duplicate key", R"({"min_stars":3,"min_stars":3})", Rules{}},
        {"null never_played", R"({"min_stars":3,"never_played":null})", Rules{}},
        {"text as number", R"({"min_stars":"3"})", Rules{}},
        {"number as text", R"({"min_stars":3,"tag":5})", Rules{}},
        {"object as text", R"({"min_stars":3,"tag":{}})", Rules{}},
        {"bool as number", R"({"min_stars":true})", Rules{}},
        {"trailing text", R"({"min_stars":3} x)", Rules{}},
        {"two objects", R"({"min_stars":3}{})", Rules{}},
        {"empty text", "", Rules{}},
        {"open bracket", "{", Rules{}},
        {"array", "[3]", Rules{}},
        {"number", "3", Rules{}},
        {"null", "null", Rules{}},
        {"case of keys", R"({"Min_Stars":3})", Rules{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse_collection_rules(c.text), c.expected);
    }
    // The lowest 64-bit integer still fits, while 9223372036854775808 above is one past the
    // highest.
    EXPECT_EQ(parse_collection_rules(R"({"min_stars":-9223372036854775808})").min_stars, INT64_MIN);
}

TEST_F(CollectionsTest, UnreadableStoredRulesStillMakeASmartCollection) {
    // Written with plain SQL, as create_collection takes Rules and not raw text.
    ASSERT_TRUE(conn.execute("INSERT INTO collections (profile_id, name, rules) VALUES (1, 'Broken', '{')"));
    const auto listed = list_collections(conn).value();
    ASSERT_EQ(listed.size(), 1u);
    // Not std::nullopt, which would turn it into a plain collection.
    EXPECT_EQ(listed[0].rules, Rules{});
}

}  // namespace
}  // namespace velto::storage
