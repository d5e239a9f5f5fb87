// PlasticCaseSheen: the translucent highlight and light rim over a jewel or DVD case.
import QtQuick
import Velto

Item {
    id: plastic
    objectName: "plasticSheen"

    required property var host

    width: host.cover_width
    height: host.cover_height

    AngledGradient {
        id: sheen
        objectName: "sheen"
        anchors.fill: parent
        radius: plastic.host.style === 2 ? 3 : 6
        border_width: 1
        border_color: "#55ffffff"
        angle: 125
        stop_positions: [0, 0.3, 0.48, 0.7, 1.0]
        stop_colors: ["#40ffffff", "#10ffffff", "#00ffffff", "#00ffffff", "#18ffffff"]
    }
}
