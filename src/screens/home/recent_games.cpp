// The recently played games job and its continuation.
#include "screens/home/recent_games.hpp"

#include "logging/logging.hpp"
#include "screens/library/play_hero.hpp"
#include "storage/library.hpp"
#include "ui/game_tile.hpp"
#include "ui/image_view.hpp"
#include "ui/jobs.hpp"
#include "ui/ui_state.hpp"

#include <algorithm>
#include <utility>

namespace velto::screens {

// Uses nothing but its arguments and its own connection, so it can run in a job. Errors are
// reduced to their message text, which load_recent_games logs.
std::expected<RecentGames, std::string> read_recent_games(const std::filesystem::path& library_path,
                                                          const std::filesystem::path& data_dir, std::uint8_t art_style) {
    auto conn = storage::open_library_read_only(library_path);
    if (!conn) return std::unexpected(conn.error().message);
    auto rows = storage::recently_played_games(*conn, RECENT_GAMES, art_style);
    if (!rows) return std::unexpected(rows.error().message);
    RecentGames games;
    games.pictures.reserve(rows->size());
    for (const storage::GameRow& row : *rows) {
        std::optional<media::RgbPixelBuffer> picture;
        if (row.thumb) {
            if (auto decoded = media::decode_image_file_rgb(data_dir / *row.thumb)) picture = std::move(*decoded);
        }
        // One entry is added for each row, an empty one included, so that picture i always belongs
        // to row i. Skipping a missing picture would shift all later ones to the wrong game.
        games.pictures.push_back(std::move(picture));
    }
    // The rows are moved only now because the loop above still reads them.
    games.rows = std::move(*rows);
    return games;
}

// With the focus on place 3 and game 42 there, the result is 0 if game 42 is now first. If it is
// gone and two games remain, the result is min(3, 1) = 1.
std::optional<std::uint64_t> carry_home_focus(std::optional<std::uint64_t> focus, std::span<const storage::GameRow> old_rows,
                                              std::span<const storage::GameRow> new_rows) {
    if (!focus || new_rows.empty()) return std::nullopt;
    // A focus beyond the old list has no game to follow and goes straight to the clamp at the end.
    if (*focus < old_rows.size()) {
        const std::int64_t id = old_rows[*focus].id;
        const auto found = std::ranges::find(new_rows, id, &storage::GameRow::id);
        if (found != new_rows.end()) return static_cast<std::uint64_t>(found - new_rows.begin());
    }
    return std::min<std::uint64_t>(*focus, new_rows.size() - 1);
}

void load_recent_games(ui::UiState& state) {
    // The job carries the number it started with. If call 4 begins while call 3 is still reading,
    // the answer of call 3 no longer matches and recent_games_loaded drops it.
    const std::uint64_t generation = ++state.recent_generation;
    ui::start_job(
        [library = state.library_path(), data_dir = state.data_dir, art_style = state.app_settings.grid_art,
         software = ui::ImageView::software_renderer()] {
            auto read = read_recent_games(library, data_dir, art_style);
            if (read) {
                read->cards = ui::build_recent_tiles(read->rows, read->pictures);
                for (ui::GameTile& card : read->cards) card.cover = ui::ImageView::drawn_form(card.cover, software);
            }
            return read;
        },
        [generation](std::expected<RecentGames, std::string> read) {
            if (!read) {
                // A failed read leaves the cards and the focus as they were.
                logging::target("velto::ui").warn("couldn't read recently played games: {}", read.error());
                return;
            }
            ui::with_ui_state([&](ui::UiState& borrowed) { recent_games_loaded(borrowed, generation, std::move(*read)); });
        });
}

void recent_games_loaded(ui::UiState& state, std::uint64_t generation, RecentGames games) {
    if (generation != state.recent_generation) return;
    // Has to run while the state still holds the old rows, since the focused game's id is looked
    // up in them.
    const std::optional<std::uint64_t> focus = carry_home_focus(
        state.home_focus ? std::optional(state.home_focus_index) : std::nullopt, state.recent_games, games.rows);
    state.home_focus = focus.has_value();
    state.home_focus_index = focus.value_or(0);
    if (ui::MainWindow* window = state.window.upgrade())
        window->state().set_recent_games(std::cmp_equal(games.cards.size(), games.rows.size())
                                             ? std::move(games.cards)
                                             : ui::build_recent_tiles(games.rows, games.pictures));
    // Moved last: the carried focus needs the old list, and the tiles may still be built from the
    // new one.
    state.recent_games = std::move(games.rows);
    refresh_home_rows_visibility(state);
}

}  // namespace velto::screens
