// CartridgeFrame: the cartridge's three grip ridges across the top of the cover.
import QtQuick
import Velto

Item {
    id: cartridge
    objectName: "cartridge"

    required property var host

    width: host.cover_width
    height: host.cover_height

    Item {
        id: groove_area
        objectName: "grooveArea"
        width: cartridge.host.cover_width
        height: cartridge.host.band_height

        Repeater {
            id: grooves
            objectName: "grooves"
            model: 3
            delegate: CartridgeGroove {
                required property int index
                frame: cartridge // qmllint disable unqualified
                groove_index: index
            }
        }
    }
}
