// ArtStyleShelfItem: one spine of the Shelf style's preview.
import QtQuick
import Velto

Rectangle {
    id: spine

    required property color colour

    y: 24
    width: 10
    height: 60
    radius: 1
    border.width: 0
    color: spine.colour
}
