// TileCaption: the game's title and its platform-and-year line under a Play tile.
import QtQuick
import QtQuick.Layouts
import Velto

ColumnLayout {
    id: caption

    required property var host

    x: 0
    y: host.grid.cover_height + 8
    width: host.grid.tile_width
    height: 38
    spacing: 1

    Text {
        id: title_text
        objectName: "captionTitle"
        Layout.fillWidth: true
        text: caption.host.tile.title
        textFormat: Text.PlainText
        font.pixelSize: 13
        color: caption.host.selected ? ControlPalette.color_text : ControlPalette.color_text_muted
        verticalAlignment: Text.AlignTop
        wrapMode: Text.NoWrap
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Text {
        id: subtitle_text
        objectName: "captionSubtitle"
        Layout.fillWidth: true
        text: caption.host.tile.subtitle
        textFormat: Text.PlainText
        font.pixelSize: 11
        color: ControlPalette.color_text_muted
        verticalAlignment: Text.AlignTop
        wrapMode: Text.NoWrap
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
