// ScreensaverOverlay: the full-window screensaver: the current picture over black, slightly dimmed,
// with the clock in the bottom-right corner. The program decides when it shows and which picture;
// any input action ends it, a pointer over it does nothing.
import QtQuick
import Velto

Rectangle {
    id: overlay
    objectName: "screensaverOverlay"

    color: "#000000"

    Accessible.role: Accessible.StaticText
    Accessible.name: "Screensaver. Press any button."

    // Takes presses, releases and moves so that nothing beneath sees them; wheel turns pass.
    MouseArea {
        objectName: "screensaverPointerArea"
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
    }

    // The dimming applies to the picture alone; the clock is drawn above it at its own colour.
    Item {
        objectName: "screensaverDimming"
        anchors.fill: parent
        opacity: 0.85

        ImageView {
            objectName: "screensaverPicture"
            anchors.fill: parent
            image: MainWindow.screensaver_image
            fill_mode: ImageView.Crop
            Accessible.role: Accessible.Graphic
        }
    }

    // The right and bottom edges stay put whatever the text's length.
    Text {
        objectName: "screensaverClock"
        x: overlay.width - width - 48
        y: overlay.height - height - 40
        width: implicitWidth
        height: implicitHeight
        text: MainWindow.clock_text
        textFormat: Text.PlainText
        wrapMode: Text.NoWrap
        color: "#ccffffff"
        font.pixelSize: 40
        font.weight: Font.DemiBold
        Accessible.role: Accessible.StaticText
        Accessible.name: MainWindow.clock_text
    }
}
