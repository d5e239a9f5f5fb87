// Store item requests and readers, the bracket-markup reader and one store item read into GameInfo.
#include "steam/info.hpp"
#include "steam/store_items.hpp"
#include "steam_web_fixture.hpp"

#include <gtest/gtest.h>

namespace velto::steam {
namespace {

using test::json_answer;
using test::query_value;

// The exact text matters because it is sent as the input_json query parameter. The keys come out
// in alphabetical order (context, data_request, ids) with no white space, and an empty id list
// still writes "ids":[] instead of leaving the key out.
TEST(StoreItemRequestTest, TheRequestTextIsCompactWithSortedKeys) {
    const std::vector<std::uint32_t> ids = {440, 570};
    EXPECT_EQ(store_items_request_text(ids, {{"include_assets", true}}),
              R"({"context":{"country_code":"US","language":"english"},"data_request":{"include_assets":true},)"
              R"("ids":[{"appid":440},{"appid":570}]})");
    EXPECT_EQ(store_items_request_text({}, {{"include_basic_info", true}}),
              R"({"context":{"country_code":"US","language":"english"},"data_request":{"include_basic_info":true},)"
              R"("ids":[]})");
}

class StoreItemsWebTest : public test::SteamWebTest {};

// Of the six items two entries remain. 440 appears twice and the later one wins, 570 is dropped
// for its success of 2, and 620 has no assets and is kept with a null value. 4294967296 is one
// more than a 32-bit id can hold, and "730" is a string, so neither counts as an id.
TEST_F(StoreItemsWebTest, AssetsAreKeyedByAppIdAndOnlyForSuccessfulItems) {
    on("/IStoreBrowseService/GetItems/v1/", json_answer(R"({"response":{"store_items":[
        {"appid":440,"success":1,"assets":{"header":"h1.jpg"}},
        {"appid":570,"success":2,"assets":{"header":"x.jpg"}},
        {"appid":620,"success":1},
        {"appid":4294967296,"success":1,"assets":{}},
        {"appid":"730","success":1,"assets":{}},
        {"appid":440,"success":1,"assets":{"header":"h2.jpg"}}]}})"));
    // 440 is listed twice on purpose. The sent text is compared with one built from this same
    // list, so repeated ids go out as given.
    const std::vector<std::uint32_t> ids = {440, 570, 620, 440};
    const auto assets = steam_store_items(http(), ids, endpoints);
    ASSERT_TRUE(assets) << assets.error().text();
    EXPECT_EQ(*assets, (StoreItems{{440, {{"header", "h2.jpg"}}}, {620, Json()}}));
    EXPECT_EQ(query_value(targets("/IStoreBrowseService/GetItems/v1/").back(), "input_json"),
              store_items_request_text(ids, {{"include_assets", true}}));

    // Valid JSON of the wrong shape is an empty result, not an error. The comparison below fails
    // if an error comes back, since an error never equals a value.
    for (const char* answer : {R"({"response":{}})", R"({})", R"([1])", R"({"response":{"store_items":{}}})"}) {
        SCOPED_TRACE(answer);
        on("/IStoreBrowseService/GetItems/v1/", json_answer(answer));
        EXPECT_EQ(steam_store_items(http(), ids, endpoints), StoreItems{});
    }
}

// Unlike the asset request, this index ignores success and keeps the whole item. The second 570
// replaces the first without merging, which is why the expected object has no "success" key. The
// string id is skipped, and a null document gives an empty index.
TEST(StoreItemIndexTest, WholeItemsAreKeptWhateverTheirSuccess) {
    const Json list = Json::parse(R"([{"appid":570,"success":2,"n":1},{"appid":"440"},{"appid":570,"n":2}])");
    const StoreItems items = index_store_items_by_appid(list);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items.at(570), Json::parse(R"({"appid":570,"n":2})"));
    EXPECT_TRUE(index_store_items_by_appid(Json()).empty());
}

