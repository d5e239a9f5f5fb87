// The Play home row's games: the job that reads the recently played games and their thumbnails, and
// the continuation that shows them and carries the focused card over to the new list.
#pragma once

#include "media/image_decode.hpp"
#include "storage/games.hpp"
#include "ui/rows.hpp"

#include <QList>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velto::ui {
struct UiState;
}

namespace velto::screens {

/// The most games the home row shows.
inline constexpr std::size_t RECENT_GAMES = 10;

/// What one read brings: the rows, newest first, and beside each its decoded thumbnail, if any;
/// from the job also the home row's cards, their pictures in the form they are drawn in, so that
/// showing them converts nothing on the UI thread.
struct RecentGames {
    std::vector<storage::GameRow> rows;
    std::vector<std::optional<media::RgbPixelBuffer>> pictures;
    QList<ui::GameTile> cards;
};

/// Reads the current profile's recently played games from the library at `library_path` on a
/// read-only connection of its own, with banner thumbnails for art style 1 and covers for the others,
/// and decodes each thumbnail below `data_dir`. A thumbnail that is missing or unreadable gives no
/// picture; only a failed read of the library is an error.
std::expected<RecentGames, std::string> read_recent_games(const std::filesystem::path& library_path,
                                                          const std::filesystem::path& data_dir, std::uint8_t art_style);

/// Where the focused home card goes when the row's games change: to the same game's new place, else
/// its old place within the new list; nowhere when the list is empty or nothing was focused.
std::optional<std::uint64_t> carry_home_focus(std::optional<std::uint64_t> focus, std::span<const storage::GameRow> old_rows,
                                              std::span<const storage::GameRow> new_rows);

/// Starts the read in a job. Each call supersedes the ones before it: an older answer that arrives
/// later (a read begun before a profile switch) is dropped.
void load_recent_games(ui::UiState& state);

/// The job's continuation: with the answer of the newest call, shows the games and refreshes the
/// home row's visibility and focus.
void recent_games_loaded(ui::UiState& state, std::uint64_t generation, RecentGames games);

}  // namespace velto::screens
