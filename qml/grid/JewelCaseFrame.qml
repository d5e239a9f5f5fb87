// JewelCaseFrame: the jewel case's dark spine along the cover's left edge, with seven hinge lines,
// under the plastic's sheen.
import QtQuick
import Velto

Item {
    id: jewel
    objectName: "jewelCase"

    required property var host

    width: host.cover_width
    height: host.cover_height

    Rectangle {
        id: spine
        objectName: "spine"
        width: jewel.host.spine_width
        height: jewel.host.cover_height
        radius: 3
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: "#3a3f4a" }
            GradientStop { position: 0.4; color: "#6a707c" }
            GradientStop { position: 1.0; color: "#2a2e36" }
        }

        Repeater {
            id: spine_lines
            objectName: "spineLines"
            model: 7
            delegate: JewelCaseLine {
                required property int index
                frame: jewel // qmllint disable unqualified
                line_index: index
            }
        }
    }

    // The plastic's sheen lies over the spine.
    PlasticCaseSheen { host: jewel.host }
}
