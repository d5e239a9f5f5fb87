// ArtStyleCaseTopBand: the dark band across the top of the handheld case preview.
import QtQuick
import Velto

Rectangle {
    height: 7
    radius: 4
    color: "#ff4a4e57"
    border.width: 0
}
