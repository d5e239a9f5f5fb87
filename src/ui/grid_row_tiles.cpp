// GridRowTiles: a copy of one row model's tiles at a time, kept in step with that model's changes.
#include "ui/grid_row_tiles.hpp"

#include <QDebug>

namespace velto::ui {

GridRowTiles::GridRowTiles(QObject* parent) : RowModel<GameTile>(parent) {}

void GridRowTiles::set_source(QObject* source) {
    auto* model = dynamic_cast<RowModel<GameTile>*>(source);
    if (source != nullptr && model == nullptr) qWarning() << "GridRowTiles: the source is not a model of game tiles";
    if (model == source_) return;
    // A row item is handed a new row at every scroll: the old row's model must not reach it again.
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
