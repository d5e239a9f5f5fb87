// DetailsEditorPlaceholder: what the details editor shows while no game is picked: one notice, 16 px
// in from the left, wrapped to the panel's inner width and centred in its height.
import QtQuick
import Velto

Item {
    id: placeholder

    Text {
        objectName: "placeholderText"
        x: 16
        width: Math.max(placeholder.width - 32, 0)
        y: (placeholder.height - height) / 2
        text: "Pick a game in the table to edit it."
        color: ViewPalette.text_muted
        wrapMode: Text.WordWrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
