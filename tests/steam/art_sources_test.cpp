// Art sources: picture-server candidates, Steam's picture cache, SteamGridDB, and the kinds wanted.
#include "steam/art_sources.hpp"

#include "art_fixture.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>

namespace velto::steam {
namespace {

using test::HttpTestResponse;
using test::json_answer;

// Joins the web fixture, which supplies the endpoints and the loopback server, with a temporary
// directory that plays the part of Steam's picture cache.
class ArtSourcesTest : public test::SteamWebTest {
protected:
    std::string pictures(const std::string& rest) { return endpoints.pictures + "/store_item_assets/" + rest; }
    // Parent folders are made first because an output stream does not create them. The size lets a
    // test make one file larger than another of the same kind.
    void touch(const std::filesystem::path& relative, std::size_t size = 1) {
        std::filesystem::create_directories((dir / relative.string()).parent_path());
        std::ofstream(dir / relative.string()) << std::string(size, 'x');
    }
    testing::TempDir dir;
};

TEST_F(ArtSourcesTest, CandidateAddressesFollowTheAssetsThenThePlainNames) {
    // The template's ${FILENAME} is replaced by the asset name, so this record's cover becomes
    // steam/apps/440/abc/library_600x900.jpg.
    const Json shaped = {{"asset_url_format", "steam/apps/440/abc/${FILENAME}"}, {"library_capsule", "library_600x900.jpg"}};
    struct Case {
        const char* name;
        ArtKind kind;
        Json assets;  // null: no record
        std::vector<std::string> expected;
    };
    // Whole lists are compared, so order counts. With the template and asset, the asset's own file
    // comes first, then the plain names pass through the same template; library_600x900.jpg would
    // come out a second time and is dropped. A template or asset that is not text counts as
    // absent, which leaves the plain names under steam/apps/440/.
    const std::vector<Case> cases = {
        {"no record", ArtKind::Cover, nullptr,
         {pictures("steam/apps/440/library_600x900_2x.jpg"), pictures("steam/apps/440/library_600x900.jpg")}},
        {"template and asset, repeat dropped", ArtKind::Cover, shaped,
         {pictures("steam/apps/440/abc/library_600x900.jpg"), pictures("steam/apps/440/abc/library_600x900_2x.jpg")}},
        {"record that is no object", ArtKind::Background, Json::array({1}), {pictures("steam/apps/440/library_hero.jpg")}},
        {"numeric template", ArtKind::Logo, {{"asset_url_format", 5}, {"library_logo", 7}},
         {pictures("steam/apps/440/logo_2x.png"), pictures("steam/apps/440/logo.png")}},
        {"banner assets first", ArtKind::Banner, {{"header", "h.jpg?t=1"}},
         {pictures("steam/apps/440/h.jpg?t=1"), pictures("steam/apps/440/header_2x.jpg"),
          pictures("steam/apps/440/header.jpg")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A missing record reaches the function as a null pointer, while the array case arrives as
        // a real pointer to JSON of the wrong shape.
        EXPECT_EQ(steam_art_candidate_urls(440, c.kind, c.assets.is_null() ? nullptr : &c.assets, endpoints), c.expected);
    }
}

TEST_F(ArtSourcesTest, TheCacheIsIndexedOnceAndTheBestFileChosen) {
    // The plain cover is made larger (500 bytes against 10) to show that the _2x name outranks
    // file size when both are present.
    touch("440/library_600x900.jpg", 500);
    touch("440/library_600x900_2x.jpg", 10);
    touch("440/a/b/library_hero.jpg");
    touch("440/a/b/c/logo.png");  // three levels down: not found
    touch("440_header.jpg");
    touch("abc_header.jpg");
    touch("440x/header.jpg");
    touch("+570/LIBRARY_HERO_BLUR.JPG");
    touch("570/library_hero.jpg");
    const SteamCacheIndex index = index_steam_art_cache(dir.path());
    // Two apps remain, 440 and 570: the names starting with abc and 440x hold no app id. App 440
    // has four files, namely two covers, the hero two folders down and the flat 440_header.jpg.
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(index.at(440).size(), 4u);
    EXPECT_EQ(pick_steam_cache_file(index, 440, ArtKind::Cover), dir / "440/library_600x900_2x.jpg");
    EXPECT_EQ(pick_steam_cache_file(index, 440, ArtKind::Banner), dir / "440_header.jpg");
    EXPECT_EQ(pick_steam_cache_file(index, 440, ArtKind::Background), dir / "440/a/b/library_hero.jpg");
    // The one logo of app 440 lies too deep to be indexed, so there is nothing to pick. An app id
    // that is not in the index gives the same empty answer.
    EXPECT_EQ(pick_steam_cache_file(index, 440, ArtKind::Logo), std::nullopt);
    EXPECT_EQ(pick_steam_cache_file(index, 570, ArtKind::Background), dir / "570/library_hero.jpg");
    EXPECT_EQ(pick_steam_cache_file(index, 1, ArtKind::Cover), std::nullopt);
    EXPECT_TRUE(index_steam_art_cache(dir / "missing").empty());

    struct Name {
        const char* file;
        ArtKind kind;
        bool matches;
    };
    // Letter case is ignored. A name must match from its start or right after an underscore, so
    // x_header.jpg is a banner and subheader.jpg is not. The blurred hero is refused as a
    // background, and a logo has to be a PNG.
    for (const auto& n : {Name{"LIBRARY_HERO_BLUR.JPG", ArtKind::Background, false},
                          Name{"library_hero.jpg", ArtKind::Background, true}, Name{"logo.jpg", ArtKind::Logo, false},
                          Name{"logo.png", ArtKind::Logo, true}, Name{"440_logo.png", ArtKind::Logo, true},
                          Name{"Library_Capsule.png", ArtKind::Cover, true}, Name{"x_header.jpg", ArtKind::Banner, true},
                          Name{"subheader.jpg", ArtKind::Banner, false}}) {
        EXPECT_EQ(steam_cache_name_matches(n.kind, n.file), n.matches) << n.file;
    }
}

TEST_F(ArtSourcesTest, SteamGridDbRequestsAndAnswers) {
    const std::string base = server_.url("/grid");
    const std::string logo = steamgriddb_url(440, ArtKind::Logo, base);
    // Logos are asked for as PNG alone. Banners use the grids address, also take JPEG and add two
    // sizes, with slashes and commas percent-encoded.
    EXPECT_EQ(logo, base + "/api/v2/logos/steam/440?types=static&nsfw=false&humor=false&epilepsy=false&mimes=image%2Fpng");
    EXPECT_EQ(steamgriddb_url(440, ArtKind::Banner, base),
              base + "/api/v2/grids/steam/440?types=static&nsfw=false&humor=false&epilepsy=false"
                     "&mimes=image%2Fpng%2Cimage%2Fjpeg&dimensions=920x430%2C460x215");

    const std::string path = "/grid/api/v2/grids/steam/440";
    struct Case {
        const char* name;
        HttpTestResponse answer;
        SteamResult<std::vector<SteamGridDbImage>> expected;
    };
    // A 404 and an answer without success both mean no pictures, not an error. With a limit of 2,
    // the nsfw entry and the one without a url are passed over without using up the limit, so b
    // and c are returned and d is cut. Entry b has no thumb and uses its url for both.
    const std::vector<Case> cases = {
        {"404", HttpTestResponse::text(404, ""), std::vector<SteamGridDbImage>()},
        {"no success", json_answer(R"({"success":false,"data":[{"url":"u"}]})"), std::vector<SteamGridDbImage>()},
        {"nsfw skipped, limit kept",
         json_answer(R"({"success":true,"data":[{"url":"a","nsfw":true},{"url":"b","humor":"yes"},{"thumb":"t"},{"url":"c","thumb":"ct"},{"url":"d"}]})"),
         std::vector<SteamGridDbImage>{{"b", "b"}, {"c", "ct"}}},
        {"401", HttpTestResponse::text(401, ""), std::unexpected(SteamWebError::key_rejected())},
        {"429", {.status = 429, .headers = {{"Retry-After", "9"}}, .body = ""},
         std::unexpected(SteamWebError::rate_limited(9))},
        {"500", HttpTestResponse::text(500, ""), std::unexpected(SteamWebError::unexpected("status 500"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        on(path, c.answer);
        EXPECT_EQ(steamgriddb_request(http(), "KEY", 440, ArtKind::Cover, 2, base), c.expected);
    }
    // The key travels in the Authorization header; steamgriddb_url takes no key, so the address
    // does not carry it.
    EXPECT_EQ(server_.requests().back().header("authorization"), "Bearer KEY");
}

TEST(ArtKindsTest, SwitchesGiveTheKindsAndTheSettingText) {
    struct Case {
        storage::ArtKinds switches;
        std::vector<ArtKind> kinds;
        std::string text;
    };
    // The switches stand in the order cover, banner, background, logo, and both the kinds and the
    // text keep it: second and fourth on gives "banner,logo". With none on, the text is empty.
    const Case cases[] = {
        {{false, true, false, true}, {ArtKind::Banner, ArtKind::Logo}, "banner,logo"},
        {{false, false, false, false}, {}, ""},
        {{true, true, true, true}, {ART_KINDS.begin(), ART_KINDS.end()}, "cover,banner,background,logo"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(selected_art_kinds(c.switches), c.kinds);
        EXPECT_EQ(art_kinds_setting_value(c.switches), c.text);
    }
    const SteamEndpoints endpoints{"https://api", "https://pictures", "c"};
    // App 10 has a record and app 20 has none, so one queue shows both paths: the recorded
    // hero_x.jpg goes to the front for app 10, and app 20 is left with the plain name alone.
    const std::unordered_map<std::uint32_t, Json> assets{{10, {{"library_hero", "hero_x.jpg"}}}};
    const auto queue = build_art_queue({{1, 10, ArtKind::Background}, {2, 20, ArtKind::Background}}, assets, endpoints);
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[0].candidates.front(), "https://pictures/store_item_assets/steam/apps/10/hero_x.jpg");
    EXPECT_EQ(queue[1].candidates, std::vector<std::string>{"https://pictures/store_item_assets/steam/apps/20/library_hero.jpg"});
    EXPECT_TRUE(build_art_queue({}, assets, endpoints).empty());
}

}  // namespace
}  // namespace velto::steam
