// The tile builder: pure, so the grid can call it for every tile change without touching the disk.
#include "ui/game_tile.hpp"

#include "ui/text_formats.hpp"

#include <QStringBuilder>

#include <algorithm>

namespace velto::ui {

namespace {

// An absent value becomes a null QString, so a tile shows a missing developer, publisher, store or
// play time as empty text.
QString text(const std::optional<std::string>& value) {
    return value ? QString::fromStdString(*value) : QString();
}

}  // namespace

// Samples evenly spaced pixels instead of reading the whole picture, averages each channel and
// darkens the result. The format check comes first because the loop reads raw memory as three
// bytes a pixel.
std::optional<CoverColours> cover_colours(const QImage& cover) {
    // About 2,000 pixels, darkened by a fifth.
    if (cover.format() != QImage::Format_RGB888) return std::nullopt;
    const auto width = static_cast<std::uint64_t>(cover.width());
    const std::uint64_t n = width * static_cast<std::uint64_t>(cover.height());
    // A 600 by 900 cover has 540,000 pixels, so every 270th is read, 2,000 in all. Below 2,000
    // pixels the division gives 0, and the minimum of 1 keeps the loop moving.
    const std::uint64_t step = std::max<std::uint64_t>(1, n / 2000);
    const uchar* bits = cover.constBits();
    const auto line = static_cast<std::uint64_t>(cover.bytesPerLine());
    std::uint64_t sum[3] = {0, 0, 0};
    std::uint64_t count = 0;
    for (std::uint64_t i = 0; i < n; i += step) {
        // Scan lines can be padded, so the row offset uses the stride: at width 5 the pixels take
        // 15 bytes, but an aligned line takes 16.
        const uchar* pixel = bits + (i / width) * line + (i % width) * 3;
        for (int c = 0; c < 3; ++c) sum[c] += pixel[c];
        ++count;
    }
    if (count == 0) count = 1;
    int channel[3];
    for (int c = 0; c < 3; ++c)
        channel[c] = static_cast<int>(std::clamp(static_cast<double>(sum[c] / count) * 0.8, 0.0, 255.0));
    // The weights add up to 1, so a grey keeps its value: an average of 180 darkens to 144 and
    // gets dark text, while 100 darkens to 80 and gets light text.
    const double luma = 0.299 * channel[0] + 0.587 * channel[1] + 0.114 * channel[2];
    return CoverColours{QColor(channel[0], channel[1], channel[2]), QColor::fromRgba(luma > 140 ? TILE_DARK_TEXT : TILE_LIGHT_TEXT)};
}

// Samples the colours here, then passes the row and cover on as pointers, where null stands for
// absent. They point at this call's arguments, and the tile keeps copies.
GameTile build_game_tile(std::uint64_t index, const std::optional<storage::GameRow>& row, std::optional<QImage> cover) {
    const std::optional<CoverColours> colours = cover ? cover_colours(*cover) : std::nullopt;
    return build_game_tile(index, row ? &*row : nullptr, cover ? &*cover : nullptr, colours);
}

GameTile build_game_tile(std::uint64_t index, const storage::GameRow* row, const QImage* cover,
                         const std::optional<CoverColours>& colours) {
    GameTile tile;
    tile.index = static_cast<int>(index);
    // The index is set before this return, so a placeholder still knows its list position.
    if (row == nullptr) {
        tile.background = QColor::fromRgba(0);
        tile.text_color = QColor::fromRgba(0);
        return tile;
    }
    const QString year_text = row->release_year ? QString::number(*row->release_year) : QStringLiteral("Unknown year");
    tile.title = QString::fromStdString(row->title);
    tile.platform = QString::fromStdString(row->platform);
    // Each text is built in one allocation: a row scrolled into view builds one tile a game.
    tile.subtitle = tile.platform % QStringLiteral(" \u00b7 ") % year_text;
    tile.accessible_label = tile.title % QStringLiteral(", ") % tile.subtitle % QStringLiteral(", ") %
                            (row->installed ? QStringLiteral("installed") : QStringLiteral("not installed"));
    tile.background = colours ? colours->background : QColor::fromRgba(TILE_BACKGROUND);
    tile.text_color = colours ? colours->text : QColor::fromRgba(TILE_TEXT);
    // The "Unknown year" wording stays in the subtitle and the spoken label; the year field itself
    // is left empty.
    tile.year = row->release_year ? year_text : QString();
    tile.developer = text(row->developer);
    tile.publisher = text(row->publisher);
    tile.store = text(row->store);
    tile.play_time = text(format_play_time(row->play_minutes));
    if (row->last_played) tile.last_played = QString::fromStdString(format_date(*row->last_played, true));
    tile.favorite = row->favorite;
    tile.installed = row->installed;
    tile.has_cover = cover != nullptr;
    tile.loaded = true;
    // QImage shares its pixels implicitly, so this copy is cheap, and the tile keeps the picture
    // alive after the cache lets it go.
    if (cover != nullptr) tile.cover = *cover;
    return tile;
}

QList<GameTile> build_recent_tiles(const std::vector<storage::GameRow>& rows,
                                   const std::vector<std::optional<media::RgbPixelBuffer>>& thumbnails) {
    // The two lists are paired by position, and stopping at the shorter one keeps both lookups in
    // range.
    const std::size_t n = std::min(rows.size(), thumbnails.size());
    QList<GameTile> tiles;
    tiles.reserve(static_cast<qsizetype>(n));
    for (std::size_t k = 0; k < n; ++k) {
        std::optional<QImage> cover;
        if (thumbnails[k]) cover = thumbnails[k]->to_image();
        tiles.append(build_game_tile(k, rows[k], std::move(cover)));
    }
    return tiles;
}

}  // namespace velto::ui
