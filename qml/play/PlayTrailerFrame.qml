// PlayTrailerFrame: the current trailer frame, dimmed and cover-fitted like the background art whose
// place it takes while a trailer plays. Only the picture changes from frame to frame.
import QtQuick
import Velto

Item {
    objectName: "playTrailerFrame"
    opacity: 0.55

    ImageView {
        id: trailerPicture
        objectName: "playTrailerPicture"
        anchors.fill: parent
        image: MainWindow.trailer_frame
        fill_mode: ImageView.Crop
    }
}
