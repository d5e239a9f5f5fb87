// Settings: the read rule of every key, the number parsers and the upsert.
#include "storage/library.hpp"
#include "storage/settings.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace velto::storage {
namespace {

// Checks how rows of the settings table become an AppSettings value, how number text is parsed,
// and what a repeated write or a database error does. GoogleTest builds a new fixture for each
// TEST_F, so every such test starts with its own temporary directory and database. Cases about
// single keys go through load_with, which writes one row, loads everything and empties the table
// again. The number parsers need no database, so their test stands outside the fixture.
class SettingsTest : public ::testing::Test {
protected:
    testing::TempDir dir;
    // Must stay declared after dir: members are initialised in order, so the path exists before
    // the open, and destroyed in reverse, so the connection goes before the directory.
    Connection conn = std::move(*open_library_db(dir / "library.db"));

    // Uses EXPECT rather than ASSERT because GoogleTest's fatal assertions only work in functions
    // returning void. The DELETE lets one test call this repeatedly without an earlier key
    // affecting the next load.
    AppSettings load_with(std::string_view key, std::string_view value) {
        EXPECT_TRUE(put_setting(conn, key, value).has_value());
        auto settings = load_settings(conn);
        EXPECT_TRUE(settings.has_value());
        EXPECT_TRUE(conn.execute("DELETE FROM settings").has_value());
        return settings.value_or(AppSettings{});
    }
};

TEST_F(SettingsTest, EmptyTableGivesEveryDefault) {
    auto settings = load_settings(conn);
    ASSERT_TRUE(settings.has_value());
    EXPECT_EQ(settings->app_icon, 1);
    EXPECT_EQ(settings->grid_art, 0);
    EXPECT_FALSE(settings->steam_scope);
    // A missing row turns all four kinds on, while a stored empty string, tested below, turns all
    // four off.
    EXPECT_EQ(settings->steam_art, (ArtKinds{true, true, true, true}));
    EXPECT_FALSE(settings->reduced_motion);
    EXPECT_EQ(settings->steam_profile, "");
    EXPECT_FALSE(settings->steam_shots);
    EXPECT_FALSE(settings->steam_art_pending);
    EXPECT_EQ(settings->steam_synced_at, 0);
    EXPECT_FALSE(settings->sale_popups);
    EXPECT_FALSE(settings->cover_fit);
    EXPECT_TRUE(settings->sounds);
    EXPECT_FALSE(settings->music);
    // An absent folder is nullopt, unlike steam_profile and button_map, which default to an empty
    // string.
    EXPECT_EQ(settings->music_folder, std::nullopt);
    EXPECT_EQ(settings->volume, 50);
    EXPECT_FALSE(settings->rumble);
    EXPECT_EQ(settings->saver_minutes, 10);
    EXPECT_EQ(settings->button_map, "");
    EXPECT_TRUE(settings->trailers);
}

// Unrecognised text falls back to the key's default instead of failing the load. Matching is
// case-sensitive, so "TRUE" leaves cover_fit false and trailers true. Parsing is not enough for
// some numbers: volume "30" is a valid number yet reads as 50, while "100" is kept.
TEST_F(SettingsTest, EachKeyFollowsItsReadRule) {
    struct Case {
        const char* key;
        const char* stored;
        std::function<bool(const AppSettings&)> holds;
    };
    const Case cases[] = {
        {"app_icon", "black", [](auto& s) { return s.app_icon == 0; }},
        {"app_icon", "white", [](auto& s) { return s.app_icon == 2; }},
        {"app_icon", "White", [](auto& s) { return s.app_icon == 1; }},
        {"grid_art", "bigbox", [](auto& s) { return s.grid_art == 6; }},
        {"grid_art", "shelf", [](auto& s) { return s.grid_art == 7; }},
        {"grid_art", "Shelf", [](auto& s) { return s.grid_art == 0; }},
        {"steam_scope", "installed", [](auto& s) { return s.steam_scope; }},
        {"steam_scope", "all", [](auto& s) { return !s.steam_scope; }},
        {"steam_art", "", [](auto& s) { return s.steam_art == ArtKinds{false, false, false, false}; }},
        {"steam_art", "logo,cover", [](auto& s) { return s.steam_art == ArtKinds{true, false, false, true}; }},
        {"steam_art", "cover, banner", [](auto& s) { return s.steam_art == ArtKinds{true, false, false, false}; }},
        {"steam_profile", " someone ", [](auto& s) { return s.steam_profile == " someone "; }},
        {"steam_synced_at", "-5", [](auto& s) { return s.steam_synced_at == -5; }},
        {"steam_synced_at", "1e9", [](auto& s) { return s.steam_synced_at == 0; }},
        {"steam_art_pending", "true", [](auto& s) { return s.steam_art_pending; }},
        {"cover_fit", "TRUE", [](auto& s) { return !s.cover_fit; }},
        {"trailers", "TRUE", [](auto& s) { return s.trailers; }},
        {"trailers", "false", [](auto& s) { return !s.trailers; }},
        {"sounds", "0", [](auto& s) { return s.sounds; }},
        {"music_folder", "", [](auto& s) { return !s.music_folder.has_value(); }},
        {"music_folder", "/music", [](auto& s) { return s.music_folder == "/music"; }},
        {"volume", "30", [](auto& s) { return s.volume == 50; }},
        {"volume", "loud", [](auto& s) { return s.volume == 50; }},
        {"volume", " 75", [](auto& s) { return s.volume == 50; }},
        {"volume", "+75", [](auto& s) { return s.volume == 75; }},
        {"volume", "100", [](auto& s) { return s.volume == 100; }},
        {"saver_minutes", "0", [](auto& s) { return s.saver_minutes == 0; }},
        {"saver_minutes", "15", [](auto& s) { return s.saver_minutes == 10; }},
        {"saver_minutes", "-5", [](auto& s) { return s.saver_minutes == 10; }},
        {"button_map", "south=confirm", [](auto& s) { return s.button_map == "south=confirm"; }},
    };
    for (const auto& c : cases) {
        // All cases share one assertion, so the trace is what names the failing key and value.
        SCOPED_TRACE(std::string(c.key) + " = '" + c.stored + "'");
        EXPECT_TRUE(c.holds(load_with(c.key, c.stored)));
    }
}

// Accepts at most one sign followed by digits, with no spaces, exponent or hex prefix.
// Out-of-range values give nullopt rather than being clamped: "256" parses as 256 for i64 but is
// empty for u8.
TEST(SettingNumbers, ParseOnlyPlainDecimals) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> i64;
        std::optional<int> u8;
    };
    const Case cases[] = {
        {"0", 0, 0},
        {"+7", 7, 7},
        {"-7", -7, std::nullopt},
        {"255", 255, 255},
        {"256", 256, std::nullopt},
        {"9223372036854775807", INT64_MAX, std::nullopt},
        {"-9223372036854775808", INT64_MIN, std::nullopt},
        {"9223372036854775808", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"+", std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt},
        {"+-5", std::nullopt, std::nullopt},
        {"++5", std::nullopt, std::nullopt},
        {" 5", std::nullopt, std::nullopt},
        {"5 ", std::nullopt, std::nullopt},
        {"1e3", std::nullopt, std::nullopt},
        {"0x10", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        EXPECT_EQ(parse_setting_i64(c.text), c.i64);
        const auto u8 = parse_setting_u8(c.text);
        // Converts a parsed value to the table's optional<int> and keeps empty as nullopt, so a
        // parsed 0 stays distinct from a failure.
        EXPECT_EQ(u8 ? std::optional<int>(*u8) : std::nullopt, c.u8);
    }
}

TEST_F(SettingsTest, WritingAnExistingKeyReplacesItsValue) {
    ASSERT_TRUE(put_setting(conn, "volume", "25").has_value());
    ASSERT_TRUE(put_setting(conn, "volume", "100").has_value());
    EXPECT_EQ(*get_setting(conn, "volume"), "100");
    // The outer dereference unwraps the query result, the inner one the optional value. A count of
    // 1 shows that the second write replaced the row instead of adding another.
    EXPECT_EQ(**conn.query_value<std::int64_t>("SELECT count(*) FROM settings"), 1);
    // A key with no row is a successful read holding nullopt, not an error.
    EXPECT_EQ(*get_setting(conn, "never_written"), std::nullopt);
}

// An empty table yields defaults, but a missing table must surface as an error, so callers can
// tell a failed read from unset settings.
TEST_F(SettingsTest, DatabaseErrorFailsTheWholeRead) {
    ASSERT_TRUE(conn.execute_batch("DROP TABLE settings").has_value());
    EXPECT_FALSE(load_settings(conn).has_value());
}

}  // namespace
}  // namespace velto::storage
