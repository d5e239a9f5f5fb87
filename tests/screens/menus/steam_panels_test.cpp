// The Wishlist, Friends and Stats panels over the fixture library: what each shows, results that arrive
// for a panel no longer open, the wishlist keeping its games under an error, and the Friends timer.
#include "menu_fixture.hpp"

#include "platform/credential_store.hpp"
#include "platform/keychain.hpp"
#include "screens/menus/steam_panels.hpp"
#include "screens/screen_entries.hpp"
#include "steam/wishlist.hpp"

namespace velto::screens {
namespace {

namespace row = ui::menus::row;
using ui::menus::MenuRow;

// Checks the three Steam panels as lists of rows, compared by value with rows built here. A panel
// opens with one line saying that it is working; a background job then hands its answer to a show
// function, which replaces the rows only if that panel is still the open one. Some tests open a
// panel from the main menu and wait for the job, while others call the show functions directly to
// supply an exact answer. The credential store is in memory and stays empty, so a panel that asks
// Steam ends with the line about the missing key.
MenuRow info(std::string label, std::string value = {}) { return row::Info{std::move(label), std::move(value)}; }

class SteamPanelsTest : public testing::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        platform::install_default_credential_store(keys);
    }
    void TearDown() override {
        // The base class is taken down while the memory store is still installed. The default
        // outlives a test, so it is cleared last and the next test does not inherit these keys.
        MenuTest::TearDown();
        platform::install_default_credential_store(nullptr);
    }
    // Waits for the background jobs, then runs the event loop several times, because an answer is
    // handled on this thread and may queue further events. The result tells only whether the jobs
    // ended in time.
    bool jobs_done() {
        const bool done = ui::wait_for_jobs(std::chrono::seconds(10));
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        return done;
    }
    std::vector<MenuRow>& rows() { return ui_state().menu.rows; }

    // A member and not a local in SetUp: members are built before SetUp and destroyed after
    // TearDown, so the variable is held for the whole test.
    velto::testing::EnvGuard keychain_on{"VELTO_NO_KEYCHAIN", nullptr};
    std::shared_ptr<platform::MemoryCredentialStore> keys = std::make_shared<platform::MemoryCredentialStore>();
};

TEST_F(SteamPanelsTest, WithNoKeyTheWishlistShowsTheStoredGamesUnderTheReason) {
    {
        // The inner block closes this connection before the panel's job opens the library.
        auto conn = storage::open_library_db(dir.path() / storage::LIBRARY_FILE_NAME);
        ASSERT_TRUE(conn);
        ASSERT_TRUE(steam::write_wishlist(*conn, {{10, "Ten", 100, "$9.99", 999, "$19.99", 50},
                                                  {20, "Twenty", 200, std::nullopt, std::nullopt, std::nullopt, 0}}));
    }
    // With the profile filled in, the key is the one thing missing, so the reason shown is about
    // the key.
    ui_state().app_settings.steam_profile = "robin";
    choose_main_menu_entry(ui_state(), 2);
    EXPECT_EQ(ui_state().menu.title, "Wishlist");
    // Checked before any events are processed, so the job's answer can't have replaced the line
    // yet.
    EXPECT_EQ(rows(), std::vector<MenuRow>{info("Loading your wishlist…")});
    ASSERT_TRUE(jobs_done());
    // The reason comes first and the stored games stay below it. The last field of each item is
    // the game's id, which the store page link needs.
    EXPECT_EQ(rows(), (std::vector<MenuRow>{info("Add your Steam Web API key under Settings > Steam first."),
                                            row::PanelItem{"Ten", "$9.99, 50% off (was $19.99)", 10},
                                            row::PanelItem{"Twenty", "Not for sale", 20}}));
}

