// GameTableCells: one game of the Manage table as ten single-line cells under the header's columns,
// over the row background (odd-row tint, selection) and under a touch area for clicks and the
// context request. It is the row's accessible list item.
import QtQuick
import Velto

Item {
    id: cells

    // The game shown; the default is the record of a game whose data has not arrived.
    property var tile: ({
        title: "", platform: "", year: "", developer: "", publisher: "", store: "", play_time: "",
        last_played: "", accessible_label: "", index: 0, favorite: false, installed: false, loaded: false
    })
    property bool selected: false
    // The widths of the columns title, platform, year, developer, publisher, store, installed, play
    // time, last played and favourite.
    property var column_widths: [0, 0, 0, 0, 0, 0, 0, 0, 0, 0]
    property int item_count: 0

    signal clicked()
    signal context_requested()

    // One cell: one line of 13 px text, cut with an ellipsis 8 px short of its column's width, so
    // that neighbouring cells never run together.
    component TableCellText: Text {
        height: parent.height
        rightPadding: horizontalAlignment === Text.AlignLeft ? 8 : 0
        font.pixelSize: 13
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        wrapMode: Text.NoWrap
        maximumLineCount: 1
        textFormat: Text.PlainText
        color: ControlPalette.color_text_muted
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Accessible.role: Accessible.ListItem
    Accessible.name: cells.tile.accessible_label
    Accessible.selectable: true
    Accessible.selected: cells.selected
    Accessible.focusable: true
    Accessible.focused: cells.selected
    Accessible.onPressAction: cells.clicked()

    Rectangle {
        id: row_background
        objectName: "rowBackground"
        anchors.fill: parent
        color: cells.selected ? ControlPalette.color_surface_raised
                              : (cells.tile.index % 2 !== 0 ? "#07ffffff" : "transparent")
        border.width: cells.selected ? 2 : 0
        border.color: ControlPalette.color_accent
    }

    // The cells side by side from 12 px in, each at its column's width; a zero-width column takes no
    // space, and cells wider than the row reach past its right edge.
    Item {
        id: cells_layout
        objectName: "cellsLayout"
        x: 12
        width: cells.width - 24
        height: cells.height

        TableCellText {
            id: title_cell
            objectName: "titleCell"
            x: 0
            width: cells.column_widths[0]
            text: cells.tile.loaded ? cells.tile.title : "…"
            color: ControlPalette.color_text
        }
        TableCellText { id: platform_cell; objectName: "platformCell"; x: title_cell.x + title_cell.width; width: cells.column_widths[1]; text: cells.tile.platform }
        TableCellText { id: year_cell; objectName: "yearCell"; x: platform_cell.x + platform_cell.width; width: cells.column_widths[2]; text: cells.tile.year }
        TableCellText { id: developer_cell; objectName: "developerCell"; x: year_cell.x + year_cell.width; width: cells.column_widths[3]; text: cells.tile.developer }
        TableCellText { id: publisher_cell; objectName: "publisherCell"; x: developer_cell.x + developer_cell.width; width: cells.column_widths[4]; text: cells.tile.publisher }
        TableCellText { id: store_cell; objectName: "storeCell"; x: publisher_cell.x + publisher_cell.width; width: cells.column_widths[5]; text: cells.tile.store }
        TableCellText {
            id: installed_cell
            objectName: "installedCell"
            x: store_cell.x + store_cell.width
            width: cells.column_widths[6]
            text: cells.tile.loaded ? (cells.tile.installed ? "Yes" : "No") : ""
            color: cells.tile.installed ? ControlPalette.color_installed : ControlPalette.color_text_muted
        }
        TableCellText { id: play_time_cell; objectName: "playTimeCell"; x: installed_cell.x + installed_cell.width; width: cells.column_widths[7]; text: cells.tile.play_time }
        TableCellText { id: last_played_cell; objectName: "lastPlayedCell"; x: play_time_cell.x + play_time_cell.width; width: cells.column_widths[8]; text: cells.tile.last_played }
        TableCellText {
            id: favorite_cell
            objectName: "favoriteCell"
            x: last_played_cell.x + last_played_cell.width
            width: cells.column_widths[9]
            text: cells.tile.favorite ? "★" : ""
            color: ControlPalette.color_accent
            horizontalAlignment: Text.AlignHCenter
        }
    }

    MouseArea {
        id: row_touch
        objectName: "rowTouch"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        // A left click counts when pressed and released inside; a right release counts wherever it
        // happens, since the area keeps the pointer from the press.
        onClicked: (mouse) => { if (mouse.button === Qt.LeftButton) cells.clicked() }
        onReleased: (mouse) => { if (mouse.button === Qt.RightButton) cells.context_requested() }
    }
}
