// GridRowTiles: the tiles of whichever grid row a row item shows, as one model that lives as long as
// the item. The list view reuses its row items for the rows that scroll into view; each hands its new
// row's index to its GridRowTiles, which looks the row's tile model up in the grid model and takes the
// new tiles over in place (tiles that differ as changed, a longer or shorter row as tiles added or
// removed), so the tile items show the new games instead of being made again.
#pragma once

#include "ui/row_model.hpp"
#include "ui/rows.hpp"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace velto::ui {

namespace grid_model {
class GridModel;
}

class GridRowTiles : public RowModel<GameTile> {
    Q_OBJECT
    QML_ELEMENT
    /// The grid model whose row is shown; none shows no tiles. When it resets, for a new result or
    /// new columns, the row is looked up again, whether or not the list hands the item another row.
    Q_PROPERTY(QObject* grid_model READ grid_model WRITE set_grid_model NOTIFY grid_model_changed FINAL)
    /// The grid row shown; one past the grid's end shows no tiles.
    Q_PROPERTY(int row_index READ row_index WRITE set_row_index NOTIFY row_index_changed FINAL)
    /// The row's tile model, followed as its tiles change; none while there is no row.
    Q_PROPERTY(QObject* source READ source NOTIFY source_changed FINAL)

public:
    explicit GridRowTiles(QObject* parent = nullptr);

    QObject* grid_model() const;
    void set_grid_model(QObject* model);
    int row_index() const { return row_index_; }
    void set_row_index(int row);
    QObject* source() const { return source_; }

Q_SIGNALS:
    void grid_model_changed();
    void row_index_changed();
    void source_changed();

private:
    /// Looks the row's tile model up and follows it.
    void find_row();
    void take_tiles();

    QPointer<grid_model::GridModel> grid_;
    int row_index_ = -1;
    QPointer<RowModel<GameTile>> source_;
    QMetaObject::Connection follow_;
    QMetaObject::Connection reset_;
};

}  // namespace velto::ui
