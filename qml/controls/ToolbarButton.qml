// ToolbarButton: the small text button of the main view's toolbar, its overlays and the settings
// dialog's "Close". It is made for the pointer: its fill lightens while the pointer is over it, and it
// has no selected state. It never takes the keyboard focus; a click or the accessible press fires
// `activated` once. Its user sets its size; it asks for at least the caption plus 10 px on each side
// and 5 px above and below, and a larger caption overflows the face evenly, or is cut to it.
import QtQuick
import QtQuick.Layouts
import Velto

Item {
    id: button

    property string label
    // Where the button's user gives it less than its caption's width and 4 px, the caption ends in an
    // ellipsis instead of overflowing the face.
    property bool fit_caption: false
    // What the caption shows where it is cut: the part worth reading, as the value of "Sort: Title".
    property string short_label: button.label
    property real font_size: 13
    // True while the pointer is over the button.
    readonly property alias hovered: area.containsMouse

    signal activated()

    // Whether the whole caption is wider than the face leaves it, so that the short one shows.
    readonly property bool cut: button.fit_caption && button.short_label !== button.label && caption.implicitWidth > button.width - 4 + 0.5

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
    // One line of caption in the middle of the face. The one of the two that shows is a text of its
    // own for assistive technology, with the button's whole label.
    component CaptionText: Text {
        anchors.centerIn: parent
        textFormat: Text.PlainText
        color: ControlPalette.color_text
        wrapMode: Text.NoWrap
        Accessible.role: Accessible.StaticText
    }
    // The whole caption, which also gives the button its size; the short one takes its place where
    // it is cut.
    CaptionText {
        id: caption
        objectName: "caption"
        visible: !button.cut
        width: button.fit_caption ? Math.min(implicitWidth, Math.max(button.width - 4, 0)) : implicitWidth
        text: button.label
        font.pixelSize: Math.round(button.font_size)
        elide: button.fit_caption ? Text.ElideRight : Text.ElideNone
        Accessible.name: button.label
        Accessible.ignored: button.cut
    }
    CaptionText {
        id: shortCaption
        objectName: "shortCaption"
        visible: button.cut
        width: Math.min(implicitWidth, Math.max(button.width - 4, 0))
        text: button.cut ? button.short_label : ""
        font.pixelSize: Math.round(button.font_size)
        elide: Text.ElideRight
        Accessible.name: button.label
        Accessible.ignored: !button.cut
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.activated()
    }
}
