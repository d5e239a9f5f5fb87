// The art pages' shared picture (`refresh_art_menu`), their status line, the rows of the Downloads
// and More art sections, the SteamGridDB key's check and save, the search for missing art, and the
// jobs behind the counts and the keys.
#pragma once

#include "screens/art/art_texts.hpp"
#include "steam/art_progress.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace velto::ui {
struct UiState;
}

namespace velto::screens {

using ui::UiState;

/// The running art run's progress record, or null.
steam::ArtProgress* running_art(const UiState& state);

/// Pushes the art state into the window: labels, keys, ticks, lines, summary and status.
void refresh_art_menu(UiState& state);
/// Replaces the pages' status line and refreshes.
void set_steam_panel_status(UiState& state, std::string text);

/// The ticks of the five picture kinds from the live settings.
ArtTicks art_ticks(const UiState& state);

/// Sets the running art run's stop flag and says so; false when no run is under way.
bool stop_art_run(UiState& state);

/// Whether a pasted SteamGridDB key looks like one: 16 to 128 ASCII letters and digits.
bool steamgriddb_key_acceptable(std::string_view key);
/// Trims the text, empties the key field, and stores an acceptable key in a job; with `then_search`
/// the search for missing art follows a successful save.
void save_steamgriddb_key(UiState& state, std::string text, bool then_search);
/// Forgets the earlier misses and starts an art run; needs a ticked kind among the four.
void start_missing_art_search(UiState& state);

/// Counts the missing pictures in a job; the pages follow when the count arrives.
void refresh_art_counts(UiState& state);
/// For each art kind the Steam games still missing it, then the screenshots not downloaded yet.
std::expected<ArtCounts, std::string> count_missing_art(const std::filesystem::path& library);
/// Reads at start-up whether the keys and Steam's own art copies exist; the pages follow.
void start_read_art_keys(UiState& state);

/// The SteamGridDB page for API keys.
std::string steamgriddb_key_page();

/// The rows of the Downloads (0 to 5) and More art (0 to 2) sections.
void downloads_row(UiState& state, std::int64_t row);
void more_art_row(UiState& state, std::int64_t row);

}  // namespace velto::screens
