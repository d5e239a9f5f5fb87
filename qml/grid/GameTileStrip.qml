// GameTileStrip: the Play tiles of one grid row, left to right, and their focus rings over them.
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
            row: strip.row // qmllint disable unqualified
            ring_layer: rings // qmllint disable unqualified
            tile: record
            column: record.index - strip.row.row_tiles.first.index
        }
    }

    // Over the tiles: the selected tile's ring shows whole where the next tile stands closer than
    // the ring reaches out.
    Item {
        id: rings
        objectName: "ringLayer"
        z: 1
    }
}
