// DetailsBackdropArt: the game's background art under everything on the details screen, filling the
// panel (80 % of the window each way), cut where its proportions differ, at 35 % opacity.
import QtQuick
import Velto

Item {
    id: backdrop
    objectName: "detailsBackdropArt"

    // Its host sizes it to the details panel.
    opacity: 0.35
    Accessible.ignored: true

    ImageView {
        objectName: "detailsBackdropPicture"
        x: 0
        y: 0
        width: backdrop.width
        height: backdrop.height
        image: MainWindow.details_backdrop_image
        fill_mode: ImageView.Crop
    }
}
