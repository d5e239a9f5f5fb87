// ActionButton: the push button of the settings pages, the found-programs list and the details screen's
// action row. It is driven by controller and keyboard through its screen: it never takes the keyboard
// focus, draws the selection its screen passes down as `selected`, and a click or the accessible press
// fires `activated` once. Its height follows `font_size` alone; its width is at least the caption's
// plus 18 px on each side, and a caption wider than the button overflows both sides evenly.
import QtQuick
import QtQuick.Layouts
import Velto

Item {
    id: button

    property string label
    // Where the button's user gives it less than its caption's width, the caption ends in an ellipsis
    // instead of overflowing the face.
    property bool fit_caption: false
    property string description
    property real font_size: 0
    property bool selected: false

    signal activated()

    implicitWidth: caption.implicitWidth + 36
    implicitHeight: 2.6 * button.font_size
    Layout.minimumWidth: caption.implicitWidth + 36
    Layout.minimumHeight: 2.6 * button.font_size
    Layout.maximumHeight: 2.6 * button.font_size

    Accessible.role: Accessible.Button
    Accessible.name: button.label
    Accessible.description: button.description
    Accessible.onPressAction: button.activated()

    Rectangle {
        id: face
        objectName: "face"
        anchors.fill: parent
        radius: 4
        border.width: 0
        color: button.selected ? ControlPalette.color_accent : ControlPalette.color_surface_raised
    }
    Text {
        id: caption
        objectName: "caption"
        anchors.centerIn: parent
        width: button.fit_caption ? Math.min(implicitWidth, Math.max(button.width - 8, 0)) : implicitWidth
        text: button.label
        textFormat: Text.PlainText
        font.pixelSize: Math.round(button.font_size)
        font.weight: Font.Bold
        color: button.selected ? ControlPalette.color_text_on_accent : ControlPalette.color_text
        wrapMode: Text.NoWrap
        elide: button.fit_caption ? Text.ElideRight : Text.ElideNone
        Accessible.ignored: true
    }
    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: button.activated()
    }
}