// Tags vanish, list items become bullets, and several line breaks in a row shrink to one blank
// line. The content of img and video goes too, up to the closing tag of the same name or to the
// end of the text, so a stray [/img] does not end a video. A "[" that is never closed stays as
// text. In "[[b]x]" the part "[[b]" is taken as one tag, which leaves "x]". Entities such as
// "&amp;" are not decoded.
TEST(BbcodeTest, MarkupBecomesPlainText) {
    const struct {
        const char* markup;
        const char* text;
    } cases[] = {
        {"[h1]About[/h1]Fun game.[list][*]Fast[*]Loud[/list]", "About\nFun game.\n\n\u2022 Fast\n\u2022 Loud"},
        {"[*]\nItem", "\u2022 Item"},
        {"[list]\n[*]One\n[*]Two\n[/list]", "\u2022 One\n\n\u2022 Two"},
        {"[p]First[/p][p]Second[/p]", "First\n\nSecond"},
        {"Line one\r\nLine two\r\n\r\n\r\nLine three", "Line one\nLine two\n\nLine three"},
        {"A[img]x.png[/img]B", "AB"},
        {"A[img]x.png", "A"},
        {"A[video]v.webm[/img]B[/video]C", "AC"},
        {"A [b]bold[/b] and [url=x]link[/url]", "A bold and link"},
        {"price [5 left", "price [5 left"},
        {"[P]x[BR]y", "xy"},
        {"  spaced\t\u00a0 out  ", "spaced out"},
        {"&amp; [] [[b]x]", "&amp; x]"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.markup);
        EXPECT_EQ(bbcode_to_text(c.markup), c.text);
    }
}

// Names that the maps know: tags 1 to 12 but 2, categories 1 (single) and 2 (multi).
NameMap tag_names() {
    NameMap names;
    for (std::uint64_t id = 1; id <= 12; ++id) {
        // The gap at 2 shows that an unknown tag does not use up one of the places in the limited
        // tag list. Eleven known names are more than that limit, so the cut is tested as well.
        if (id != 2) names[id] = "Tag " + std::to_string(id);
    }
    return names;
}
const NameMap CATEGORY_NAMES = {{1, "Single-player"}, {2, "Multi-player"}};

// Gives the maps and the picture base the same value for each case, so the results differ only by
// the item.
GameInfo parse(const char* item) {
    return parse_store_item_info(Json::parse(item), tag_names(), CATEGORY_NAMES, "https://pictures.test");
}

TEST(StoreItemInfoTest, AFullItemFillsEveryField) {
    const GameInfo info = parse(R"({
        "appid": 440, "type": 0,
        "basic_info": {"short_description": "  Short.  ", "developers": [{"name": "A"}, {"x": 1}, {"name": "B"}],
                       "publishers": [{"name": "P"}], "franchises": []},
        "full_description_bbcode": "[h1]Hi[/h1]There",
        "release": {"steam_release_date": 946686600},
        "tagids": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12],
        "categories": {"supported_player_categoryids": [2, 99, 1, 2], "controller_categoryids": [28, 18]},
        "platforms": {"windows": true, "mac": false, "steamos_linux": true, "steam_deck_compat_category": 3},
        "reviews": {"summary_filtered": {"review_score_label": " Very Positive ", "percent_positive": 0,
                                         "review_count": 1234}},
        "screenshots": {"all_ages_screenshots": [{"filename": "abc/ss_1.jpg?t=5"}, {"filename": 7}, {"filename": ""},
                                                 {"filename": "ss_2.jpg"}]}
    })");
    GameInfo expected;
    expected.summary = "Short.";
    expected.description = "Hi\nThere";
    // The entry without a name is skipped, and the other names are joined with a comma and a
    // space.
    expected.developer = "A, B";
    expected.publisher = "P";
    expected.release_date = 946686600;
    // At most eight tags are kept, counted after unknown ids are dropped: 2 has no name, so the
    // list runs on to 9 and leaves out 10, 11 and 12.
    expected.tags = {"Tag 1", "Tag 3", "Tag 4", "Tag 5", "Tag 6", "Tag 7", "Tag 8", "Tag 9"};
    // The ids [2, 99, 1, 2] keep their order and their repeats; only 99, which has no name, is
    // left out.
    expected.players = {"Multi-player", "Single-player", "Multi-player"};
    // Category 28 means full support and wins over 18, which alone gives "partial" in the lenient
    // cases below.
    expected.controller = "full";
    expected.runs_on = {"windows", "linux"};
    expected.deck = "verified";
    expected.review_label = "Very Positive";
    // A percentage of 0 is a real value and must stay distinct from an unset one, whereas a
    // review_count of 0 is read as unset.
    expected.review_percent = 0;
    expected.review_count = 1234;
    expected.kind = "game";
    // The "?t=5" query is cut off and the numeric filename is skipped. The empty filename is still
    // a string, so it yields the bare folder address.
    expected.screenshots = {"https://pictures.test/store_item_assets/abc/ss_1.jpg",
                            "https://pictures.test/store_item_assets/",
                            "https://pictures.test/store_item_assets/ss_2.jpg"};
    EXPECT_EQ(info, expected);
}

