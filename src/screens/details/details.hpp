// The Play details screen of one game: opened at once with what the caches hold, filled when the
// game's full record arrives, with its facts, store copies, news line and the records its action
// buttons use. The action row itself is in details_actions.hpp, the screenshot viewer in
// screenshots.hpp.
#pragma once

#include "backend/db_thread.hpp"
#include "steam/news_friends.hpp"
#include "storage/games.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velto::ui {
struct UiState;
}

namespace velto::screens {

using ui::UiState;

/// Opens the details screen of the game at `index` of the current result (nothing for an index past
/// it): the placeholders from the page and cover caches at once, the full record asked for.
void open_game_details(UiState& state, std::uint64_t index);

/// Fills the screen from the full record of the game it shows. The caller has checked the game.
void fill_details_screen(UiState& state, const backend::db_result::Details& arrived);

/// The database result handler's part: fills the screen when the record is of the game it shows.
void details_screen_arrived(UiState& state, const backend::db_result::Details& arrived);

/// The record of `game` could not be read: while the screen shows it and has not been filled, it stops
/// loading and its status line says why ("Could not read the library: …"); a refill that fails keeps
/// what the screen shows.
void details_screen_failed(UiState& state, std::int64_t game, const std::string& message);

/// Asks again for the record of the game the screen shows, when it shows `game`.
void request_details_refill(UiState& state, std::int64_t game);

/// The news line of the game's newest announcement: "Latest news, {date}: {title}. {text}".
std::string news_text(const steam::NewsItem& item);
/// The news job's continuation: the line, or none when the job failed or found nothing.
void news_loaded(UiState& state, std::int64_t game, const std::optional<steam::NewsItem>& item);

// The screen's texts as plain values.

/// A byte count as "{} MB" (rounded, at least 1) under 1024 MB, else "{:.1} GB".
std::string size_text(std::uint64_t bytes);
/// One copy's line: "Steam: owned, installed", "Epic: ownership unknown, install status unknown".
std::string store_copy_line(const storage::LaunchTarget& target);
/// The edition, when there is one, then one line per copy, joined with line breaks.
std::string install_lines(const storage::GameDetails& details);
/// The facts block, with the free-space line when the drive is known; no leading white space.
std::string facts_block(const storage::GameDetails& details, const std::optional<backend::db_result::DriveSpace>& drive);
/// The Steam app id of the first Steam copy whose key is a decimal number (a leading "+" allowed).
std::optional<std::uint32_t> steam_app_of(std::span<const storage::LaunchTarget> targets);
/// "steam://uninstall/{key}" for the first installed Steam copy whose key is digits only.
std::optional<std::string> steam_uninstall_link(std::span<const storage::LaunchTarget> targets);

}  // namespace velto::screens
