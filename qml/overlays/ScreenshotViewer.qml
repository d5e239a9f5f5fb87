// ScreenshotViewer: the full-window screenshot over black, the previous and next buttons at its sides
// and the caption under it.
import QtQuick
import Velto

Rectangle {
    id: viewer

    objectName: "screenshotBackdrop"
    anchors.fill: parent
    color: "black"

    ImageView {
        objectName: "screenshotPicture"
        x: 72
        y: 24
        width: viewer.width - 144
        height: viewer.height - 84
        image: MainWindow.screenshot_image
        fill_mode: ImageView.Fit
    }
    ToolbarButton {
        objectName: "screenshotPreviousButton"
        x: 16
        y: (viewer.height - height) * 0.5
        width: implicitWidth
        height: implicitHeight
        label: "‹"
        font_size: 32
        onActivated: MainWindow.screenshot_step(-1)
    }
    ToolbarButton {
        objectName: "screenshotNextButton"
        x: viewer.width - width - 16
        y: (viewer.height - height) * 0.5
        width: implicitWidth
        height: implicitHeight
        label: "›"
        font_size: 32
        onActivated: MainWindow.screenshot_step(1)
    }
    Text {
        objectName: "screenshotCaption"
        x: 0
        y: viewer.height - 48
        width: viewer.width
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText
        text: MainWindow.screenshot_caption
        color: ViewPalette.text
        font.pixelSize: 16
        Accessible.ignored: true
    }
}
