// GameGridRow: one row of the game grid: a Manage table row, or a strip of Play tiles standing on a
// shelf board in the Shelf style.
import QtQuick
import Velto

Item {
    id: grid_row

    // The grid whose inputs the row and everything in it read. References up the tree (grid, row, tile)
    // are untyped: a typed one would make each file's type depend on its parent's and back. They are
    // handed to the children inside their Components by id, which the linter of Qt 6.4 cannot follow
    // (hence the line-level "disable unqualified").
    required property var grid
    required property int index
    // The row's games, kept in one model for the item's life: when the list reuses the item for
    // another row, the tiles take the new games in place, looked up by the row's index.
    readonly property GridRowTiles row_tiles: GridRowTiles { grid_model: grid_row.grid.rows; row_index: grid_row.index }
    readonly property int row_index: index
    // The grid's selected game while the list shows this item at its row, else -1. While the list
    // keeps the item in its pool for reuse, the item keeps its last row's games and only stops being
    // drawn: it holds no selection then, whatever games it keeps.
    readonly property int selected_index: grid.selected_row === grid_row ? grid.selected_index : -1

    width: grid.row_width
    height: grid.row_height

    // The row of the selected game is drawn over the others: its tile's ring reaches a few pixels into
    // the rows above and below, where the Shelf's plank stands. A table row draws within its own
    // bounds, so the table keeps its rows' order: a change of it has the renderer take in every row
    // again, on every move of the selection.
    z: !grid.table_mode && grid.selected_row === grid_row ? 1 : 0

    Loader {
        objectName: "tableRow"
        anchors.fill: parent
        active: grid_row.grid.table_mode
        visible: active
        sourceComponent: Component { GameTableRow { row: grid_row } } // qmllint disable unqualified
    }
    Loader {
        objectName: "shelfBoard"
        anchors.fill: parent
        active: !grid_row.grid.table_mode && grid_row.grid.art_style === 7
        visible: active
        sourceComponent: Component { ShelfBoard { row: grid_row } } // qmllint disable unqualified
    }
    Loader {
        objectName: "tileStrip"
        anchors.fill: parent
        active: !grid_row.grid.table_mode
        visible: active
        sourceComponent: Component { GameTileStrip { row: grid_row } } // qmllint disable unqualified
    }
}
