// Counts, play times, dates, the clock, badges and the orderings by name.
#include "ui/text_formats.hpp"

#include "storage/lower_case.hpp"

#include <fmt/format.h>

#include <array>
#include <ctime>

namespace velto::ui {

namespace {

constexpr std::int64_t SECONDS_PER_DAY = 86'400;

constexpr std::array<std::string_view, 12> MONTHS{
    "January", "February", "March", "April", "May", "June",
    "July", "August", "September", "October", "November", "December",
};

struct CivilDate {
    std::int64_t year;
    unsigned month;  // 1 to 12
    unsigned day;    // 1 to 31
};

// The proleptic Gregorian date of a day number counted from 1970-01-01, for any 64-bit day number
// that a second count can give (the arithmetic stays far inside 64 bits).
CivilDate civil_from_days(std::int64_t days) {
    const std::int64_t z = days + 719'468;  // days since 0000-03-01
    const std::int64_t era = (z >= 0 ? z : z - 146'096) / 146'097;
    const auto doe = static_cast<std::uint64_t>(z - era * 146'097);            // day of the 400-year era
    const std::uint64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;  // year of the era
    const std::uint64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);         // day of the March year
    const std::uint64_t mp = (5 * doy + 2) / 153;                              // month counted from March
    const auto day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
    const auto month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
    const std::int64_t year = static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day};
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::int64_t floor_mod(std::int64_t a, std::int64_t b) { return a - floor_div(a, b) * b; }

bool has_word(std::string_view words, std::string_view word) {
    while (true) {
        const std::size_t space = words.find(' ');
        if (words.substr(0, space) == word) return true;
        if (space == std::string_view::npos) return false;
        words.remove_prefix(space + 1);
    }
}

std::string_view text_or_empty(const std::optional<std::string>& text) {
    return text ? std::string_view(*text) : std::string_view();
}

BadgeItem badge(const char* icon, const char* label) {
    return BadgeItem{QString::fromLatin1(icon), QString::fromLatin1(label)};
}

}  // namespace

std::string format_count(std::uint64_t n) {
    const std::string digits = fmt::format("{}", n);
    std::string text;
    text.reserve(digits.size() + digits.size() / 3);
    for (std::size_t k = 0; k < digits.size(); ++k) {
        if (k > 0 && (digits.size() - k) % 3 == 0) text += ',';
        text += digits[k];
    }
    return text;
}

std::optional<std::string> format_play_time(std::optional<std::int64_t> minutes) {
    if (!minutes || *minutes <= 0) return std::nullopt;
    const std::int64_t m = *minutes;
    if (m < 60) return fmt::format("{} min", m);
    // Tenths of an hour, rounded to the nearest with halves up; worked in integers so that no play
    // time is too large to round exactly.
    const std::int64_t tenths = m / 6 + (m % 6 >= 3 ? 1 : 0);
    if (tenths == 10) return std::string("1 hour");
    std::int64_t whole = tenths / 10;
    const std::int64_t tenth = tenths % 10;
    if (tenth == 0) return fmt::format("{} hours", whole);
    if (whole < 100) return fmt::format("{}.{} hours", whole, tenth);
    // No decimal from 100 hours on; an exact half goes to the even neighbour.
    if (tenth > 5 || (tenth == 5 && whole % 2 == 1)) ++whole;
    return fmt::format("{} hours", whole);
}

std::string format_date(std::int64_t seconds, bool short_month) {
    const CivilDate date = civil_from_days(floor_div(seconds, SECONDS_PER_DAY));
    std::string_view month = MONTHS[date.month - 1];
    if (short_month) month = month.substr(0, 3);
    return fmt::format("{} {}, {}", month, date.day, date.year);
}

std::string clock_text(std::int64_t seconds_since_midnight) {
    const std::int64_t s = floor_mod(seconds_since_midnight, SECONDS_PER_DAY);
    const std::int64_t hour = s / 3600;
    const std::int64_t minute = (s / 60) % 60;
    const bool morning = s < 43'200;
    std::int64_t shown = morning ? hour : hour - 12;
    if (shown == 0) shown = 12;
    return fmt::format("{}:{:02} {}", shown, minute, morning ? "AM" : "PM");
}

std::string local_clock_text(std::chrono::system_clock::time_point now) {
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    // localtime_r reads the zone only once per process unless asked to read it again.
    tzset();
    std::tm local{};
    if (localtime_r(&t, &local) != nullptr)
        return clock_text(std::int64_t{local.tm_hour} * 3600 + local.tm_min * 60 + local.tm_sec);
    return clock_text(floor_mod(static_cast<std::int64_t>(t), SECONDS_PER_DAY));
}

std::vector<BadgeItem> game_badges(const storage::GameDetails& details) {
    std::vector<BadgeItem> badges;
    const std::string_view runs_on = text_or_empty(details.runs_on);
    if (has_word(runs_on, "windows")) badges.push_back(badge("windows", "Windows"));
    if (has_word(runs_on, "mac")) badges.push_back(badge("mac", "Mac"));
    if (has_word(runs_on, "linux")) badges.push_back(badge("linux", "Linux"));

    const std::string_view deck = text_or_empty(details.deck);
    if (deck == "verified")
        badges.push_back(badge("deck", "Steam Deck Verified"));
    else if (deck == "playable")
        badges.push_back(badge("deck", "Steam Deck Playable"));
    else if (deck == "unsupported")
        badges.push_back(badge("deck", "Not for Steam Deck"));

    const std::string_view controller = text_or_empty(details.controller);
    if (controller == "full")
        badges.push_back(badge("controller", "Full controller support"));
    else if (controller == "partial")
        badges.push_back(badge("controller", "Partial controller support"));
    return badges;
}

bool folded_name_less(std::string_view a, std::string_view b) {
    return storage::lower_case(a) < storage::lower_case(b);
}

bool friend_order_less(const steam::SteamFriend& a, const steam::SteamFriend& b) {
    if (a.playing != b.playing) return a.playing;
    if (a.online != b.online) return a.online;
    return folded_name_less(a.name, b.name);
}

}  // namespace velto::ui
