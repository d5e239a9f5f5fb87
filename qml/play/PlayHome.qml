// PlayHome: the "Continue playing" band under the Play hero: the heading, lit while a card has the
// focus, and the recently played games as cards of 100 × 150 px, 16 px apart. Cards that do not fit
// run past the right edge.
import QtQuick
import Velto

Item {
    id: home
    objectName: "playHome"

    implicitHeight: Math.ceil(heading.implicitHeight) + 170

    Text {
        id: heading
        objectName: "playHomeHeading"
        x: 8
        width: home.width - 8
        text: "Continue playing"
        font.pixelSize: 18
        font.weight: 600
        color: MainWindow.home_row_focus >= 0 ? PlayPalette.accent : PlayPalette.text_muted
        Accessible.role: Accessible.StaticText
        Accessible.name: "Continue playing"
    }
    Item {
        id: strip
        objectName: "playHomeCards"
        x: 8
        y: Math.ceil(heading.implicitHeight) + 8
        width: home.width - 8
        height: 150

        Repeater {
            model: MainWindow.recent_games
            HomeCard {}
        }
    }
}
