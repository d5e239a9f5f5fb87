// GameInfoLogo: a game's logo, wholly inside the box its host gives it, against the box's left edge
// and centred vertically.
import QtQuick
import Velto

ImageView {
    objectName: "gameInfoLogo"

    required property var logo

    image: logo
    fill_mode: ImageView.FitStart
    Accessible.ignored: true
}
