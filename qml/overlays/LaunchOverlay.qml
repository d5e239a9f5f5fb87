// LaunchOverlay: the full-window overlay shown while a game starts: black, the game's background
// art dimmed behind a scrim, its logo in the upper middle and "Starting …" in the lower part.
import QtQuick
import Velto

Rectangle {
    id: overlay
    objectName: "launchOverlay"

    color: "#000000"

    Accessible.role: Accessible.StaticText
    Accessible.name: MainWindow.launch_text

    // Takes every press, so nothing beneath reacts; keys still reach the dispatcher.
    MouseArea {
        objectName: "launchPointerArea"
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
    }

    Loader {
        objectName: "LaunchBackdropArt"
        anchors.fill: parent
        active: MainWindow.details_has_backdrop
        sourceComponent: Component { LaunchBackdropArt {} }
    }

    Rectangle {
        objectName: "launchScrim"
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.4; color: "#00000000" }
            GradientStop { position: 1.0; color: "#e0000000" }
        }
    }

    Loader {
        objectName: "LaunchLogo"
        width: Math.min(overlay.width * 0.5, 640)
        height: overlay.height * 0.25
        x: (overlay.width - width) * 0.5
        y: overlay.height * 0.3
        active: MainWindow.details_has_logo
        sourceComponent: Component { LaunchLogo {} }
    }

    Text {
        objectName: "launchText"
        x: 0
        y: overlay.height * 0.78
        width: overlay.width
        height: implicitHeight
        text: MainWindow.launch_text
        textFormat: Text.PlainText
        color: "#ffffff"
        font.pixelSize: 32
        font.weight: Font.Bold
        wrapMode: Text.NoWrap
        // A line wider than the window starts at its left edge instead of spilling out on both sides.
        horizontalAlignment: implicitWidth > width ? Text.AlignLeft : Text.AlignHCenter
        verticalAlignment: Text.AlignTop
        Accessible.role: Accessible.StaticText
        Accessible.name: MainWindow.launch_text
    }
}
