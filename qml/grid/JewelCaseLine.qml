// JewelCaseLine: one of the jewel case's hinge lines across the spine.
import QtQuick
import Velto

Rectangle {
    required property var frame
    property int line_index: 0

    x: frame.host.spine_width * 0.3
    y: frame.host.cover_height * (0.1 + 0.13 * line_index)
    width: frame.host.spine_width * 0.4
    height: 1
    color: "#38ffffff"
}
