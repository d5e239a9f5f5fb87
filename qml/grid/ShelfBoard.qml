// ShelfBoard: the wooden plank under one row of the Shelf style.
import QtQuick
import Velto

Item {
    id: board

    required property var row
    readonly property var grid: row.grid
    readonly property int game_count: row.row_tiles ? row.row_tiles.count : 0

    width: grid.visible_width
    height: grid.row_height

    Rectangle {
        id: plank
        objectName: "plank"
        x: board.grid.side_padding - 6
        y: board.grid.row_height - 10
        width: Math.min(board.grid.visible_width - 2 * board.grid.side_padding + 12,
                        board.game_count * (board.grid.tile_width + board.grid.tile_spacing) + 12)
        height: 10
        radius: 2
        gradient: Gradient {
            GradientStop { position: 0.0; color: "#a07b52" }
            GradientStop { position: 0.6; color: "#7a5a38" }
            GradientStop { position: 1.0; color: "#5b4129" }
        }
    }
}
