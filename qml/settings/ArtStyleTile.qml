// ArtStyleTile: one art style on the Appearance page: a small fixed drawing of the style (a case for
// styles 0-6, the shelf and its plank for 7) over the style's name, framed like the app icon tiles and
// with a check mark after the name of the style in use.
import QtQuick
import Velto

Item {
    id: tile

    required property string name
    required property int style
    property bool selected: false
    property bool focused: false
    property real unit: 15

    signal clicked()

    width: 132
    height: 150
    Accessible.role: Accessible.RadioButton
    Accessible.name: tile.name
    Accessible.checkable: true
    Accessible.checked: tile.selected
    Accessible.onPressAction: tile.clicked()

    Rectangle {
        id: previewBox
        objectName: "previewBox"
        width: 132
        height: 110
        radius: 0
        color: ControlPalette.color_surface_raised
        border.width: tile.focused ? 4 : tile.selected ? 2 : 0
        border.color: tile.focused ? ControlPalette.color_accent : ControlPalette.color_text

        Loader { objectName: "ArtStyleCase"; active: tile.style !== 7; sourceComponent: Component { ArtStyleCase { style: tile.style } } } // qmllint disable unqualified
        Loader { objectName: "ArtStyleShelf"; active: tile.style === 7; sourceComponent: Component { ArtStyleShelf {} } }
        Loader { objectName: "ArtStyleShelfPlank"; active: tile.style === 7; sourceComponent: Component { ArtStyleShelfPlank {} } }
    }
    Text {
        id: caption
        objectName: "caption"
        y: 116
        width: 132
        height: 30
        text: tile.selected ? tile.name + " ✓" : tile.name
        textFormat: Text.PlainText
        font.pixelSize: tile.unit
        color: tile.selected ? ControlPalette.color_text : ControlPalette.color_text_muted
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.NoWrap
        elide: Text.ElideRight
        Accessible.ignored: true
    }
    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: tile.clicked()
    }
}
