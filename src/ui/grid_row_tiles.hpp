// GridRowTiles: the tiles of whichever grid row a row item shows, as one model that lives as long as
// the item. The list view reuses its row items for the rows that scroll into view; each hands its new
// row's tile model to its GridRowTiles, which takes the new tiles over in place (tiles that differ as
// changed, a longer or shorter row as tiles added or removed), so the tile items show the new games
// instead of being made again.
#pragma once

#include "ui/row_model.hpp"
#include "ui/rows.hpp"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace velto::ui {

class GridRowTiles : public RowModel<GameTile> {
    Q_OBJECT
    QML_ELEMENT
    /// The row's tile model; none shows no tiles. The tiles stay as they were when it goes, so a row
    /// item waiting for reuse keeps its tile items.
    Q_PROPERTY(QObject* source READ source WRITE set_source NOTIFY source_changed FINAL)

public:
    explicit GridRowTiles(QObject* parent = nullptr);

    QObject* source() const { return source_; }
    void set_source(QObject* source);

Q_SIGNALS:
    void source_changed();

private:
    void take_tiles();

    QPointer<RowModel<GameTile>> source_;
    QMetaObject::Connection follow_;
};

}  // namespace velto::ui
