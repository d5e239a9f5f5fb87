// The Steam check's plain decisions: the key test and the summary sentences with their size estimate.
#include "screens/steam/steam_check.hpp"

#include <gtest/gtest.h>

namespace velto::screens {
namespace {

using steam::SteamImportEntry;
using steam::SteamInstall;

// Makes the installed games first and the others after them, all owned, with app ids counting up
// from 10 so that no two are the same.
std::vector<SteamImportEntry> games(std::size_t installed, std::size_t elsewhere) {
    std::vector<SteamImportEntry> out;
    for (std::size_t i = 0; i < installed + elsewhere; ++i)
        out.push_back({.app_id = static_cast<std::uint32_t>(10 + i), .name = "Game", .owned = true,
                       .install = i < installed ? SteamInstall::Installed : SteamInstall::NotInstalled});
    return out;
}

TEST(SteamCheck, KeysAreThirtyTwoHexadecimalDigits) {
    EXPECT_TRUE(is_steam_web_api_key("0123456789abcdefABCDEF0123456789"));
    // In order: 31 digits, 33 digits, a letter past f in the last place, a leading space within
    // the right length, and nothing. The space shows that the test itself does not trim.
    for (const char* refused : {"0123456789abcdefABCDEF012345678", "0123456789abcdefABCDEF01234567890",
                                "0123456789abcdefABCDEF012345678g", " 123456789abcdefABCDEF0123456789", ""})
        EXPECT_FALSE(is_steam_web_api_key(refused)) << refused;
}

TEST(SteamCheck, ArtSizesInKilobytesMegabytesAndGigabytes) {
    const storage::ArtKinds all;
    // Logos alone, to show that only the chosen kinds count: 5 games give 300 KB, so 60 KB each,
    // against 580 KB for a game with all kinds.
    const storage::ArtKinds logos{.cover = false, .banner = false, .background = false, .logo = true};
    struct Case {
        std::uint64_t games;
        storage::ArtKinds kinds;
        const char* text;
    };
    // The units change at 1024 and whole megabytes are cut, not rounded: 10 games need 5800 KB,
    // which is 5.66 MB and shows as 5 MB. The pairs sit on either side of a change. 17 logos are
    // 1020 KB and 18 are 1080 KB, and 1807 games are 1,048,060 KB, just below the 1,048,576 KB of
    // a gigabyte, while 1808 are 1,048,640 KB.
    for (const Case& c : {Case{10, all, "5 MB"}, Case{2000, all, "1.1 GB"}, Case{5, logos, "300 KB"},
                          Case{17, logos, "1020 KB"}, Case{18, logos, "1 MB"}, Case{0, all, "0 KB"},
                          Case{1807, all, "1023 MB"}, Case{1808, all, "1.0 GB"}})
        EXPECT_EQ(art_size_estimate(c.games, c.kinds), c.text) << c.games;
}

TEST(SteamCheck, SummarySentences) {
    const storage::ArtKinds all;
    struct Case {
        const char* name;
        SteamCheckResult result;
        bool installed_only;
        std::string text;
    };
    // The sentences keep one order: the account, this computer, unreadable files if there are any,
    // then the import. With installed games only, the import and its art size count just the
    // installed ones, so 2 of 4 games need 1160 KB, shown as 1 MB.
    const Case cases[] = {
        {"nothing known, no Steam", {.missing_profile = true, .missing_key = true}, false,
         "Add your Steam profile and Web API key above to see every game you own. Steam isn't installed on this "
         "computer. There is nothing to import yet."},
        {"no profile", {.found = games(1, 0), .steam_found = true, .missing_profile = true}, false,
         "Add your Steam profile address above to see every game you own. 1 installed on this computer. Ready to "
         "import 1 games. Their art needs about 580 KB."},
        {"no key, unreadable files", {.unreadable_files = 2, .steam_found = true, .missing_key = true}, false,
         "Paste your Steam Web API key above to see every game you own. 0 installed on this computer. 2 Steam files "
         "could not be read. There is nothing to import yet."},
        {"owned and installed", {.owned_count = 1234, .found = games(3, 1231), .steam_found = true}, false,
         "Found 1,234 games you own on Steam. 3 installed on this computer. Ready to import 1,234 games. Their art "
         "needs about 698 MB."},
        {"installed only, none installed", {.owned_count = 4, .found = games(0, 4), .steam_found = true}, true,
         "Found 4 games you own on Steam. 0 installed on this computer. None of them are installed here. Turn off "
         "Installed games only to import all 4."},
        {"installed only, some installed", {.owned_count = 4, .found = games(2, 2), .steam_found = true}, true,
         "Found 4 games you own on Steam. 2 installed on this computer. Ready to import 2 games. Their art needs "
         "about 1 MB."},
    };
    for (const Case& c : cases) EXPECT_EQ(steam_check_summary(c.result, c.installed_only, all), c.text) << c.name;
}

}  // namespace
}  // namespace velto::screens
