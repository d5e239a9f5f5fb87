// SettingsTabItem: one section tab of the settings dialog: filled while its section is current, with
// the accent ring while the cursor rests on the tabs there. The dialog sets its width; its height is
// three units. A click or the accessible press fires `clicked` once.
import QtQuick
import Velto

Item {
    id: tab

    required property string caption
    property bool selected: false
    property bool focused: false
    property real unit: 15

    signal clicked()

    height: 3 * tab.unit
    Accessible.role: Accessible.PageTab
    Accessible.name: tab.caption
    Accessible.selectable: true
    Accessible.selected: tab.selected
    Accessible.onPressAction: tab.clicked()

    Rectangle {
        id: frame
        objectName: "frame"
        width: tab.width
        height: tab.height
        radius: 0
        color: tab.selected ? ControlPalette.color_surface_raised : "transparent"
        border.width: tab.focused ? 3 : 0
        border.color: ControlPalette.color_accent
    }
    Text {
        id: captionText
        objectName: "caption"
        x: 14
        y: (tab.height - captionText.height) / 2
        width: captionText.implicitWidth
        height: captionText.implicitHeight
        text: tab.caption
        textFormat: Text.PlainText
        font.pixelSize: tab.unit
        color: tab.selected ? ControlPalette.color_text : ControlPalette.color_text_muted
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.NoWrap
        elide: Text.ElideNone
        Accessible.ignored: true
    }
    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: tab.clicked()
    }
}
