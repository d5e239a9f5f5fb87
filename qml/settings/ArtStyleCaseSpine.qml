// ArtStyleCaseSpine: the dark strip down the left edge of the jewel and DVD case previews.
import QtQuick
import Velto

Rectangle {
    radius: 0
    color: "#ff2a2e36"
}
