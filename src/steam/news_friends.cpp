// News lines and the friends list.
#include "steam/news_friends.hpp"

#include "steam/info.hpp"
#include "storage/lower_case.hpp"
#include "storage/text.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace velto::steam {

namespace {

// Empty text is refused explicitly, because all_of over no characters is true. The number's length
// and range are not checked, so "7" passes. What counts is that no "&" or "," can slip into the
// query that steam_friends builds.
bool is_steam_id_text(std::string_view id) {
    return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The byte length of the first `count` characters of `text` (all of it when it is shorter).
std::size_t prefix_bytes(std::string_view text, std::size_t count, bool& longer) {
    // Counts decoded characters while `at` moves in bytes, so a cut at the returned length does
    // not split a multi-byte character.
    std::size_t at = 0;
    for (std::size_t seen = 0; seen < count && at < text.size(); ++seen) {
        char32_t c = 0;
        const std::size_t length = storage::decode_utf8_at(text, at, c);
        // A length of 0 would leave `at` where it is and use up the count without moving on. Such
        // a byte is stepped over and counts as one character.
        at += length == 0 ? 1 : length;
    }
    // A text of exactly `count` characters ends with `at` at its size and is not longer, so
    // news_line returns it without "…".
    longer = at < text.size();
    return at;
}

}  // namespace

std::string news_line(std::string_view plain) {
    std::string line;
    std::size_t start = 0;
    // With `<=` an empty text or one ending in a line break gets one last pass with an empty
    // piece, which adds nothing. After the last line `end` is the size, so `start` becomes size +
    // 1 and the loop ends.
    while (start <= plain.size()) {
        auto end = plain.find('\n', start);
        if (end == std::string_view::npos) end = plain.size();
        const auto piece = storage::trim_white_space(plain.substr(start, end - start));
        if (!piece.empty()) {
            if (!line.empty()) line.push_back(' ');
            line.append(piece);
        }
        start = end + 1;
    }
    bool longer = false;
    const std::size_t cut = prefix_bytes(line, NEWS_TEXT_LIMIT, longer);
    if (!longer) return line;
    line.resize(cut);
    // The cut may fall inside a word, so the text goes back to its last space. A text without a
    // space keeps the hard cut.
    if (const auto space = line.rfind(' '); space != std::string::npos) line.resize(space);
    // Loops because several of these can stand in a row: "patch notes :" loses the colon and then
    // the space before it.
    while (!line.empty() && (line.back() == ' ' || line.back() == ',' || line.back() == ':' || line.back() == ';')) {
        line.pop_back();
    }
    // The "…" comes on top of the limit, so a cut line can have NEWS_TEXT_LIMIT + 1 characters.
    return line + "\u2026";
}

// Only the title decides whether an entry counts. A missing date becomes 0 and missing contents
// become an empty text.
std::optional<NewsItem> read_news_item(const Json& entry) {
    const auto title = json_text(member(entry, "title"));
    if (!title) return std::nullopt;
    NewsItem item;
    item.title = std::string(storage::trim_white_space(*title));
    item.date = json_integer(member(entry, "date")).value_or(0);
    // The BBCode is converted before news_line measures the text, so the limit applies to the
    // converted text and not to the raw contents.
    item.text = news_line(bbcode_to_text(json_text(member(entry, "contents")).value_or(std::string())));
    return item;
}

SteamResult<std::vector<NewsItem>> steam_news(HttpGet& http, std::uint32_t app_id, std::uint64_t count,
                                              const SteamEndpoints& endpoints) {
    auto answer = steam_get_json(
        http, fmt::format("{}/ISteamNews/GetNewsForApp/v2/?appid={}&count={}&maxlength=0"
                          "&feeds=steam_community_announcements",
                          endpoints.web_api, app_id, count));
    if (!answer) return std::unexpected(answer.error());
    return collect_list(member(member(*answer, "appnews"), "newsitems"), read_news_item);
}

SteamFriend read_friend_summary(const Json& player) {
    SteamFriend person;
    person.name = json_text(member(player, "personaname")).value_or("Someone");
    const auto game = json_text(member(player, "gameextrainfo"));
    const auto state = json_integer(member(player, "personastate")).value_or(0);
    person.playing = game.has_value();
    person.online = state != 0;
    // A game wins over the state for the status text, while `online` follows the state alone.
    // State 0 with a game therefore gives "Playing ..." with `online` false, and state 3 without a
    // game gives "Away" with `online` true.
    if (game) person.status = "Playing " + *game;
    else if (state == 3 || state == 4) person.status = "Away";
    else if (state == 0) person.status = "Offline";
    else person.status = "Online";
    return person;
}

// Lower-cases each name once up front instead of in every comparison, sorts the pairs and moves
// the friends back into the same vector.
void sort_friends(std::vector<SteamFriend>& friends) {
    struct Keyed {
        std::string lower_name;
        SteamFriend person;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(friends.size());
    // Braced initializers are evaluated left to right, so the name is read before `person` is
    // moved from.
    for (auto& person : friends) keyed.push_back({storage::lower_case(person.name), std::move(person)});
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        // Where the flags differ, the friend whose flag is set goes first: "zoe" in a game comes
        // before "adam" who is only online. Names are compared only when both flags match.
        if (a.person.playing != b.person.playing) return a.person.playing;
        if (a.person.online != b.person.online) return a.person.online;
        return a.lower_name < b.lower_name;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i) friends[i] = std::move(keyed[i].person);
}

SteamResult<std::vector<SteamFriend>> steam_friends(HttpGet& http, std::string_view key, std::uint64_t steamid,
                                                    const SteamEndpoints& endpoints) {
    const std::string encoded_key = url_encode(key);
    auto list = steam_get_json(http, fmt::format("{}/ISteamUser/GetFriendList/v1/?key={}&steamid={}&relationship=friend",
                                                 endpoints.web_api, encoded_key, steamid));
    if (!list) return std::unexpected(list.error());
    // The ids go unencoded into a query beside the key: only plain SteamID64s may.
    const auto ids = collect_list(member(member(*list, "friendslist"), "friends"), [](const Json& entry) {
        auto id = json_text(member(entry, "steamid"));
        return id && is_steam_id_text(*id) ? id : std::nullopt;
    });

    std::vector<SteamFriend> friends;
    // 250 ids make three requests, of 100, 100 and 50. Without ids no request is sent and the
    // result is an empty list.
    for (std::size_t start = 0; start < ids.size(); start += FRIENDS_BATCH) {
        const auto end = std::min(ids.size(), start + FRIENDS_BATCH);
        std::string joined;
        for (std::size_t i = start; i < end; ++i) {
            if (i > start) joined.push_back(',');
            joined.append(ids[i]);
        }
        auto summaries = steam_get_json(http, fmt::format("{}/ISteamUser/GetPlayerSummaries/v2/?key={}&steamids={}",
                                                          endpoints.web_api, encoded_key, joined));
        // One failed batch fails the whole call, and the friends already gathered are dropped
        // rather than returned as a partial list.
        if (!summaries) return std::unexpected(summaries.error());
        const Json& players = member(member(*summaries, "response"), "players");
        // An answer without a players array adds nobody, and the next batch is still asked.
        if (!players.is_array()) continue;
        for (const auto& player : players) friends.push_back(read_friend_summary(player));
    }
    // Sorted once after the last batch, because the order has to hold across batches.
    sort_friends(friends);
    return friends;
}

}  // namespace velto::steam
