// The fixed text forms of counts, play times, dates, the clock and badges, and the name orderings.
#include "ui/text_formats.hpp"

#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace velto::ui {
namespace {

// The cases sit on both sides of each new group, 999 to 1,000 and 99,999 to 100,000. The largest
// value has 20 digits, so its first group has two and six full groups follow.
TEST(FormatCount, GroupsOfThree) {
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1,000"},
        {99'999, "99,999"},
        {100'000, "100,000"},
        {1'234'567, "1,234,567"},
        {std::numeric_limits<std::uint64_t>::max(), "18,446,744,073,709,551,615"},
    };
    for (const auto& [n, expected] : cases) {
        SCOPED_TRACE(n);
        EXPECT_EQ(format_count(n), expected);
    }
}

TEST(FormatPlayTime, MinutesThenHours) {
    // Below 60 the result is in minutes, then in hours with one decimal, and from 100 hours in
    // whole hours. A decimal of zero is dropped: 119 minutes are 1.98 hours, shown as "2 hours".
    // 63 minutes are 1.05 hours and give 1.1, while 5'997 are 99.95 and already reach "100 hours".
    // Missing, zero and negative times give no text at all.
    const std::pair<std::optional<std::int64_t>, std::optional<std::string>> cases[] = {
        {std::nullopt, std::nullopt},
        {0, std::nullopt},
        {-5, std::nullopt},
        {std::numeric_limits<std::int64_t>::min(), std::nullopt},
        {1, "1 min"},
        {59, "59 min"},
        {60, "1 hour"},
        {61, "1 hour"},
        {62, "1 hour"},
        {63, "1.1 hours"},
        {90, "1.5 hours"},
        {119, "2 hours"},
        {5'994, "99.9 hours"},
        {5'997, "100 hours"},
        {6'030, "100 hours"},  // 100.5 goes to the even 100
        {6'050, "101 hours"},
        {6'090, "102 hours"},  // 101.5 goes to the even 102
        {6'099, "102 hours"},
        // Too many hours for a double to hold exactly: still rounded by the same rule.
        {std::numeric_limits<std::int64_t>::max(), "153722867280912930 hours"},
    };
    for (const auto& [minutes, expected] : cases) {
        // An optional cannot be streamed into the trace, so a missing value appears there as -1.
        SCOPED_TRACE(minutes.value_or(-1));
        EXPECT_EQ(format_play_time(minutes), expected);
    }
}

TEST(FormatDate, UtcCalendarDates) {
    struct Case {
        std::int64_t seconds;
        bool short_month;
        const char* expected;
    };
    // Times before 1970 must round down to the day, not towards zero: -1 and -86'400 both fall on
    // December 31, and -86'401 is one day earlier. Years are not padded, and year 0 comes before
    // year 1. The two extreme values give years far outside the range of std::chrono::year, so a
    // change to that type would break them.
    const Case cases[] = {
        {0, false, "January 1, 1970"},
        {1'700'000'000, false, "November 14, 2023"},
        {1'700'000'000, true, "Nov 14, 2023"},
        {-1, false, "December 31, 1969"},
        {-86'400, false, "December 31, 1969"},
        {-86'401, false, "December 30, 1969"},
        {951'782'400, false, "February 29, 2000"},
        {951'868'800, true, "Mar 1, 2000"},
        {4'107'542'400, false, "March 1, 2100"},  // 2100 is no leap year
        {1'715'000'000, true, "May 6, 2024"},
        {253'402'300'799, false, "December 31, 9999"},
        {-62'135'596'800, false, "January 1, 1"},
        {-62'135'596'801, true, "Dec 31, 0"},
        {std::numeric_limits<std::int64_t>::max(), false, "December 4, 292277026596"},
        {std::numeric_limits<std::int64_t>::min(), false, "January 27, -292277022657"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(format_date(c.seconds, c.short_month), c.expected);
    }
}

TEST(ClockText, TwelveHourClock) {
    // Seconds are dropped, not rounded: 7 * 60 + 59 stays 12:07. Hours 0 and 12 both show as 12.
    // Values outside one day wrap round, so 86'400 + 60 is one minute past midnight and -60 one
    // minute before it.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "12:00 AM"},
        {5 * 60, "12:05 AM"},
        {7 * 60 + 59, "12:07 AM"},
        {9 * 3600 + 30 * 60, "9:30 AM"},
        {11 * 3600 + 59 * 60 + 59, "11:59 AM"},
        {12 * 3600, "12:00 PM"},
        {13 * 3600 + 5 * 60, "1:05 PM"},
        {13 * 3600 + 7 * 60, "1:07 PM"},
        {23 * 3600 + 59 * 60 + 59, "11:59 PM"},
        {86'400 + 60, "12:01 AM"},
        {-60, "11:59 PM"},
    };
    for (const auto& [seconds, expected] : cases) {
        SCOPED_TRACE(seconds);
        EXPECT_EQ(clock_text(seconds), expected);
    }
}

TEST(ClockText, LocalTimeFollowsTheTimeZone) {
    using std::chrono::system_clock;
    // 2024-01-15 05:07:30 UTC, a winter day: New York is five hours behind, Kolkata 5:30 ahead.
    const auto instant = system_clock::from_time_t(1'705'295'250);
    struct Case {
        const char* tz;
        system_clock::time_point at;
        const char* expected;
    };
    // The Kolkata case checks an offset that is not a whole hour: 05:07:30 plus 83 minutes is
    // 06:30:30 UTC, and 5:30 more makes 12:00:30, shown as "12:00 PM". The two New York dates need
    // different offsets, five hours in winter and four in summer.
    const Case cases[] = {
        {"UTC", instant, "5:07 AM"},
        {"UTC", instant - std::chrono::minutes(5 * 60), "12:07 AM"},
        {"UTC", instant + std::chrono::minutes(6 * 60 + 53), "12:00 PM"},
        {"UTC", instant + std::chrono::minutes(7 * 60 + 58), "1:05 PM"},
        {"America/New_York", instant + std::chrono::minutes(5 * 60), "5:07 AM"},
        {"America/New_York", instant + std::chrono::minutes(12 * 60 + 58), "1:05 PM"},
        // Summer time: 2024-07-15 04:07:30 UTC is 00:07 in New York.
        {"America/New_York", system_clock::from_time_t(1'721'016'450), "12:07 AM"},
        {"Asia/Kolkata", instant + std::chrono::minutes(83), "12:00 PM"},
        // A zone that cannot be found counts as UTC.
        {"No/Such_Zone", instant, "5:07 AM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tz) + " " + std::to_string(system_clock::to_time_t(c.at)));
        // The guard has a name so that it lives until the end of the round and covers the call
        // below. The zone changes between rounds in one process, so a zone remembered from the
        // first call would fail the later cases.
        testing::EnvGuard tz("TZ", c.tz);
        EXPECT_EQ(local_clock_text(c.at), c.expected);
    }
}

// Sets the three fields these badge tests vary and leaves the rest at their defaults. Passing
// std::nullopt stands for a detail that is not known.
storage::GameDetails details(std::optional<std::string> runs_on, std::optional<std::string> deck,
                             std::optional<std::string> controller) {
    storage::GameDetails d;
    d.runs_on = std::move(runs_on);
    d.deck = std::move(deck);
    d.controller = std::move(controller);
    return d;
}

// Joins each badge into "icon/label" and keeps the order, so one comparison checks icons, labels,
// order and count.
std::vector<std::string> badge_texts(const std::vector<BadgeItem>& badges) {
    std::vector<std::string> texts;
    for (const auto& b : badges) texts.push_back(b.icon.toStdString() + "/" + b.label.toStdString());
    return texts;
}

TEST(GameBadges, PlatformsDeckAndController) {
    using Texts = std::vector<std::string>;
    EXPECT_EQ(badge_texts(game_badges(details("windows linux", "verified", "partial"))),
              (Texts{"windows/Windows", "linux/Linux", "deck/Steam Deck Verified", "controller/Partial controller support"}));
    // The platforms come in a fixed order, windows, mac, linux, whatever their order in the input.
    EXPECT_EQ(badge_texts(game_badges(details("linux mac windows", "playable", "full"))),
              (Texts{"windows/Windows", "mac/Mac", "linux/Linux", "deck/Steam Deck Playable",
                     "controller/Full controller support"}));
    EXPECT_EQ(badge_texts(game_badges(details(std::nullopt, "unsupported", std::nullopt))),
              (Texts{"deck/Not for Steam Deck"}));
    // Only exact words and values count.
    EXPECT_EQ(badge_texts(game_badges(details("Windows", "Verified", "Full"))), Texts{});
    // Words are split at spaces and compared whole, so "windowsmac" matches neither platform.
    // Values without a badge of their own are left out, unlike "unsupported" above, which has one.
    EXPECT_EQ(badge_texts(game_badges(details("windowsmac", "unknown", "none"))), Texts{});
    EXPECT_EQ(badge_texts(game_badges(details("windows  mac", "", ""))), (Texts{"windows/Windows", "mac/Mac"}));
    EXPECT_EQ(badge_texts(game_badges(details(std::nullopt, std::nullopt, std::nullopt))), Texts{});
}

TEST(NameOrder, FoldedNamesAndFriends) {
    // Plain byte order would fail here and on the next line, because capital ASCII letters come
    // before all small ones.
    EXPECT_TRUE(folded_name_less("alpha", "Beta"));
    EXPECT_FALSE(folded_name_less("Zeta", "beta"));
    EXPECT_TRUE(folded_name_less("Game", "game 2"));  // a prefix comes first
    // With the first letters folded alike, the second ones decide: l comes before t. A hex escape
    // takes in every hex digit after it, so a name going on with a to f would need its literal
    // split.
    EXPECT_TRUE(folded_name_less("\xC3\x89lan", "\xC3\xA9toile"));  // É folds like é
    EXPECT_FALSE(folded_name_less("\xC3\xA9toile", "\xC3\x89lan"));

    std::vector<std::string> titles{"game", "Beta", "Game", "alpha"};
    // "game" and "Game" fold to the same name, so neither is less and the stable sort keeps their
    // input order. A tie-break on the raw bytes would put "Game" first.
    std::stable_sort(titles.begin(), titles.end(), folded_name_less);
    EXPECT_EQ(titles, (std::vector<std::string>{"alpha", "Beta", "game", "Game"}));

    // The first flag is set for the friends who are playing, the second for all but the offline
    // one. The input is mixed so that neither the input order nor the names alone give the
    // expected result.
    std::vector<steam::SteamFriend> friends{
        {"Aaron", "Offline", false, false},
        {"Zoe", "Online", false, true},
        {"yann", "Playing Chess", true, true},
        {"Bea", "Away", false, true},
        {"Xavier", "Playing Go", true, true},
    };
    std::stable_sort(friends.begin(), friends.end(), friend_order_less);
    std::vector<std::string> names;
    for (const auto& f : friends) names.push_back(f.name);
    // Playing friends come first, then the others who are not offline, then the offline ones, each
    // group by folded name. "Away" and "Online" share a group, so Bea precedes Zoe, and Aaron is
    // last despite his name.
    EXPECT_EQ(names, (std::vector<std::string>{"Xavier", "yann", "Bea", "Zoe", "Aaron"}));
}

}  // namespace
}  // namespace velto::ui
