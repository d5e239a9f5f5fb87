// FadingLayer: one full-window layer that fades in and out with its open flag. Once faded out it is
// neither visible nor enabled, so it takes no pointer input; while shown it keeps clicks from the
// content below, and the keys it receives go to the window's key handler.
import QtQuick
import Velto

FocusScope {
    id: layer

    required property bool open
    default property alias content: panel.data

    anchors.fill: parent
    opacity: layer.open ? 1 : 0
    // Shown from the moment it opens, hidden once fully faded out.
    visible: layer.open || layer.opacity > 0
    enabled: layer.open
    Accessible.role: Accessible.Grouping

    Behavior on opacity {
        enabled: AppGlobals.glide_duration > 0
        NumberAnimation { duration: AppGlobals.glide_duration }
    }

    Keys.onPressed: (event) => {
        event.accepted = MainWindow.key_pressed(MainWindow.key_text(event.key, event.text))
    }

    Rectangle {
        anchors.fill: parent
        color: "#cc0f1117"
    }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: (wheel) => { wheel.accepted = true }
    }
    Item {
        id: panel
        anchors.fill: parent
        anchors.margins: 48
    }
}
