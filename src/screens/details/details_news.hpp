// The details screen's news line: the latest Steam announcement of the game shown, read in a job.
#pragma once

#include "steam/news_friends.hpp"

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace velto::ui {
struct UiState;
}

namespace velto::screens {

using ui::UiState;

/// "Latest news, March 5, 2024: Patch 1.2. Fixes.", or empty for no item.
std::string news_line_text(const std::vector<steam::NewsItem>& items);

/// Reads the app's latest announcement; the line follows while the details show that game.
void start_news_job(UiState& state, std::int64_t game_id, std::uint32_t steam_app);
/// The job's result for `game_id`; dropped unless the details screen still shows that game.
void news_loaded(UiState& state, std::int64_t game_id, std::expected<std::vector<steam::NewsItem>, std::string> result);

}  // namespace velto::screens
