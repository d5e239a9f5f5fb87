// GameGrid: the scrolling list of the game grid's rows; only the rows in view have items. It holds the
// inputs that its rows, tiles and decorations read through their `grid`, and passes on their clicks and context
// requests as signals and their keys to the window. The window watches the list's size and scroll position itself.
// A wheel notch scrolls by whole rows; in Play mode the list's drawing reaches a few pixels past its
// edges, so that the focused tile's ring and glide are not cut off in the first row or column, nor in
// a row taller than the view.
import QtQuick
import QtQuick.Controls
import Velto

Item {
    id: game_grid

    // The inputs. Each defaults to the window's value; a host may bind them otherwise.
    property int art_style: MainWindow.grid_art_choice
    property bool show_captions: MainWindow.show_tile_captions
    property real tile_width: MainWindow.grid_tile_width
    property real cover_height: MainWindow.grid_tile_height
    property real tile_spacing: MainWindow.grid_tile_gap
    property real side_padding: MainWindow.grid_margin
    property real row_height: MainWindow.grid_row_height
    // The widths of the ten Manage columns, in column order.
    property var column_widths: MainWindow.grid_column_widths
    property bool cover_fit: MainWindow.cover_fit_on
    property int selected_index: MainWindow.home_row_focus < 0 ? MainWindow.details_game_index : -1
    // The row item that shows the selected game: the one the list places at that game's row, never
    // one that it keeps in its pool for reuse with the games of the row it showed last.
    readonly property Item selected_row: rows_in_view.selected_row
    // Where the selected game sits among the visible rows' games; the selected tile or table row
    // itself carries the accessibility focus, so the list does not report a focused child.
    property int selected_offset: MainWindow.grid_first_visible_index
    property int item_count: MainWindow.view_game_count
    property string accessible_label: MainWindow.grid_accessible_label
    property bool table_mode: !MainWindow.play_mode
    property var rows: MainWindow.grid_model
    // The opaque colour the grid is drawn over, when the host knows it: the Manage table's rows can
    // then be drawn as opaque fills. Transparent while unknown.
    property color backdrop: "transparent"

    readonly property real visible_width: width
    // The Manage table is at least its columns and paddings wide; a narrower view scrolls sideways.
    readonly property real row_width: table_mode ? Math.max(width, MainWindow.table_width + 32) : width
    // Less the sideways bar's strip while it shows.
    readonly property real visible_height: list.height
    readonly property alias list: list
    readonly property alias key_scope: list
    // Rows that one wheel notch scrolls.
    property int wheel_rows: table_mode ? 3 : 1
    // How far the selected tile's ring and 4 % glide reach past its row: above the first row and left
    // of the first column they would be cut off at the list's edge.
    readonly property real overhang: table_mode ? 0
        : Math.max(Math.ceil((Math.max(cover_height, tile_width) * 0.5 + 5) * 0.04 + 5 - Math.min(8, side_padding)), 0)
    // Below the last row in view the same, and more where a row taller than the view shows its top with
    // less than its bottom margin under the tile: the ring reaches past the list's bottom edge then, but
    // never as far as the tiles of the row below.
    readonly property real bottom_overhang: table_mode ? 0
        : Math.max(overhang, Math.min(Math.ceil(8 + cover_height + (cover_height * 0.5 + 5) * 0.04 + 5 - height),
                                      row_height + 8 - height))
    property real wheel_rest: 0

    // Raised by the table rows and tiles with the game's grid index; the main view forwards them.
    signal item_clicked(int index)
    signal context_requested(int index)

    function key_pressed(text: string): bool { return MainWindow.key_pressed(text) }
    function take_focus() { list.forceActiveFocus() }

    Item {
        id: clipper
        objectName: "gameGridClip"
        x: -game_grid.overhang
        y: -game_grid.overhang
        width: game_grid.width + 2 * game_grid.overhang
        height: list.height + game_grid.overhang + game_grid.bottom_overhang
        clip: true

        ListView {
            id: list
            objectName: "gameGridList"
            x: game_grid.overhang
            y: game_grid.overhang
            width: game_grid.width
            height: game_grid.height - (horizontal_bar.visible ? horizontal_bar.height : 0)
            contentWidth: game_grid.row_width
            model: game_grid.rows
            cacheBuffer: 0
            // Rows that scroll out are kept and handed the rows that scroll in, so a jump makes no items.
            reuseItems: true
            keyNavigationEnabled: false
            boundsBehavior: Flickable.StopAtBounds
            // The list itself is the grid's key scope: it holds the keyboard focus and passes every key on.
            focus: true
            Keys.onPressed: (event) => {
                event.accepted = game_grid.key_pressed(MainWindow.key_text(event.key, event.text))
            }
            Accessible.role: Accessible.List
            Accessible.name: game_grid.accessible_label

            // Each bar shows only while the content overflows the view in its direction. The sideways
            // one stays drawn all that while, not only as the list moves: it is the way to the Manage
            // table's right-hand columns in a narrow window.
            ScrollBar.vertical: ScrollBar {
                objectName: "gameGridVerticalBar"
                policy: ScrollBar.AsNeeded
                visible: list.contentHeight > list.height
            }
            // It stands in a strip of its own under the rows, which the list leaves it: no row, the
            // selected one included, is ever under it.
            ScrollBar.horizontal: ScrollBar {
                id: horizontal_bar
                objectName: "gameGridHorizontalBar"
                parent: game_grid
                y: list.height
                width: list.width
                policy: list.contentWidth > list.width ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                visible: list.contentWidth > list.width
            }

            delegate: GameGridRow { grid: game_grid } // qmllint disable unqualified

        }
    }
    // Which row item holds the selection, and which row items assistive technology is told of: those
    // the list shows, asked of it rather than marked on each item as the list pools and reuses it.
    GridRowsInView {
        id: rows_in_view
        objectName: "gridRowsInView"
        list: list
        grid_model: game_grid.rows
        selected_index: game_grid.selected_index
    }
    // The window's scroll position is the negated content offset, counted from the first row; whatever
    // scrolls the list writes it back.
    GridScrollLink {
        list: list
        window: MainWindow
        row_height: game_grid.row_height
    }
    // Over the rows, taking only the wheel: a notch moves the list by `wheel_rows` rows, a touchpad by
    // its own pixels, never past either end; sideways the same over a table wider than the view, where
    // Shift turns the wheel sideways. Clicks pass through to the rows.
    MouseArea {
        objectName: "gameGridWheel"
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        onWheel: (wheel) => {
            const sideways = (wheel.modifiers & Qt.ShiftModifier) && list.contentWidth > list.width
                && wheel.angleDelta.x === 0 && wheel.pixelDelta.x === 0
            const pixels = sideways ? Qt.point(wheel.pixelDelta.y, 0) : wheel.pixelDelta
            const angle = sideways ? Qt.point(wheel.angleDelta.y, 0) : wheel.angleDelta
            let down = 0
            if (pixels.y !== 0) {
                down = -pixels.y
            } else {
                game_grid.wheel_rest += angle.y
                const notches = Math.trunc(game_grid.wheel_rest / 120)
                game_grid.wheel_rest -= notches * 120
                down = -notches * game_grid.wheel_rows * game_grid.row_height
            }
            const across = pixels.x !== 0 ? -pixels.x : -angle.x / 120 * game_grid.wheel_rows * game_grid.row_height
            const bottom = Math.max(list.count * game_grid.row_height - list.height, 0)
            if (down !== 0) MainWindow.grid_viewport_y = -Math.min(Math.max(-MainWindow.grid_viewport_y + down, 0), bottom)
            if (across !== 0) list.contentX = Math.min(Math.max(list.contentX + across, 0), Math.max(list.contentWidth - list.width, 0))
        }
    }
}
