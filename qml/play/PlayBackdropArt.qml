// PlayBackdropArt: the selected game's background art behind Play mode, dimmed and covering the
// window; the host gives it the window's size.
import QtQuick
import Velto

Item {
    id: art
    objectName: "playBackdropArt"
    opacity: 0.55

    ImageView {
        objectName: "playBackdropImage"
        anchors.fill: parent
        image: MainWindow.backdrop_image
        fill_mode: ImageView.Crop
        Accessible.ignored: true
    }
}
