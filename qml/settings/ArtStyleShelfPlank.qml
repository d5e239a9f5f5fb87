// ArtStyleShelfPlank: the wooden plank under the Shelf style's spines.
import QtQuick
import Velto

Rectangle {
    x: 24
    y: 84
    width: 84
    height: 4
    radius: 0
    color: "#ff8a6a45"
}
