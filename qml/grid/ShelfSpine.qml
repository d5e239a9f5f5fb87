// ShelfSpine: the game's title written up the spine in the Shelf style.
import QtQuick
import Velto

Item {
    id: shelf_spine
    objectName: "shelfSpine"

    required property var host

    width: host.cover_width
    height: host.cover_height

    Item {
        id: title_box
        objectName: "titleBox"
        // Laid out across the spine, then turned a quarter anticlockwise about its centre.
        x: (shelf_spine.host.cover_width - (shelf_spine.host.cover_height - 24)) / 2
        y: (shelf_spine.host.cover_height - shelf_spine.host.cover_width) / 2
        width: shelf_spine.host.cover_height - 24
        height: shelf_spine.host.cover_width
        rotation: -90

        Text {
            id: title_text
            objectName: "spineTitle"
            anchors.fill: parent
            text: shelf_spine.host.tile.loaded ? shelf_spine.host.tile.title : ""
            textFormat: Text.PlainText
            font.pixelSize: Math.min(shelf_spine.host.cover_width * 0.42, 16)
            font.weight: 700
            color: shelf_spine.host.tile.text_color
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
            Accessible.ignored: true
        }
    }
}
