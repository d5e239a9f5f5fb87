// PlayHome: the "Continue playing" band under the Play hero: the heading, lit while a card has the
// focus, and the recently played games as cards of 100 × 150 px, 16 px apart. In a low window the
// cards shrink together by `card_scale`; cards that do not fit the width stay out of sight until the
// focus reaches them, and the strip then slides so that the focused card is in view. A wheel notch
// over the cards slides the strip by a card.
import QtQuick
import Velto

Item {
    id: home
    objectName: "playHome"

    // The share of their full size that the cards have; the heading keeps its size.
    property real card_scale: 1
    // The band's height with full-size cards, and the part of it that does not shrink.
    readonly property real fixed_height: Math.ceil(heading.implicitHeight) + 20
    readonly property real full_height: home.fixed_height + 150

    implicitHeight: home.fixed_height + 150 * home.card_scale

    // Cards that the wheel has moved the strip by, to the right; a move of the focus starts again
    // from the focused card.
    property int wheel_cards: 0
    property real wheel_rest: 0

    Connections {
        target: MainWindow
        function onHome_row_focus_changed() { home.wheel_cards = 0 }
    }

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
    // The cards' window, 10 px larger than the strip on every side for the focused card's ring and
    // glide; it clips only while some card lies past the right edge.
    Item {
        id: view
        objectName: "playHomeView"
        x: -2
        y: Math.ceil(heading.implicitHeight) - 2
        width: home.width + 2
        height: 150 * home.card_scale + 20
        clip: strip.overflow > 0

        Item {
            id: strip
            objectName: "playHomeCards"
            // The strip's width in its own (unscaled) pixels, and how far the cards reach past it.
            readonly property real room: (view.width - 20) / home.card_scale
            readonly property real overflow: Math.max(MainWindow.recent_games.count * 116 - 16 - strip.room, 0)
            // The focused card's right edge, with room for its ring, is kept inside the strip; the
            // wheel moves the strip on from there by whole cards, never past either end.
            readonly property real focus_right: (MainWindow.home_row_focus + 1) * 116 - 16 + 8
            x: 10 - Math.min(Math.max(Math.max(strip.focus_right - strip.room, 0) + home.wheel_cards * 116, 0), strip.overflow) * home.card_scale
            y: 10
            width: (view.width - 10) / home.card_scale
            height: 150
            transform: Scale { xScale: home.card_scale; yScale: home.card_scale }

            Repeater {
                model: MainWindow.recent_games
                HomeCard {}
            }
        }
        // Over the cards, taking only the wheel: a notch down moves the strip a card on, a notch up back.
        MouseArea {
            objectName: "playHomeWheel"
            anchors.fill: parent
            acceptedButtons: Qt.NoButton
            onWheel: (wheel) => {
                home.wheel_rest -= wheel.angleDelta.y
                const notches = Math.trunc(home.wheel_rest / 120)
                home.wheel_rest -= notches * 120
                const follow = Math.min(Math.max(strip.focus_right - strip.room, 0), strip.overflow)
                home.wheel_cards = Math.min(Math.max(home.wheel_cards + notches, -Math.ceil(follow / 116)),
                                            Math.ceil((strip.overflow - follow) / 116))
            }
        }
    }
}
