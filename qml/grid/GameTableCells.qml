// GameTableCells: one game of the Manage table as ten single-line cells under the header's columns,
// over the row background (odd-row tint, selection) and under a touch area for clicks and the
// context request. It is the row's accessible list item.
import QtQuick
import Velto

Item {
    id: cells

    // The game shown (a game record); until one is given, a game whose data has not arrived.
    property alias tile: cells_layout.tile
    // Or a model of game tiles whose first is shown, followed in place as the model changes.
    property alias tiles: cells_layout.tiles
    property bool selected: false
    // The widths of the columns title, platform, year, developer, publisher, store, installed, play
    // time, last played and favourite.
    property var column_widths: [0, 0, 0, 0, 0, 0, 0, 0, 0, 0]
    property int item_count: 0
    // The opaque colour the table is drawn over, when the host knows it.
    property color backdrop: "transparent"
    readonly property alias game_index: cells_layout.game_index
    // The grid index of the selected game (-1 for none), and whether it is this row's game.
    property alias selected_index: cells_layout.selected_index
    readonly property alias holds_selection: cells_layout.holds_selection

    signal clicked()
    signal context_requested()

    // Whether the layout item draws the cells' texts itself (one node a row, which lays out no text
    // elements as the row is handed another game) rather than ten text elements.
    property bool painted_texts: true
    // How the row is drawn is known once it is in a window: a row made before it is placed (as a
    // list makes its rows) makes no text elements that the software renderer would then drop.
    readonly property bool drawing_known: GraphicsInfo.api !== GraphicsInfo.Unknown

    // One cell: one line of 13 px text at the left edge whatever its direction, cut with an ellipsis
    // 8 px short of its column's width, so that neighbouring cells never run together; its text as
    // the layout item cut it (as the painted cells show it), its colour and place are those the layout
    // item composed for cell `cell`. It is read out whole.
    component TableCellText: Text {
        required property TableCellTexts layout
        required property int cell
        x: layout.cell_x[cell]
        width: layout.column_widths[cell]
        height: layout.height
        rightPadding: horizontalAlignment === Text.AlignLeft ? 8 : 0
        text: layout.shown_texts[cell]
        color: layout.colors[cell]
        font.pixelSize: 13
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        wrapMode: Text.NoWrap
        maximumLineCount: 1
        textFormat: Text.PlainText
        Accessible.role: Accessible.StaticText
        Accessible.name: layout.texts[cell]
    }

    Accessible.role: Accessible.ListItem
    Accessible.name: cells_layout.accessible_label
    Accessible.selectable: true
    Accessible.selected: cells.selected
    Accessible.focusable: true
    Accessible.focused: cells.selected
    Accessible.onPressAction: cells.clicked()

    Rectangle {
        id: row_background
        objectName: "rowBackground"
        anchors.fill: parent
        // The painted cells fill the background under their texts, but for the selected row's border.
        visible: !cells_layout.fills_background
        color: cells_layout.background
        border.width: cells.selected ? 2 : 0
        border.color: ControlPalette.color_accent
    }

    // The cells side by side from 12 px in, each at its column's width; a zero-width column takes no
    // space, and cells wider than the row reach past its right edge. The cells' texts and colours are
    // composed from the tile by the layout item, which also draws them: one node a row instead of ten
    // text elements, which draw them only when it does not.
    TableCellTexts {
        id: cells_layout
        objectName: "cellsLayout"
        x: 12
        width: cells.width - 24
        height: cells.height
        column_widths: cells.column_widths
        painted: cells.painted_texts
        text_color: ControlPalette.color_text
        muted_color: ControlPalette.color_text_muted
        installed_color: ControlPalette.color_installed
        accent_color: ControlPalette.color_accent
        selected: cells.selected
        selected_color: ControlPalette.color_surface_raised
        tint_color: "#07ffffff"
        backdrop: cells.backdrop

        Loader {
            objectName: "cellTexts"
            anchors.fill: parent
            active: !cells_layout.painted && cells.drawing_known
            // Painted, the row has no place for it in what is drawn.
            visible: active
            sourceComponent: Component {
                Item {
                    id: texts
                    readonly property TableCellTexts layout: cells_layout // qmllint disable unqualified
                    TableCellText { objectName: "titleCell"; layout: texts.layout; cell: 0 }
                    TableCellText { objectName: "platformCell"; layout: texts.layout; cell: 1 }
                    TableCellText { objectName: "yearCell"; layout: texts.layout; cell: 2 }
                    TableCellText { objectName: "developerCell"; layout: texts.layout; cell: 3 }
                    TableCellText { objectName: "publisherCell"; layout: texts.layout; cell: 4 }
                    TableCellText { objectName: "storeCell"; layout: texts.layout; cell: 5 }
                    TableCellText { objectName: "installedCell"; layout: texts.layout; cell: 6 }
                    TableCellText { objectName: "playTimeCell"; layout: texts.layout; cell: 7 }
                    TableCellText { objectName: "lastPlayedCell"; layout: texts.layout; cell: 8 }
                    TableCellText {
                        objectName: "favoriteCell"
                        layout: texts.layout
                        cell: 9
                        horizontalAlignment: Text.AlignHCenter
                    }
                }
            }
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
