// ArtStyleCaseLabel: the label set into the cartridge preview.
import QtQuick
import Velto

Rectangle {
    x: 6
    y: 14
    radius: 2
    color: "#ff6b7280"
}