TEST_F(SteamPanelsTest, LateResultsForAnotherPanelAreDropped) {
    choose_main_menu_entry(ui_state(), 2);  // the wishlist's answers come after Stats has opened
    choose_main_menu_entry(ui_state(), 4);
    ASSERT_TRUE(jobs_done());
    EXPECT_EQ(ui_state().menu.title, "Stats");
    ASSERT_FALSE(rows().empty());
    EXPECT_EQ(std::get<row::Info>(rows().front()).label, "Games");
    for (const MenuRow& shown : rows()) EXPECT_FALSE(std::holds_alternative<row::PanelItem>(shown));

    const std::vector<MenuRow> stats = rows();
    // The calls carry real content but belong to other panels, so the Stats rows must stay exactly
    // as they were.
    show_wishlist(ui_state(), {{10, "Ten"}}, std::nullopt);
    show_friends(ui_state(), std::vector<steam::SteamFriend>{{"Ann", "Online", false, true}});
    EXPECT_EQ(rows(), stats);
    close_overlay(ui_state());
    // With nothing open, a late answer must not bring the panel back.
    show_stats(ui_state(), storage::LibraryStats{});
    EXPECT_EQ(ui_state().overlay.tag, ui::OverlayKind::None);
}

TEST_F(SteamPanelsTest, AWishlistErrorKeepsTheGamesShownAndTheFocusOnItsRow) {
    // Opened by hand and not from the main menu, so no job is running that could replace the rows
    // set below.
    open_menu(ui_state(), "Wishlist", {"hint", "hint"}, {info("Loading your wishlist…")});
    std::vector<steam::WishlistItem> forty;
    for (std::uint32_t i = 1; i <= 40; ++i) forty.push_back({i, "Game " + std::to_string(i)});
    show_wishlist(ui_state(), forty, std::nullopt);
    ASSERT_EQ(rows().size(), 40U);
    ui_state().menu.selected = 24;
    // An error comes with an empty list, which here means "no answer" and not "no games": the 40
    // games stay and the message makes 41 rows.
    show_wishlist(ui_state(), {}, std::string("Steam is not answering."));
    ASSERT_EQ(rows().size(), 41U);
    EXPECT_EQ(rows().front(), info("Steam is not answering."));
    EXPECT_EQ(ui_state().menu.selected, 24U);
    // The focus keeps its row number, not its game. Row 24 held "Game 25"; the message pushes
    // every game down by one, so row 24 now holds "Game 24".
    EXPECT_EQ(std::get<row::PanelItem>(rows()[24]).name, "Game 24");

    // Without an error the empty list is a real answer. It replaces everything with one line, so
    // the selection has to fall from 24 to 0.
    show_wishlist(ui_state(), {}, std::nullopt);
    EXPECT_EQ(rows(), std::vector<MenuRow>{info("Your wishlist is empty, or Steam keeps it private.")});
    EXPECT_EQ(ui_state().menu.selected, 0U);
}

TEST_F(SteamPanelsTest, TheFriendsListRefreshesWhileOpenAndTheTimerStopsAfter) {
    ui_state().app_settings.steam_profile = "robin";
    choose_main_menu_entry(ui_state(), 3);
    EXPECT_EQ(rows(), std::vector<MenuRow>{info("Asking Steam…")});
    EXPECT_TRUE(ui_state().friends_timer->active());
    ASSERT_TRUE(jobs_done());
    EXPECT_EQ(rows(), std::vector<MenuRow>{info("Add your Steam Web API key under Settings > Steam first.")});

    std::vector<steam::SteamFriend> ten;
    for (int i = 0; i < 10; ++i) ten.push_back({"Friend " + std::to_string(i), "Online", false, true});
    show_friends(ui_state(), ten);
    ui_state().menu.selected = 3;
    // The list shrinks from ten to three while row 3 is selected; the selection is pulled back to
    // the last row, 2.
    show_friends(ui_state(), std::vector<steam::SteamFriend>(ten.begin(), ten.begin() + 3));
    EXPECT_EQ(rows().size(), 3U);
    EXPECT_EQ(ui_state().menu.selected, 2U);
    EXPECT_EQ(rows()[2], info("Friend 2", "Online"));
    show_friends(ui_state(), std::vector<steam::SteamFriend>{});
    EXPECT_EQ(rows(), std::vector<MenuRow>{info("No friends to show yet.")});

    // Open: asks again, and the answer (still no key) replaces the list. Seen from its answer, not from
    // the count of running jobs, which a quick job on a busy machine leaves before it is read.
    friends_refresh_tick(ui_state());
    ASSERT_TRUE(jobs_done());
    EXPECT_EQ(rows(), std::vector<MenuRow>{info("Add your Steam Web API key under Settings > Steam first.")});
    EXPECT_TRUE(ui_state().friends_timer->active());

    // Replacing the menu does not pass through closing the panel, so the tick itself has to notice
    // the other menu, stop the timer and ask for nothing.
    open_menu(ui_state(), "Stats", {"B closes.", "Escape closes."}, {info("Counting…")});  // another menu replaces it
    friends_refresh_tick(ui_state());
    EXPECT_FALSE(ui_state().friends_timer->active());
    EXPECT_EQ(ui::running_jobs(), 0U) << "no read starts after the panel closed";
}

