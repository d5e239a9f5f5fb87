// BigBoxOverlay: the faint sheen on the big box's front.
import QtQuick
import Velto

Item {
    id: overlay
    objectName: "bigBoxOverlay"

    required property var host
    readonly property real front_width: host.cover_width - host.side_width

    width: host.cover_width
    height: host.cover_height

    AngledGradient {
        id: front_sheen
        objectName: "frontSheen"
        width: overlay.front_width
        height: overlay.host.cover_height
        angle: 110
        stop_positions: [0, 0.35]
        stop_colors: ["#22ffffff", "#00ffffff"]
    }
}
