// MenuOverlay: the menu's card: its title, the rows on screen, and the hint at the bottom. The program
// shows the rows that fit around the focused one; a wheel notch over the card moves the focus a row,
// as the arrow keys do, and the rows follow it.
import QtQuick
import QtQuick.Layouts
import Velto

Rectangle {
    id: card

    objectName: "menuCard"
    x: MainWindow.menu_card_x
    y: MainWindow.menu_card_y
    width: Math.min(parent.width - 48, 640)
    height: Math.min(parent.height - 48, 700)
    radius: 8
    color: ViewPalette.panel

    property real wheel_rest: 0

    MouseArea {
        objectName: "menuWheel"
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        onWheel: (wheel) => {
            card.wheel_rest += wheel.angleDelta.y !== 0 ? wheel.angleDelta.y : wheel.pixelDelta.y * 4
            for (; card.wheel_rest >= 120; card.wheel_rest -= 120) MainWindow.key_pressed("\uf700")
            for (; card.wheel_rest <= -120; card.wheel_rest += 120) MainWindow.key_pressed("\uf701")
        }
    }

    ColumnLayout {
        objectName: "menuColumn"
        x: 24
        y: 24
        width: card.width - 48
        height: card.height - 48
        spacing: 6

        Text {
            objectName: "menuHeading"
            Layout.fillWidth: true
            elide: Text.ElideRight
            textFormat: Text.PlainText
            text: MainWindow.menu_title
            color: ViewPalette.text
            font.pixelSize: 22
            font.weight: 700
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Repeater {
            objectName: "MenuOverlayRow"
            model: MainWindow.menu_items
            delegate: MenuOverlayRow {
                Layout.fillWidth: true
                Layout.minimumHeight: 46
                Layout.maximumHeight: 46
            }
        }
        Item { objectName: "menuSpacer"; Layout.fillHeight: true }
        Text {
            objectName: "menuHint"
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: MainWindow.menu_hint
            color: ViewPalette.text_muted
            font.pixelSize: 14
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
