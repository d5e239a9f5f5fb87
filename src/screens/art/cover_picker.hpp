// Changing a game's cover: the picker opened from the details screen, the search for SteamGridDB's
// covers with their previews, moving along the candidates, and saving the chosen one.
#pragma once

#include "input/actions.hpp"
#include "media/image_decode.hpp"
#include "steam/art_sources.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace velto::ui {
struct UiState;
}

namespace velto::screens {

using ui::UiState;

/// The covers a search found, each with its preview when it could be had.
struct FoundCover {
    steam::SteamGridDbImage image;
    std::optional<media::RgbPixelBuffer> preview;
};
/// What a search posts: the game and the search it belongs to, and the covers or the error's text.
struct CoverSearchResult {
    std::int64_t game_id = 0;
    std::uint64_t generation = 0;
    std::expected<std::vector<FoundCover>, std::string> covers;
};

inline constexpr const char* NO_STEAMGRIDDB_KEY_TEXT =
    "Other covers come from SteamGridDB. Add your free SteamGridDB key under Settings > More art, then try again.";
inline constexpr const char* NO_OTHER_COVERS_TEXT = "SteamGridDB has no other covers for this game.";

/// Opens the picker for the game and its Steam app and starts a search; earlier candidates go.
void open_cover_picker(UiState& state, std::int64_t game_id, std::uint32_t steam_app);
/// The search's work, on its own thread: the key, SteamGridDB's covers (at most 12) and previews.
CoverSearchResult search_covers(std::int64_t game_id, std::uint32_t steam_app, std::uint64_t generation);
/// A search's result; one of another search, another game or a closed picker is dropped.
void cover_candidates_loaded(UiState& state, CoverSearchResult result);

/// One input action while the picker is open.
void cover_picker_action(UiState& state, input::Action action);
/// Saves the candidate at `index` of the tiles shown; any other index does nothing.
void choose_cover(UiState& state, std::int64_t index);
/// A save's end for `game_id`: the grid, the home row and the details always follow; the picker
/// closes (or shows the error) only while it still shows that game.
void cover_saved(UiState& state, std::int64_t game_id, std::expected<void, std::string> result);

}  // namespace velto::screens
