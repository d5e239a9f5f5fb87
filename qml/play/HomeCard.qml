// HomeCard: one recently played game of the Play home: its cover (or its title when it has none), the
// installed dot and the favourite star. The card with the home row's focus wears the accent ring and
// grows to 104 % about its centre with a short glide. A click reports the card's row.
import QtQuick
import Velto

Item {
    id: card
    objectName: "homeCard"

    required property int index
    required property var record

    readonly property var tile: card.record
    readonly property bool selected: card.index === MainWindow.home_row_focus
    property real zoom: selected ? 1.04 : 1.0

    signal clicked()
    signal context_requested()

    x: card.index * 116
    width: 100
    height: 150
    transform: Scale {
        origin.x: 50
        origin.y: 75
        xScale: card.zoom
        yScale: card.zoom
    }

    Behavior on zoom {
        enabled: AppGlobals.glide_duration > 0
        NumberAnimation { duration: AppGlobals.glide_duration; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] }
    }

    onClicked: MainWindow.home_row_chosen(card.index)

    Item {
        id: card_body
        objectName: "homeCardBody"
        width: 100
        height: 150
        Accessible.role: Accessible.ListItem
        Accessible.name: card.tile.accessible_label
        Accessible.selectable: true
        Accessible.selected: card.selected
        Accessible.onPressAction: card.clicked()

        MouseArea {
            objectName: "homeCardTouch"
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            onClicked: (mouse) => { if (mouse.button === Qt.LeftButton) card.clicked() }
            onReleased: (mouse) => { if (mouse.button === Qt.RightButton) card.context_requested() }
        }
        Rectangle {
            objectName: "homeCardFrame"
            width: 100
            height: 150
            color: PlayPalette.card

            Text {
                objectName: "homeCardTitle"
                x: 8
                y: 8
                width: 84
                height: 134
                visible: !card.tile.has_cover
                text: card.tile.loaded ? card.tile.title : ""
                textFormat: Text.PlainText
                font.pixelSize: 15
                color: PlayPalette.text_muted
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                // A word wider than the card breaks inside itself rather than losing both its ends.
                wrapMode: Text.Wrap
                clip: true
                Accessible.ignored: true
            }
            // The picture crops itself to the card: no clip node per card, which would keep each
            // card's drawing in batches of its own.
            Item {
                objectName: "homeCardCover"
                width: 100
                height: 150
                visible: card.tile.has_cover

                ImageView {
                    objectName: "homeCardImage"
                    anchors.fill: parent
                    image: card.tile.cover
                    fill_mode: ImageView.Crop
                    Accessible.role: Accessible.Graphic
                }
            }
            Rectangle {
                objectName: "homeCardInstalled"
                x: 6
                y: 136
                width: 8
                height: 8
                radius: 4
                visible: card.tile.installed
                color: PlayPalette.installed
            }
            Text {
                objectName: "homeCardStar"
                x: 80
                y: 4
                visible: card.tile.favorite
                text: "★"
                font.pixelSize: 15
                color: PlayPalette.accent
                Accessible.role: Accessible.StaticText
                Accessible.name: "★"
            }
        }
        Rectangle {
            objectName: "homeCardRing"
            x: -5
            y: -5
            width: 110
            height: 160
            visible: card.selected
            color: "transparent"
            border.width: 3
            border.color: PlayPalette.accent
        }
    }
}
