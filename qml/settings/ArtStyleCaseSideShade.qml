// ArtStyleCaseSideShade: the shaded right side of the big box preview.
import QtQuick
import Velto

Rectangle {
    width: 6
    radius: 0
    color: "#99000000"
}
