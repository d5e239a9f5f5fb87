// GridRowTiles: a copy of one grid row's tiles at a time, kept in step with that row's tile model.
#include "ui/grid_row_tiles.hpp"

#include "ui/grid_model.hpp"

#include <QDebug>

namespace velto::ui {

GridRowTiles::GridRowTiles(QObject* parent) : RowModel<GameTile>(parent) {}

QObject* GridRowTiles::grid_model() const { return grid_; }

void GridRowTiles::set_grid_model(QObject* model) {
    auto* grid = qobject_cast<grid_model::GridModel*>(model);
    if (model != nullptr && grid == nullptr) qWarning() << "GridRowTiles: the grid model is not a game grid model";
    if (grid == grid_) return;
    disconnect(reset_);
    grid_ = grid;
    // A new result keeps the row items: one that the list hands the same row index again is not told
    // of it, and would go on showing the old result's games of that row.
    if (grid) reset_ = connect(grid, &QAbstractItemModel::modelReset, this, &GridRowTiles::find_row);
    find_row();
    Q_EMIT grid_model_changed();
}

void GridRowTiles::set_row_index(int row) {
    if (row == row_index_) return;
    row_index_ = row;
    find_row();
    Q_EMIT row_index_changed();
}

void GridRowTiles::find_row() {
    std::shared_ptr<grid_model::TileModel> found;
    if (grid_ && row_index_ >= 0) found = grid_model::grid_model_row_data(*grid_, static_cast<std::uint64_t>(row_index_));
    RowModel<GameTile>* model = found.get();
    if (model == source_) return;
    // The item shows another row now: the old row's changes must not reach it again.
    disconnect(follow_);
    source_ = model;
    // A row model tells of every change to its tiles, in place or by a longer or shorter tail, with
    // this one signal.
    if (model) follow_ = connect(model, &RowListModel::records_changed, this, &GridRowTiles::take_tiles);
    take_tiles();
    Q_EMIT source_changed();
}

void GridRowTiles::take_tiles() { set_rows(source_ ? source_->rows() : QList<GameTile>()); }

}  // namespace velto::ui
