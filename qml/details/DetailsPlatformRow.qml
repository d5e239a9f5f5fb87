// DetailsPlatformRow: the game's platform, Steam Deck and controller badges left to right, 8 px apart,
// each at its own width; the width left over stays free at the right.
import QtQuick
import Velto

Item {
    id: platform_row
    objectName: "detailsPlatformRow"

    implicitWidth: badge_line.implicitWidth
    implicitHeight: 30
    height: 30

    Row {
        id: badge_line
        objectName: "detailsPlatformLine"
        spacing: 8

        Repeater {
            model: MainWindow.details_platforms
            DetailsPlatformIcon {}
        }
    }
}
