// LaunchLogo: the started game's logo, wholly inside the box the launch overlay gives it.
import QtQuick
import Velto

ImageView {
    objectName: "launchLogoImage"
    image: MainWindow.details_logo_image
    fill_mode: ImageView.Fit
    Accessible.role: Accessible.Graphic
}
