// BigBoxFrame: the big box's shaded side along the cover's right edge, and the
// front's faint sheen.
import QtQuick
import Velto

Item {
    id: big_box
    objectName: "bigBox"

    required property var host
    readonly property real front_width: host.cover_width - host.side_width

    width: host.cover_width
    height: host.cover_height

    Rectangle {
        id: side_shade
        objectName: "sideShade"
        x: big_box.front_width
        width: big_box.host.side_width
        height: big_box.host.cover_height
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: "#88000000" }
            GradientStop { position: 1.0; color: "#cc000000" }
        }
    }

    // The front's sheen, beside the shaded side.
    BigBoxOverlay { host: big_box.host }
}
