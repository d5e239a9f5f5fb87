// LaunchBackdropArt: the started game's background art over the whole launch overlay, dimmed.
import QtQuick
import Velto

Item {
    objectName: "launchBackdrop"
    opacity: 0.7

    ImageView {
        objectName: "launchBackdropImage"
        anchors.fill: parent
        image: MainWindow.details_backdrop_image
        fill_mode: ImageView.Crop
        Accessible.role: Accessible.Graphic
    }
}
