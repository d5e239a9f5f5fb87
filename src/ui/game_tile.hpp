// Turning a game's row and its decoded cover into the tile record every game list shows: its texts,
// its colours taken from the cover, and the placeholder for a game whose data has not arrived.
#pragma once

#include "media/image_decode.hpp"
#include "storage/games.hpp"
#include "ui/rows.hpp"

#include <QImage>

#include <cstdint>
#include <optional>
#include <vector>

namespace velto::ui {

inline constexpr QRgb TILE_BACKGROUND = 0xff3c404a;
inline constexpr QRgb TILE_TEXT = 0xffebebeb;
inline constexpr QRgb TILE_DARK_TEXT = 0xff141418;
inline constexpr QRgb TILE_LIGHT_TEXT = 0xfff5f5f5;

/// The colours a tile takes from its cover: the cover's darkened average colour and the text colour
/// that reads on it.
struct CoverColours {
    QColor background;
    QColor text;
};

/// The colours of a packed RGB cover; none for a picture of another form.
std::optional<CoverColours> cover_colours(const QImage& cover);

/// The tile of list position `index`: a placeholder without `row`; otherwise its texts and, when a
/// packed RGB cover is given, the background from the cover's darkened average colour.
GameTile build_game_tile(std::uint64_t index, const std::optional<storage::GameRow>& row, std::optional<QImage> cover);
/// The same with the cover's colours already known (none: the default colours), for a grid that keeps
/// them with the cover instead of sampling it again for every tile it builds.
GameTile build_game_tile(std::uint64_t index, const storage::GameRow* row, const QImage* cover,
                         const std::optional<CoverColours>& colours);

/// The recently played row: one tile per (row, thumbnail) pair, up to the shorter list.
QList<GameTile> build_recent_tiles(const std::vector<storage::GameRow>& rows,
                                   const std::vector<std::optional<media::RgbPixelBuffer>>& thumbnails);

}  // namespace velto::ui
