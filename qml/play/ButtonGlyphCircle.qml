// ButtonGlyphCircle: the circle face button, a 13 px ring centred in the pill.
import QtQuick
import Velto

Rectangle {
    objectName: "buttonGlyphCircle"

    required property real pill_width

    x: (pill_width - 13) / 2
    y: 8.5
    width: 13
    height: 13
    radius: 6.5
    color: "transparent"
    border.width: 2
    border.color: PlayPalette.text
}
