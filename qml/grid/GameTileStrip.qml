// GameTileStrip: the Play tiles of one grid row, left to right.
import QtQuick
import Velto

Item {
    id: strip

    required property var row

    width: row.grid.visible_width
    height: row.grid.row_height

    Repeater {
        id: tiles
        objectName: "tiles"
        model: strip.row.row_tiles
        // The record's own `index` role (the game's place in the whole grid) hides the repeater's index;
        // a row's games are consecutive, so the column is the distance from the row's first game.
        delegate: GameGridTile {
            required property var record
            grid: strip.row.grid // qmllint disable unqualified
            tile: record
            column: record.index - strip.row.row_tiles.first.index
        }
    }
}
