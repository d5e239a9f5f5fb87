// ToolbarButton: the small text button of the main view's toolbar, its overlays and the settings
// dialog's "Close". It is made for the pointer: its fill lightens while the pointer is over it, and it
// has no selected state. It never takes the keyboard focus; a click or the accessible press fires
// `activated` once. Its user sets its size; it asks for at least the caption plus 10 px on each side
// and 5 px above and below, and a larger caption overflows the face evenly.
import QtQuick
import QtQuick.Layouts
import Velto

Item {
    id: button

    property string label
    // Where the button's user gives it less than its caption's width and 4 px, the caption ends in an
    // ellipsis instead of overflowing the face.
    property bool fit_caption: false
    property real font_size: 13
    // True while the pointer is over the button.
    readonly property alias hovered: area.containsMouse

    signal activated()

    // An empty caption measures nothing, so the button asks for 20 × 10 px then.
    readonly property real caption_height: button.label === "" ? 0 : caption.implicitHeight

    implicitWidth: caption.implicitWidth + 20
    implicitHeight: button.caption_height + 10
    Layout.minimumWidth: caption.implicitWidth + 20
    Layout.minimumHeight: button.caption_height + 10

    Accessible.role: Accessible.Button
    Accessible.name: button.label
    Accessible.onPressAction: button.activated()

    Rectangle {
        id: face
        objectName: "face"
        anchors.fill: parent
        radius: 4
        border.width: 0
        color: button.hovered ? ControlPalette.color_surface_raised : ControlPalette.color_surface
    }
    Text {
        id: caption
        objectName: "caption"
        anchors.centerIn: parent
        width: button.fit_caption ? Math.min(implicitWidth, Math.max(button.width - 4, 0)) : implicitWidth
        text: button.label
        textFormat: Text.PlainText
        font.pixelSize: Math.round(button.font_size)
        color: ControlPalette.color_text
        wrapMode: Text.NoWrap
        elide: button.fit_caption ? Text.ElideRight : Text.ElideNone
        Accessible.ignored: true
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.activated()
    }
}
