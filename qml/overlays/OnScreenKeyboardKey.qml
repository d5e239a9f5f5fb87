// OnScreenKeyboardKey: one key of the on-screen keyboard, on a grid of 68 px steps from (24, 100) in
// the card: a key covering n columns is n × 68 − 8 px wide, so the wide keys of the last row line up
// with the keys above them. The focused key takes the accent; a click presses the key by its index.
import QtQuick
import Velto

Rectangle {
    id: key

    required property int index
    required property string label
    required property int column
    required property int row
    required property int span
    readonly property bool focused: key.index === MainWindow.keyboard_key_index

    objectName: "keyboardKey" + key.index
    x: key.column * 68 + 24
    y: key.row * 68 + 100
    width: key.span * 68 - 8
    height: 60

    radius: 4
    color: key.focused ? ControlPalette.color_accent : ControlPalette.color_surface_raised

    // Centred on the key; a label wider than the key runs past both its sides alike.
    Text {
        objectName: "keyLabel"
        x: (key.width - width) / 2
        y: (key.height - height) / 2
        text: key.label
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: key.focused ? ControlPalette.color_text_on_accent : ControlPalette.color_text
        font.pixelSize: key.span < 2 ? 24 : 18
        font.weight: Font.Bold
        Accessible.role: Accessible.StaticText
        Accessible.name: key.label
    }
    MouseArea {
        objectName: "keyArea"
        anchors.fill: parent
        onClicked: MainWindow.keyboard_key_pressed(key.index)
    }
}
