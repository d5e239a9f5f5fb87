// ToolbarButton: the small text button of the main view's toolbar, its overlays and the settings
// dialog's "Close". It is made for the pointer: its fill lightens while the pointer is over it, and it
// has no selected state. It never takes the keyboard focus; a click or the accessible press fires
// `activated` once. Its user sets its size; it prefers the caption plus 10 px on each side and 5 px
// above and below. A layout short of room may narrow it down to a few letters of its caption, which
// is then cut with "…"; set narrower still, the caption overflows the face evenly.
import QtQuick
import QtQuick.Layouts
import Velto

Item {
    id: button

    property string label
    property real font_size: 13
    // True while the pointer is over the button.
    readonly property alias hovered: area.containsMouse

    signal activated()

    // An empty caption measures nothing, so the button asks for 20 × 10 px then.
    readonly property real caption_height: button.label === "" ? 0 : caption.implicitHeight

    // The narrowest a layout makes it: two letters or so and the ellipsis.
    readonly property real shortest_caption: Math.min(caption.implicitWidth, 2 * Math.round(button.font_size))

    implicitWidth: caption.implicitWidth + 20
    implicitHeight: button.caption_height + 10
    Layout.minimumWidth: button.shortest_caption + 20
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
        width: Math.max(Math.min(implicitWidth, button.width - 20), button.shortest_caption)
        text: button.label
        textFormat: Text.PlainText
        font.pixelSize: Math.round(button.font_size)
        color: ControlPalette.color_text
        wrapMode: Text.NoWrap
        elide: Text.ElideRight
        Accessible.ignored: true
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.activated()
    }
}