TEST_F(SteamPanelsTest, StatsRows) {
    // Covers the odd values: a count of -1 shows as 0, 90 minutes become 90 / 60 = 1.5 hours, a
    // game with no minutes gets no time text, and a status without a known label is shown as
    // stored.
    storage::LibraryStats stats{.games = 3, .installed = -1, .played = 1, .play_minutes = 90,
                                .most_played = {{"Quake", 90}, {"Idle", 0}},
                                .platforms = {{"PC", 3}},
                                .stores = {{"Steam", 2}},
                                .statuses = {{"beaten", 1}, {"shelved", 2}}};
    EXPECT_EQ(stats_rows(stats, false),
              (std::vector<MenuRow>{info("Games", "3"), info("Installed", "0"), info("Played", "1"),
                                    info("Time played", "1.5 hours"), info("Most played: Quake", "1.5 hours"),
                                    info("Most played: Idle", ""), info("Status: Beaten", "1"), info("Status: shelved", "2"),
                                    info("Platform: PC", "3"), info("Store: Steam", "2")}))
        << "no achievements and no wishlist rows";
    // Assigning a new value resets every field not named, so the play time is 0 and the lists are
    // empty. That puts achievements and wishlist right after the four fixed rows.
    stats = {.games = 1234, .achievements_unlocked = 5, .achievements_total = 10, .wishlist = 2};
    const auto rows_with = stats_rows(stats, false);
    EXPECT_EQ(rows_with[0], info("Games", "1,234"));
    EXPECT_EQ(rows_with[3], info("Time played", "None yet"));
    EXPECT_EQ(rows_with[4], info("Achievements", "5 of 10"));
    EXPECT_EQ(rows_with[5], info("On your wishlist", "2"));
    // A failed count gives one row with the reason in place of the numbers, and the privacy note
    // still follows it.
    const auto failed = stats_rows(std::unexpected(storage::DbError{.message = "disk I/O error"}), true);
    ASSERT_EQ(failed.size(), 2U);
    EXPECT_EQ(failed[0], info("Couldn't count: disk I/O error"));
    EXPECT_TRUE(std::get<row::Info>(failed[1]).label.starts_with("Steam keeps your game details private"));
}

TEST_F(SteamPanelsTest, AWishlistGameOpensItsStorePage) {
    // The handler stays in the interface state after this function returns, so it must not refer
    // to a local. Being static, the list also survives a repeated run and is cleared first.
    static std::vector<std::string> opened;
    opened.clear();
    ui_state().open_link = [](std::string_view link) -> std::expected<void, std::string> {
        opened.emplace_back(link);
        // Only the second link ends in "/2", so the first opens normally and the status message
        // comes from the second.
        if (link.ends_with("/2")) return std::unexpected(std::string("Steam is not installed."));
        return {};
    };
    open_store_page(ui_state(), 440);
    open_store_page(ui_state(), 2);
    EXPECT_EQ(opened, (std::vector<std::string>{"steam://store/440", "steam://store/2"}));
    EXPECT_EQ(state().status_message(), QStringLiteral("Steam is not installed."));
}

TEST(WishlistPrice, Texts) {
    EXPECT_EQ(wishlist_price_text({1, "A"}), "Not for sale");
    // An old price without a discount is not mentioned; with a discount but no old price, the next
    // case leaves out the "was" part.
    EXPECT_EQ(wishlist_price_text({1, "A", {}, "$5", 500, "$10", 0}), "$5");
    EXPECT_EQ(wishlist_price_text({1, "A", {}, "$5", 500, std::nullopt, 50}), "$5, 50% off");
    EXPECT_EQ(wishlist_price_text({1, "A", {}, "$5", 500, "$10", 50}), "$5, 50% off (was $10)");
}

}  // namespace
}  // namespace velto::screens
