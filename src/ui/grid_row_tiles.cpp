// GridRowTiles: a copy of one row model's tiles at a time, kept in step with that model's changes.
#include "ui/grid_row_tiles.hpp"

#include <QDebug>

namespace velto::ui {

GridRowTiles::GridRowTiles(QObject* parent) : RowModel<GameTile>(parent) {}

void GridRowTiles::set_source(QObject* source) {
    auto* model = dynamic_cast<RowModel<GameTile>*>(source);
    if (source != nullptr && model == nullptr) qWarning() << "GridRowTiles: the source is not a model of game tiles";
    if (model == source_) return;
    if (source_) disconnect(source_, nullptr, this, nullptr);
    source_ = model;
    if (model) {
        // A row model changes by its tiles in place and by a longer or shorter tail.
        connect(model, &QAbstractItemModel::dataChanged, this, &GridRowTiles::take_tiles);
        connect(model, &QAbstractItemModel::rowsInserted, this, &GridRowTiles::take_tiles);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &GridRowTiles::take_tiles);
        connect(model, &QAbstractItemModel::modelReset, this, &GridRowTiles::take_tiles);
    }
    take_tiles();
    Q_EMIT source_changed();
}

void GridRowTiles::take_tiles() { set_rows(source_ ? source_->rows() : QList<GameTile>()); }

}  // namespace velto::ui
