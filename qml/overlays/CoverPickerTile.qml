// CoverPickerTile: one candidate cover of the cover picker, placed along the strip by its row, with an
// amber frame while it is the focused candidate. A click or tap chooses it at once.
import QtQuick
import Velto

Rectangle {
    id: tile

    required property int index
    required property var image

    objectName: "coverPickerTile" + tile.index
    x: 8 + 216 * tile.index
    y: 12
    width: 200
    height: 300
    color: "transparent"
    radius: 0
    border.width: tile.index === MainWindow.cover_index ? 4 : 0
    border.color: "#ffb454"

    ImageView {
        objectName: "coverPickerTileImage"
        x: 4
        y: 4
        width: 192
        height: 292
        image: tile.image
        fill_mode: ImageView.Crop
        Accessible.role: Accessible.Graphic
    }
    MouseArea {
        objectName: "coverPickerTileTouch"
        x: 0
        y: 0
        width: 200
        height: 300
        enabled: true
        onClicked: MainWindow.cover_chosen(tile.index)
    }
}
