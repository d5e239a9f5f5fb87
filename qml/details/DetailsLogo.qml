// DetailsLogo: the game's logo at the top of the details column, a band 110 px high and as wide as the
// column, the whole logo inside it against its left edge and centred vertically.
import QtQuick
import Velto

ImageView {
    objectName: "detailsLogo"

    height: 110
    implicitHeight: 110
    image: MainWindow.details_logo_image
    fill_mode: ImageView.FitStart
    Accessible.ignored: true
}
