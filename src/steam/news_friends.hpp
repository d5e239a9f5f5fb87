// The latest announcements of one game, and the person's Steam friends with what they are doing.
#pragma once

#include "steam/steam_friend.hpp"
#include "steam/web.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velto::steam {

struct NewsItem {
    std::string title;
    std::string text;       ///< one plain line of at most 300 characters, then "…" when cut
    std::int64_t date = 0;  ///< Unix seconds; 0 when Steam gave none
    friend bool operator==(const NewsItem&, const NewsItem&) = default;
};

/// A news text longer than this many characters is cut.
inline constexpr std::size_t NEWS_TEXT_LIMIT = 300;
/// At most this many ids go into one player-summaries request.
inline constexpr std::size_t FRIENDS_BATCH = 100;

/// `text` as one line: its non-empty lines trimmed and joined with single spaces, cut at a word
/// (and its trailing ",", ":", ";") after NEWS_TEXT_LIMIT characters, with "…" appended.
std::string news_line(std::string_view plain);

/// One news entry, or none when it has no text "title".
std::optional<NewsItem> read_news_item(const Json& entry);

/// The latest `count` announcements of an app, in answer order; no news is an empty list.
SteamResult<std::vector<NewsItem>> steam_news(HttpGet& http, std::uint32_t app_id, std::uint64_t count,
                                              const SteamEndpoints& endpoints = steam_endpoints());

/// One friend of a player-summaries element.
SteamFriend read_friend_summary(const Json& player);

/// Playing first, then online, then by name in lower case; equal friends keep their order.
void sort_friends(std::vector<SteamFriend>& friends);

/// Every friend with a state, sorted. Friend ids that are not all ASCII digits are dropped.
SteamResult<std::vector<SteamFriend>> steam_friends(HttpGet& http, std::string_view key, std::uint64_t steamid,
                                                    const SteamEndpoints& endpoints = steam_endpoints());

}  // namespace velto::steam