// A value of the wrong type or out of range leaves its field unset and does not fail the item.
// Type 14 has a name and 15 has none, 3.0 does not pass as an integer, and a 1 is not taken for
// true. Values of the right type are kept even when odd: a percentage of -3 stays, and publisher
// names are joined untrimmed, so " X " and "" give " X , ".
TEST(StoreItemInfoTest, FieldsReadLeniently) {
    const struct {
        const char* name;
        const char* item;
        // A plain function pointer is enough because the lambdas capture nothing, and it allows
        // the null that stands for an untouched GameInfo.
        void (*expect)(GameInfo&);  // the fields that are set; null for none
    } cases[] = {
        {"not an object", "[1]", nullptr},
        {"type 3.0", R"({"type": 3.0})", nullptr},
        {"type -1", R"({"type": -1})", nullptr},
        {"type 15", R"({"type": 15})", nullptr},
        {"type 14", R"({"type": 14})", [](GameInfo& g) { g.kind = "advertising"; }},
        {"deck 0", R"({"platforms": {"steam_deck_compat_category": 0}})", nullptr},
        {"deck 2", R"({"platforms": {"steam_deck_compat_category": 2}})", [](GameInfo& g) { g.deck = "playable"; }},
        {"controller 18", R"({"categories": {"controller_categoryids": [18]}})",
         [](GameInfo& g) { g.controller = "partial"; }},
        {"platform 1 is not true", R"({"platforms": {"windows": 1, "mac": true}})",
         [](GameInfo& g) { g.runs_on = {"mac"}; }},
        {"review count 0", R"({"reviews": {"summary_filtered": {"review_count": 0, "percent_positive": -3}}})",
         [](GameInfo& g) { g.review_percent = -3; }},
        {"release date 0", R"({"release": {"steam_release_date": 0}})", nullptr},
        {"blank summary", R"({"basic_info": {"short_description": "   "}})", nullptr},
        {"empty developers", R"({"basic_info": {"developers": []}})", nullptr},
        {"empty description", R"({"full_description_bbcode": "[img]only[/img]"})", nullptr},
        {"names not trimmed", R"({"basic_info": {"publishers": [{"name": " X "}, {"name": ""}]}})",
         [](GameInfo& g) { g.publisher = " X , "; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from a default GameInfo and compares the whole object, so a field that is set by
        // mistake fails the case too.
        GameInfo expected;
        if (c.expect != nullptr) c.expect(expected);
        EXPECT_EQ(parse(c.item), expected);
    }
}

}  // namespace
}  // namespace velto::steam
