// CoverPicker: the card of candidate covers: its title, the strip of candidates and the status line. In
// a window too low for the card it shrinks as a whole about its centre.
import QtQuick
import Velto

Rectangle {
    id: card

    objectName: "coverPickerCard"
    x: MainWindow.cover_picker_card_x
    y: (parent.height - 520) * 0.5
    width: Math.min(parent.width - 48, 1200)
    height: 520
    scale: Math.min(1, (parent.height - 32) / 520)
    radius: 8
    color: ViewPalette.panel

    Text {
        objectName: "coverPickerHeading"
        x: 24
        y: 20
        text: "Change cover"
        color: ViewPalette.text
        font.pixelSize: 22
        font.weight: 700
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Flickable {
        objectName: "coverStrip"
        x: 24
        y: 70
        width: card.width - 48
        height: 340
        clip: true
        contentWidth: tiles.count * 216
        contentHeight: height
        // The focused candidate's centre stands in the middle of the strip, never past either end.
        contentX: -Math.min(0, Math.max(width - contentWidth, width * 0.5 - 100 - 216 * MainWindow.cover_index))

        Repeater { id: tiles; objectName: "CoverPickerTile"; model: MainWindow.cover_choices; delegate: CoverPickerTile {} }
    }
    Text {
        objectName: "coverPickerStatus"
        x: 24
        y: 428
        width: card.width - 48
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: MainWindow.cover_picker_status
        color: ViewPalette.text_muted
        font.pixelSize: 16
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
