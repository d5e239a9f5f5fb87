// GameInfoBadgeRow: a game's badges left to right, 8 px apart, each at its own width; badges that do
// not fit run past the row's right end.
import QtQuick
import Velto

Item {
    id: badge_row
    objectName: "gameInfoBadgeRow"

    // Rows with `icon` and `label`.
    required property var badges

    implicitWidth: badge_line.implicitWidth
    implicitHeight: 30
    height: 30

    Row {
        id: badge_line
        objectName: "gameInfoBadgeLine"
        spacing: 8

        Repeater {
            model: badge_row.badges
            GameInfoBadgeIcon {}
        }
    }
}
