// The game grid's model: a list model of grid rows, each row itself a list model of game tiles. It
// knows every id of the current result but keeps only the delivered pages (at most 48) and decoded
// covers within a byte budget, builds row models only for rows a view asks for, and rewrites single
// tile positions as pages and covers arrive. UI thread only.
#pragma once

// The moc does not need the storage types and cannot parse the standard headers they bring in.
#ifndef Q_MOC_RUN
#include "storage/games.hpp"
#include "ui/game_tile.hpp"
#endif
#include "ui/row_model.hpp"
#include "ui/rows.hpp"

#include <QAbstractListModel>
#include <QImage>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace velto::ui::grid_model {

using storage::GameRow;
using storage::PAGE;

inline constexpr std::size_t MAX_CACHED_PAGES = 48;
inline constexpr std::uint64_t COVER_BUDGET = 134'217'728;
/// What a cover that could not be decoded is charged with.
inline constexpr std::uint64_t FAILED_COVER_BYTES = 64;

using IdList = std::shared_ptr<const std::vector<std::int64_t>>;
using TileModel = RowModel<GameTile>;

struct CoverCacheEntry {
    std::optional<QImage> image;  ///< none: the cover file could not be decoded
    std::uint64_t bytes = 0;
    std::uint64_t stamp = 0;
    /// The tile colours the picture gives, taken once when it arrives.
    std::optional<CoverColours> colours{};
};

/// Pages [first, end) that eviction must keep: those the visible rows and their margin overlap.
struct PageSpan {
    std::uint64_t first = 0;
    std::uint64_t end = 0;
};

class GridModel final : public QAbstractListModel {
    Q_OBJECT

public:
    /// The one role: the row's tile model.
    static constexpr int RowModelRole = Qt::UserRole + 1;

    explicit GridModel(QObject* parent = nullptr);
    ~GridModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    bool insertRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    QHash<int, QByteArray> roleNames() const override;

    // The state, read by the grid operations below; changed only through them.
    IdList ids = std::make_shared<const std::vector<std::int64_t>>();
    /// The query generation `ids` came from: page loads are asked for and accepted under it alone,
    /// so rows built from one result never land at positions of another.
    std::uint64_t generation = 0;
    std::uint64_t count = 0;
    std::uint64_t columns = 1;
    std::map<std::uint64_t, std::shared_ptr<const std::vector<GameRow>>> pages;
    mutable std::map<std::uint64_t, std::shared_ptr<TileModel>> row_models;
    std::map<std::int64_t, CoverCacheEntry> covers;
    std::uint64_t cover_bytes = 0;
    std::uint64_t cover_budget = COVER_BUDGET;
    std::uint64_t cover_stamp = 0;
    /// Advanced whenever the covers are dropped: decodes asked for before then are stale.
    std::uint64_t cover_generation = 0;

    /// The reset notification for the views (a new result, dropped data or a new column count).
    void begin_reset() { beginResetModel(); }
    void end_reset() { endResetModel(); }
};

/// A second reference to the id list, valid after the model changes, and its length.
std::pair<IdList, std::uint64_t> grid_model_ids(const GridModel& model);
std::optional<std::uint64_t> grid_model_index_of(const GridModel& model, std::int64_t game_id);
std::optional<GameRow> grid_model_cached_row(const GridModel& model, std::uint64_t index);
GameTile grid_model_tile_at(const GridModel& model, std::uint64_t index);
std::uint64_t grid_model_row_count(const GridModel& model);
/// The row's tile model, built on first use; none for a row past the end.
std::shared_ptr<TileModel> grid_model_row_data(const GridModel& model, std::uint64_t row);

/// A new result: its ids, their count, the query generation they came from, the grid's columns
/// (0 counts as 1) and the pages of it already loaded. Other pages and the row models go, covers
/// stay; the views are reset once, and find the given pages in place.
void grid_model_set_ids(GridModel& model, IdList ids, std::uint64_t count, std::uint64_t generation,
                        std::uint64_t columns, std::map<std::uint64_t, std::vector<GameRow>> pages = {});
/// Drops pages and row models, and with `drop_covers` the cover cache too; the views are reset.
void grid_model_reset(GridModel& model, bool drop_covers);
/// A new column count: row models go and the views are reset when it differs. Returns whether it did.
bool grid_model_set_columns(GridModel& model, std::uint64_t columns);
/// Stores a page, evicts the pages farthest from `keep` while more than 48 are held (never one
/// inside `keep`), and rewrites the cached tiles of the stored page.
void grid_model_apply_page(GridModel& model, std::uint64_t page, std::vector<GameRow> rows, PageSpan keep);
/// Stores a cover (none for one that failed), evicts the least recently used ones while over budget,
/// and rewrites the cached tiles of the stored and evicted games. A `drawn` picture (the cover in the
/// form the renderer draws) goes to the stored game's tiles in place of the cached one; the cache
/// keeps only `image`, which alone counts against the budget.
void grid_model_apply_cover(GridModel& model, std::int64_t game_id, std::optional<QImage> image, std::uint64_t bytes,
                            QImage drawn = {});
/// Whether the cache holds a decoded cover of `game_id` (not one that failed).
bool grid_model_has_cover(const GridModel& model, std::int64_t game_id);
/// Marks the cover of `game_id` as just seen on screen.
void grid_model_touch_cover(GridModel& model, std::int64_t game_id);
/// Drops the row models outside [first, end); the views are not told.
void grid_model_prune_row_models(GridModel& model, std::uint64_t first, std::uint64_t end);

/// The page loads for `pages`, each with its own copy of the page's ids.
std::vector<storage::PageJob> build_page_jobs(const std::vector<std::uint64_t>& pages, const std::vector<std::int64_t>& ids);
/// The tiles of indices [start, end), in order.
QList<GameTile> collect_grid_row_tiles(const GridModel& model, std::uint64_t start, std::uint64_t end);

}  // namespace velto::ui::grid_model
