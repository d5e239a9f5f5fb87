// CartridgeGroove: one grip ridge of the cartridge.
import QtQuick
import Velto

Rectangle {
    id: groove

    required property var frame
    property int groove_index: 0
    readonly property real groove_y: frame.host.band_height * (groove_index * 0.22 + 0.25)

    x: frame.host.cover_width * 0.18
    y: groove_y
    width: frame.host.cover_width * 0.64
    height: 3
    radius: 1.5
    color: "#5d616a"
}
