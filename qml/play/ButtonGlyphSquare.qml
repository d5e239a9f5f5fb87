// ButtonGlyphSquare: the square face button, a 12 px outline centred in the pill.
import QtQuick
import Velto

Rectangle {
    objectName: "buttonGlyphSquare"

    required property real pill_width

    x: (pill_width - 12) / 2
    y: 9
    width: 12
    height: 12
    color: "transparent"
    border.width: 2
    border.color: PlayPalette.text
}
