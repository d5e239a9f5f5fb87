// The grid model's operations. Tile rewrites work from a snapshot of the row models, so rebuilding
// a tile (which reads the page and cover maps) never runs while a map is being changed.
#include "ui/grid_model.hpp"

#include "ui/game_tile.hpp"

#include <QDebug>
#include <QQmlEngine>

#include <algorithm>
#include <utility>

namespace velto::ui::grid_model {

namespace {

constexpr const char* TYPE_NAME = "velto::ui::grid_model::GridModel";

using Snapshot = std::vector<std::pair<std::uint64_t, std::shared_ptr<TileModel>>>;

// The copied shared pointers keep each row model alive through a rewrite, even if it leaves the
// map meanwhile.
Snapshot snapshot(const GridModel& model) { return {model.row_models.begin(), model.row_models.end()}; }

/// Rewrites the tiles of the cached rows whose index passes `affected`, position by position; the
/// tiles of game `drawn_for` show `drawn` when it is not null.
template <class Affected>
void refresh_tiles(const GridModel& model, const Affected& affected, std::int64_t drawn_for = 0, const QImage& drawn = {}) {
    for (const auto& [row, tiles] : snapshot(model)) {
        const qsizetype size = tiles->rows().size();
        for (qsizetype i = 0; i < size; ++i) {
            // With 6 columns, position 2 of row 3 is index 20. The check against count comes
            // before the predicate, which may look the index up in the id list.
            const std::uint64_t index = row * model.columns + static_cast<std::uint64_t>(i);
            if (index >= model.count || !affected(index)) continue;
            GameTile tile = grid_model_tile_at(model, index);
            // Only the picture is swapped; the tile's colours still come from the cached cover.
            if (!drawn.isNull() && (*model.ids)[index] == drawn_for) tile.cover = drawn;
            tiles->set_row(i, std::move(tile));
        }
    }
}

// For keep [4, 8), page 2 is at distance 2, page 7 at 0 and page 8 at 1. The added 1 is needed
// because the end is exclusive: without it page 8 would count as inside.
std::uint64_t distance_outside(std::uint64_t page, PageSpan keep) {
    if (page < keep.first) return keep.first - page;
    if (page >= keep.end) return page - keep.end + 1;
    return 0;
}

void clear_covers(GridModel& model) {
    model.covers.clear();
    model.cover_bytes = 0;
    model.cover_budget = COVER_BUDGET;
    model.cover_stamp = 0;
    // The covers, their byte total and the stamps start again together, but this number only
    // grows, so a decode asked for earlier can be told apart.
    ++model.cover_generation;
}

}  // namespace

GridModel::GridModel(QObject* parent) : QAbstractListModel(parent) {}

GridModel::~GridModel() = default;

int GridModel::rowCount(const QModelIndex& parent) const {
    // The list is flat, so a valid parent has no children.
    if (parent.isValid()) return 0;
    return static_cast<int>(std::min<std::uint64_t>(grid_model_row_count(*this), INT_MAX));
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    // Refuses indexes that are out of range, have a parent or belong to another model, before the
    // row number is made unsigned.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) || role != RowModelRole)
        return {};
    const auto tiles = grid_model_row_data(*this, static_cast<std::uint64_t>(index.row()));
    if (!tiles) return {};
    // The view gets a plain pointer, while the map's shared pointer keeps owning the row model.
    return QVariant::fromValue(static_cast<QObject*>(tiles.get()));
}

bool GridModel::setData(const QModelIndex&, const QVariant&, int) {
    qDebug().noquote() << QStringLiteral("%1 is read-only").arg(QLatin1StringView(TYPE_NAME));
    return false;
}

bool GridModel::insertRows(int, int, const QModelIndex&) {
    qDebug().noquote() << QStringLiteral("%1: inserting rows is not supported").arg(QLatin1StringView(TYPE_NAME));
    return false;
}

bool GridModel::removeRows(int, int, const QModelIndex&) {
    qDebug().noquote() << QStringLiteral("%1: removing rows is not supported").arg(QLatin1StringView(TYPE_NAME));
    return false;
}

QHash<int, QByteArray> GridModel::roleNames() const { return {{RowModelRole, "row_model"}}; }

std::pair<IdList, std::uint64_t> grid_model_ids(const GridModel& model) { return {model.ids, model.count}; }

// A linear search over the id list, so the cost grows with the result; with duplicate ids the
// first position wins.
std::optional<std::uint64_t> grid_model_index_of(const GridModel& model, std::int64_t game_id) {
    const auto& ids = *model.ids;
    const auto found = std::ranges::find(ids, game_id);
    if (found == ids.end()) return std::nullopt;
    return static_cast<std::uint64_t>(found - ids.begin());
}

// Index PAGE + 3 is position 3 of page 1. A page can hold fewer than PAGE rows, so the position is
// checked against its real size. The row is returned as a copy and outlives the page's eviction.
std::optional<GameRow> grid_model_cached_row(const GridModel& model, std::uint64_t index) {
    const auto page = model.pages.find(index / PAGE);
    if (page == model.pages.end() || index % PAGE >= page->second->size()) return std::nullopt;
    return (*page->second)[index % PAGE];
}

// Falls back in steps: a placeholder while the page is absent, the row's texts with default
// colours while there is no decoded cover, and otherwise the cover with its stored colours. A
// cover that failed to decode counts as none.
GameTile grid_model_tile_at(const GridModel& model, std::uint64_t index) {
    const auto page = model.pages.find(index / PAGE);
    if (page == model.pages.end() || index % PAGE >= page->second->size()) return build_game_tile(index, nullptr, nullptr, {});
    const GameRow& row = (*page->second)[index % PAGE];
    const auto entry = model.covers.find(row.id);
    if (entry == model.covers.end() || !entry->second.image) return build_game_tile(index, &row, nullptr, {});
    return build_game_tile(index, &row, &*entry->second.image, entry->second.colours);
}

// Rounds up so a partly filled last row counts: 13 games in 6 columns give 18 / 6 = 3 rows, and no
// games give 0. The setters keep columns at 1 or more, so the division is defined.
std::uint64_t grid_model_row_count(const GridModel& model) { return (model.count + model.columns - 1) / model.columns; }

// Building on first use writes to the mutable map through a const model, which lets data() call
// this. Later calls return the same row model until it is pruned or a reset clears the map.
std::shared_ptr<TileModel> grid_model_row_data(const GridModel& model, std::uint64_t row) {
    if (const auto cached = model.row_models.find(row); cached != model.row_models.end()) return cached->second;
    const std::uint64_t first = row * model.columns;
    if (first >= model.count) return nullptr;
    // A view may still point at a pruned row model until its delegate goes: delete it from the event loop.
    std::shared_ptr<TileModel> tiles(new TileModel, [](TileModel* m) { m->deleteLater(); });
    // The row model has no parent, so without this the QML engine could take ownership and garbage
    // collect an object the shared pointer still owns.
    QQmlEngine::setObjectOwnership(tiles.get(), QQmlEngine::CppOwnership);
    tiles->set_rows(collect_grid_row_tiles(model, first, std::min(model.count, first + model.columns)));
    model.row_models[row] = tiles;
    return tiles;
}

void grid_model_set_ids(GridModel& model, IdList ids, std::uint64_t count, std::uint64_t generation,
                        std::uint64_t columns, std::map<std::uint64_t, std::vector<GameRow>> pages) {
    // The reset opens before the first change and closes after the last, so views ask again only
    // once ids, count, columns and pages agree.
    model.begin_reset();
    // A null list is replaced by an empty one, because the other operations dereference ids
    // without checking.
    model.ids = ids ? std::move(ids) : std::make_shared<const std::vector<std::int64_t>>();
    model.generation = generation;
    // Keeps count within the list, so an index below count is a valid position in ids.
    model.count = std::min<std::uint64_t>(count, model.ids->size());
    model.columns = std::max<std::uint64_t>(columns, 1);
    model.pages.clear();
    for (auto& [page, rows] : pages) {
        // The map is walked in ascending order, so when more than 48 pages are given the lowest
        // numbered ones are kept.
        if (model.pages.size() == MAX_CACHED_PAGES) break;
        model.pages.emplace(page, std::make_shared<const std::vector<GameRow>>(std::move(rows)));
    }
    model.row_models.clear();
    model.end_reset();
}

// The ids, count and generation stay, so the grid keeps its length and shows placeholders until
// pages are delivered again.
void grid_model_reset(GridModel& model, bool drop_covers) {
    model.begin_reset();
    model.pages.clear();
    model.row_models.clear();
    if (drop_covers) clear_covers(model);
    model.end_reset();
}

bool grid_model_set_columns(GridModel& model, std::uint64_t columns) {
    columns = std::max<std::uint64_t>(columns, 1);
    if (columns == model.columns) return false;
    model.begin_reset();
    model.columns = columns;
    // Only row models depend on the column count: index 12 is in row 2 with 6 columns but in row 3
    // with 4. Pages are keyed by index and covers by game id, so both stay valid.
    model.row_models.clear();
    model.end_reset();
    return true;
}

void grid_model_apply_page(GridModel& model, std::uint64_t page, std::vector<GameRow> rows, PageSpan keep) {
    model.pages[page] = std::make_shared<const std::vector<GameRow>>(std::move(rows));
    while (model.pages.size() > MAX_CACHED_PAGES) {
        auto farthest = model.pages.end();
        std::uint64_t farthest_distance = 0;
        for (auto it = model.pages.begin(); it != model.pages.end(); ++it) {
            const std::uint64_t distance = distance_outside(it->first, keep);
            // Distance 0 marks a page inside keep, which is passed over. On a tie the later page
            // goes: with keep [10, 14), pages 4 and 19 are both at distance 6, and 19 is evicted.
            if (distance > 0 && distance >= farthest_distance) {
                farthest = it;
                farthest_distance = distance;
            }
        }
        if (farthest == model.pages.end()) break;  // every page is needed on screen
        model.pages.erase(farthest);
    }
    // The page just stored may itself have been the farthest and be gone again; rewriting its
    // tiles would then only produce placeholders.
    if (!model.pages.contains(page)) return;
    const std::uint64_t first = page * PAGE;
    refresh_tiles(model, [&](std::uint64_t index) { return index >= first && index < first + PAGE; });
}

void grid_model_apply_cover(GridModel& model, std::int64_t game_id, std::optional<QImage> image, std::uint64_t bytes,
                            QImage drawn) {
    // Advancing the stamp first makes the new entry the newest, so eviction reaches it last.
    ++model.cover_stamp;
    auto& entry = model.covers[game_id];
    // Takes off the old charge before adding the new one: replacing a 300-byte entry with 200
    // bytes turns a total of 1,000 into 900. A new entry starts at 0 bytes, so nothing is taken
    // off.
    model.cover_bytes -= entry.bytes;
    // The colours must be sampled before the image is moved into the entry on the next line.
    std::optional<CoverColours> colours = image ? cover_colours(*image) : std::nullopt;
    entry = CoverCacheEntry{std::move(image), bytes, model.cover_stamp, std::move(colours)};
    model.cover_bytes += bytes;
    std::vector<std::int64_t> evicted;
    // Removes the lowest stamp until the total fits. A cover larger than the whole budget empties
    // the cache, itself included.
    while (model.cover_bytes > model.cover_budget && !model.covers.empty()) {
        auto oldest = std::ranges::min_element(model.covers, {}, [](const auto& e) { return e.second.stamp; });
        model.cover_bytes -= oldest->second.bytes;
        evicted.push_back(oldest->first);
        model.covers.erase(oldest);
    }
    // An evicted picture is not shown, even when it was drawn for this game.
    if (!model.covers.contains(game_id)) drawn = {};
    // This reference keeps the id list alive for the predicate during the rewrite. Tiles of
    // evicted games are rebuilt as well, so they stop holding the pictures dropped from the cache.
    const IdList ids = model.ids;
    refresh_tiles(
        model,
        [&](std::uint64_t index) {
            const std::int64_t id = (*ids)[index];
            return id == game_id || std::ranges::find(evicted, id) != evicted.end();
        },
        game_id, drawn);
}

bool grid_model_has_cover(const GridModel& model, std::int64_t game_id) {
    const auto entry = model.covers.find(game_id);
    return entry != model.covers.end() && entry->second.image;
}

// Stamps only express order, so advancing the counter for a game without an entry does no harm.
void grid_model_touch_cover(GridModel& model, std::int64_t game_id) {
    ++model.cover_stamp;
    if (const auto entry = model.covers.find(game_id); entry != model.covers.end()) entry->second.stamp = model.cover_stamp;
}

void grid_model_prune_row_models(GridModel& model, std::uint64_t first, std::uint64_t end) {
    // A dropped row model is deleted later from the event loop, and the row is built afresh when a
    // view next asks for it.
    std::erase_if(model.row_models, [&](const auto& entry) { return entry.first < first || entry.first >= end; });
}

std::vector<storage::PageJob> build_page_jobs(const std::vector<std::uint64_t>& pages, const std::vector<std::int64_t>& ids) {
    std::vector<storage::PageJob> jobs;
    jobs.reserve(pages.size());
    for (const std::uint64_t page : pages) {
        // Both bounds are held to the list's length. With PAGE + 1 ids, page 1 gets a single id
        // and page 2 gets an empty list.
        const std::uint64_t first = std::min<std::uint64_t>(page * PAGE, ids.size());
        const std::uint64_t last = std::min<std::uint64_t>(ids.size(), first + PAGE);
        jobs.push_back({page, std::vector<std::int64_t>(ids.begin() + static_cast<std::ptrdiff_t>(first),
                                                        ids.begin() + static_cast<std::ptrdiff_t>(last))});
    }
    return jobs;
}

QList<GameTile> collect_grid_row_tiles(const GridModel& model, std::uint64_t start, std::uint64_t end) {
    QList<GameTile> tiles;
    // Returns before the unsigned subtraction, which would wrap to a huge reserve if end were
    // below start.
    if (end <= start) return tiles;
    tiles.reserve(static_cast<qsizetype>(end - start));
    for (std::uint64_t i = start; i < end; ++i) tiles.append(grid_model_tile_at(model, i));
    return tiles;
}

}  // namespace velto::ui::grid_model
