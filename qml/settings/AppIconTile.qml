// AppIconTile: one of the three app icons on the Appearance page: the picture on a grey square, framed
// thinly while it is the icon in use and with the thick accent frame while the cursor is on it, and
// its name under it ("(in use)" after the one in use).
import QtQuick
import Velto

Item {
    id: tile

    required property string name
    required property url picture
    property bool selected: false
    property bool focused: false
    property real unit: 15
    readonly property string accessible_name: tile.name + " icon"

    signal clicked()

    width: 150
    height: 190
    Accessible.role: Accessible.RadioButton
    Accessible.name: tile.accessible_name
    Accessible.checkable: true
    Accessible.checked: tile.selected
    Accessible.onPressAction: tile.clicked()

    Rectangle {
        id: pictureBox
        objectName: "pictureBox"
        width: 150
        height: 150
        radius: 0
        color: "#ff6b7280"
        border.width: tile.focused ? 4 : tile.selected ? 2 : 0
        border.color: tile.focused ? ControlPalette.color_accent : ControlPalette.color_text

        Image {
            id: pictureImage
            objectName: "picture"
            x: 16
            y: 16
            width: 118
            height: 118
            source: tile.picture
            sourceSize.width: 256
            sourceSize.height: 256
            fillMode: Image.PreserveAspectFit
            Accessible.ignored: true
        }
    }
    Text {
        id: caption
        objectName: "caption"
        y: 156
        width: 150
        height: 30
        text: tile.selected ? tile.name + " (in use)" : tile.name
        textFormat: Text.PlainText
        font.pixelSize: tile.unit
        color: tile.selected ? ControlPalette.color_text : ControlPalette.color_text_muted
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.NoWrap
        elide: Text.ElideNone
        Accessible.ignored: true
    }
    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: tile.clicked()
    }
}
