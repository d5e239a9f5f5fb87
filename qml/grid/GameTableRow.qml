// GameTableRow: the Manage form of a grid row: the cells of the row's one game, selected when it is
// the grid's selected game, its clicks and context requests passed on with the game's grid index.
import QtQuick
import Velto

GameTableCells {
    id: table_row

    required property var row

    width: row.grid.row_width
    height: row.grid.row_height
    tiles: row.row_tiles
    column_widths: row.grid.column_widths
    selected_index: row.selected_index
    selected: table_row.holds_selection
    item_count: row.grid.item_count
    backdrop: row.grid.backdrop

    onClicked: table_row.row.grid.item_clicked(table_row.game_index)
    onContext_requested: table_row.row.grid.context_requested(table_row.game_index)
    // Told of as focused while it holds the selection and the table holds the keys: a change behind an
    // open menu (a status set from a game's menu reloads the rows) says nothing, and the row is told
    // of again, under its own name, once the menu gives the keys back.
    readonly property bool takes_focus: table_row.selected && table_row.row.grid.list.activeFocus
    onTakes_focusChanged: if (table_row.takes_focus) AccessibleFocus.moved_to(table_row)
}
