// The details screen's texts as plain values: size texts, store-copy lines, the facts block, the
// Steam app and uninstall link of a game's copies, the action labels and the missing-folder sentence.
#include "screens/details/details.hpp"
#include "screens/details/details_actions.hpp"

#include <gtest/gtest.h>

namespace velto::screens {
namespace {

using backend::db_result::DriveSpace;
using storage::LaunchTarget;

// Builds one store copy by position: store, key, entitlement, install state, then the size in
// bytes. The four strings share a type, so swapping two still compiles and only shows up as a
// wrong text. The last two members stay empty in each copy made here.
LaunchTarget copy(std::string store, std::string key, std::string entitlement, std::string install,
                  std::optional<std::int64_t> size = std::nullopt) {
    return {std::move(store), std::move(key), std::move(entitlement), std::move(install), size, std::nullopt, std::nullopt};
}

TEST(DetailsTextsTest, SizeTexts) {
    // The unit is chosen from the byte count before rounding: 1'073'217'536 bytes is 1023.5 MB,
    // still under 1 GB, so it rounds to "1024 MB" and not "1.0 GB". Megabytes are whole with a
    // floor of 1, even for zero bytes; gigabytes keep one decimal. The last row is 2^63 / 2^30 =
    // 2^33.
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "1 MB"},
        {1'048'575, "1 MB"},
        {1'572'864, "2 MB"},  // 1.5 MB: a half rounds away from zero
        {1'073'217'536, "1024 MB"},
        {1'073'741'824, "1.0 GB"},
        {1'610'612'736, "1.5 GB"},
        {UINT64_MAX, "8589934592.0 GB"},  // counted as the largest signed 64-bit number
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(size_text(bytes), text) << bytes;
}

// An unknown entitlement or install state is spelled out, because "unknown, unknown" would not
// tell which of the two is meant. The edition takes a line of its own, then the copies follow in
// the order of the vector, with no line break at the end.
TEST(DetailsTextsTest, StoreCopyLinesAndTheEditionFirst) {
    EXPECT_EQ(store_copy_line(copy("Steam", "570", "owned", "installed")), "Steam: owned, installed");
    EXPECT_EQ(store_copy_line(copy("Epic", "k", "unknown", "unknown")), "Epic: ownership unknown, install status unknown");
    EXPECT_EQ(store_copy_line(copy("GOG", "1", "subscription", "not_installed")), "GOG: subscription, not installed");
    storage::GameDetails d;
    d.edition = "Deluxe Edition";
    d.launch_targets = {copy("Steam", "570", "owned", "installed"), copy("GOG", "1", "owned", "unavailable")};
    EXPECT_EQ(install_lines(d), "Deluxe Edition\nSteam: owned, installed\nGOG: owned, unavailable");
}

TEST(DetailsTextsTest, SteamAppAndUninstallLinkOfTheCopies) {
    // An empty label stands for no launch action at all, so one column covers both outcomes.
    struct Case {
        LaunchTarget target;
        std::optional<std::uint32_t> app;
        std::optional<std::string> link;
        const char* label;
    };
    // The store decides before the key does: the Epic copy has a numeric key yet gives no Steam
    // app. "57a" is rejected whole instead of being read as 57. The uninstall link also needs the
    // installed state, while the app id does not.
    const Case cases[] = {
        {copy("Steam", "570", "owned", "installed"), 570, "steam://uninstall/570", "Play"},
        // A sign: the app id, but neither an uninstall link nor a launch link.
        {copy("Steam", "+570", "owned", "installed"), 570, std::nullopt, ""},
        {copy("Steam", "57a", "owned", "installed"), std::nullopt, std::nullopt, ""},
        {copy("Steam", "570", "owned", "not_installed"), 570, std::nullopt, "Install"},
        {copy("Epic", "570", "owned", "installed"), std::nullopt, std::nullopt, "Play"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.source + " " + c.target.source_key + " " + c.target.install_state);
        const std::vector<LaunchTarget> targets{c.target};
        EXPECT_EQ(steam_app_of(targets), c.app);
        EXPECT_EQ(steam_uninstall_link(targets), c.link);
        const auto action = launch::launch_action_for_target(targets);
        EXPECT_EQ(action ? std::string(action->label) : std::string(), c.label);
    }
}

TEST(DetailsTextsTest, TheFactsBlock) {
    storage::GameDetails d;
    EXPECT_EQ(facts_block(d, std::nullopt), "");  // nothing known, no folder: an empty block

    // Equal names merge into "Made by", and the comparison is exact: a difference in case alone
    // brings the publisher back.
    d.developer = "Nimbus Works";
    d.publisher = "Nimbus Works";
    EXPECT_EQ(facts_block(d, std::nullopt), "Made by Nimbus Works");
    d.publisher = "nimbus works";
    EXPECT_EQ(facts_block(d, std::nullopt), "Made by Nimbus Works · Published by nimbus works");
    d.developer.reset();
    EXPECT_EQ(facts_block(d, std::nullopt), "Published by nimbus works");
    d.publisher.reset();

    struct Play {
        std::optional<std::int64_t> minutes;
        std::optional<std::int64_t> last;
        const char* line;
    };
    // Zero minutes count as no play time, so only the date remains. 90 minutes become 90 / 60 =
    // 1.5 hours. The timestamp is 22:13 UTC on November 14, so the expected date holds in UTC but
    // not in a zone two hours ahead.
    const Play plays[] = {
        {0, 1'700'000'000, "Last played November 14, 2023"},
        {90, std::nullopt, "Played 1.5 hours"},
        {90, 1'700'000'000, "Played 1.5 hours, last on November 14, 2023"},
        {std::nullopt, std::nullopt, ""},
    };
    // Both fields are overwritten on each round, empty values included, so no row inherits from
    // the one before.
    for (const Play& p : plays) {
        d.play_minutes = p.minutes;
        d.last_played = p.last;
        EXPECT_EQ(facts_block(d, std::nullopt), p.line);
    }
    d = {};

    d.status = "gave_up";
    d.stars = 3;
    d.hours_to_beat = 7.5;
    d.hidden = true;
    EXPECT_EQ(facts_block(d, std::nullopt), "Yours: Gave up · ★★★ · about 7.5 hours to beat · hidden");
    d = {};
    d.status = "paused";
    EXPECT_EQ(facts_block(d, std::nullopt), "");  // an unknown status alone gives no line
    d.hours_to_beat = 12;
    EXPECT_EQ(facts_block(d, std::nullopt), "Yours: about 12 hours to beat");
    d = {};

    // A total of zero achievements gives no line, and a review label without percent and count
    // gets no brackets.
    d.achievements = std::pair<std::int64_t, std::int64_t>(0, 0);
    d.review_label = "Very Positive";
    EXPECT_EQ(facts_block(d, std::nullopt), "Steam reviews: Very Positive");
    d.achievements = std::pair<std::int64_t, std::int64_t>(3, 40);
    d.review_percent = 94;
    d.review_count = 12345;
    EXPECT_EQ(facts_block(d, std::nullopt), "Achievements: 3 of 40\nSteam reviews: Very Positive (94% of 12,345 reviews)");
    d = {};

    // Every line, in order, then the drive's line; a size only from an installed copy.
    d.developer = "Northwind";
    d.release_date = 1'700'000'000;
    d.series = "Stations";
    d.players = "1-4";
    d.tags = "Action, RPG";
    d.play_minutes = 50;
    // The Epic copy comes first and has a size, but it isn't installed, so its 5 bytes are passed
    // over. The Steam copy's 1'610'612'736 bytes are 1.5 × 2^30, hence "1.5 GB".
    d.launch_targets = {copy("Epic", "x", "owned", "not_installed", 5), copy("Steam", "1", "owned", "installed", 1'610'612'736)};
    d.notes = "Try the north path";
    // The drive's values are free space first, then the total.
    EXPECT_EQ(facts_block(d, DriveSpace{1'073'741'824, 2'147'483'648}),
              "Made by Northwind\nReleased November 14, 2023\nSeries: Stations\nPlayers: 1-4\nTags: Action, RPG\n"
              "Played 50 min\nTakes 1.5 GB on disk\nYour notes: Try the north path\n"
              "Free space on its drive: 1.0 GB of 2.0 GB");
    // With every line before it missing, the drive's line does not start with a line break.
    EXPECT_EQ(facts_block({}, DriveSpace{0, 1'048'576}), "Free space on its drive: 1 MB of 1 MB");
}

TEST(DetailsTextsTest, LabelsNewsAndTheMissingFolder) {
    using ui::DetailsAction;
    const std::vector<DetailsAction> all{DetailsAction::Play,        DetailsAction::Screenshots, DetailsAction::ShowFiles,
                                         DetailsAction::ChangeCover, DetailsAction::Uninstall,   DetailsAction::Close};
    // Without a launch action the Play button keeps its own label; with one, as below, it takes
    // the action's label.
    EXPECT_EQ(details_action_labels(all, std::nullopt),
              (std::vector<std::string>{"Play", "Screenshots", "Show files", "Change cover", "Uninstall", "Close"}));
    EXPECT_EQ(details_action_labels({DetailsAction::Play}, launch::LaunchAction{"steam://install/1", {}, launch::INSTALL}),
              std::vector<std::string>{"Install"});
    // This timestamp is exactly midnight UTC on March 5, so a zone behind UTC would give March 4.
    EXPECT_EQ(news_text({"Patch 2", "Fixes.", 1'709'596'800}), "Latest news, March 5, 2024: Patch 2. Fixes.");

    // The sentence names the store or launcher whose copy listed the folder.
    const std::pair<const char*, const char*> stores[] = {
        {"Steam", "Steam"}, {"Epic", "The Epic Games launcher"}, {"GOG", "GOG Galaxy"}, {"Xbox", "The Xbox app"}, {"Local", "Velto"}};
    for (const auto& [store, who] : stores)
        EXPECT_EQ(missing_folder_text(store, "/games/gone"),
                  std::string(who) + " lists this game as installed, but its folder isn't there: /games/gone");
}

}  // namespace
}  // namespace velto::screens
