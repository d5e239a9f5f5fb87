// OverlayFrame: the frame that every modal overlay of the main view shares. It shows while `open`
// holds, fades and grows into view about the window's centre, dims the window behind it and keeps
// every pointer press from what lies below. Its focus holder is where the program puts the keyboard
// focus; the keys it receives go to the window's key handler, and those the handler leaves travel on.
import QtQuick
import Velto

Item {
    id: frame

    required property bool open
    // What assistive technology is told about the overlay, through its focus holder.
    property string label
    property string description
    // The overlay's card and contents, placed in window coordinates.
    default property alias content: contents.data
    readonly property alias focus_holder: holder
    // Grows from 97 % to full size on opening; hidden at once on closing, it shrinks back out of sight,
    // so an overlay reopened early starts from the size and opacity already reached.
    property real zoom: frame.open ? 1.0 : 0.97

    // A menu or game of another name is another element for assistive technology.
    onLabelChanged: AccessibleFocus.renamed(holder)

    anchors.fill: parent
    opacity: frame.open ? 1 : 0
    visible: frame.open
    enabled: frame.open

    Behavior on opacity {
        NumberAnimation { duration: AppGlobals.glide_duration }
    }
    Behavior on zoom {
        NumberAnimation { duration: AppGlobals.glide_duration; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] }
    }

    Item {
        id: scaled
        anchors.fill: parent
        transform: Scale {
            origin.x: scaled.width / 2
            origin.y: scaled.height / 2
            xScale: frame.zoom
            yScale: frame.zoom
        }

        // Takes every press, click and wheel turn over the window; a click on the dimmed area does nothing.
        MouseArea {
            objectName: "touchArea"
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onWheel: (wheel) => { wheel.accepted = true }
        }
        Rectangle {
            anchors.fill: parent
            color: ViewPalette.dim
        }
        FocusScope {
            id: holder
            objectName: frame.objectName + "Focus"
            width: 0
            height: parent.height
            Accessible.role: Accessible.Grouping
            Accessible.name: frame.label
            Accessible.description: frame.description

            Keys.onPressed: (event) => {
                event.accepted = MainWindow.key_pressed(MainWindow.key_text(event.key, event.text))
            }
        }
        Item {
            id: contents
            anchors.fill: parent
        }
    }
}
