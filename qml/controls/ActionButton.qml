// ActionButton: the push button of the settings pages, the found-programs list and the details screen's
// action row. It is driven by controller and keyboard through its screen: it never takes the keyboard
// focus, draws the selection its screen passes down as `selected`, and a click or the accessible press
// fires `activated` once. Its height follows `font_size` alone; its width is at least the caption's
// plus 18 px on each side, and a caption wider than the button overflows both sides evenly, unless its
// user has it cut or wrapped.
import QtQuick
import QtQuick.Layouts
import Velto

Item {
    id: button

    property string label
    // Where the button's user gives it less than its caption's width, the caption ends in an ellipsis
    // instead of overflowing the face.
    property bool fit_caption: false
    // Where the button's user gives it less than its caption's width, the caption wraps onto more
    // lines and the button grows taller to hold them, so that all of it reads.
    property bool wrap_caption: false
    // A layout rounds the button's width to whole pixels: a pixel short is not worth a wrap.
    readonly property bool wraps: button.wrap_caption && caption.implicitWidth > button.width - 35
    property string description
    property real font_size: 0
    property bool selected: false

    signal activated()

    implicitWidth: caption.implicitWidth + 36
    // The padding over and under a wrapped caption stays what one line has.
    implicitHeight: button.wrap_caption ? Math.max(2.6 * button.font_size, caption.contentHeight + 1.4 * button.font_size)
                                        : 2.6 * button.font_size
    Layout.minimumWidth: button.wrap_caption ? 0 : caption.implicitWidth + 36
    Layout.minimumHeight: button.implicitHeight
    Layout.maximumHeight: button.implicitHeight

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
        width: button.fit_caption ? Math.min(implicitWidth, Math.max(button.width - 8, 0))
                                  : button.wraps ? Math.max(button.width - 36, 0) : implicitWidth
        text: button.label
        textFormat: Text.PlainText
        font.pixelSize: Math.round(button.font_size)
        font.weight: Font.Bold
        color: button.selected ? ControlPalette.color_text_on_accent : ControlPalette.color_text
        // Only a caption that wraps centres its lines: one line keeps its own box, centred as a whole.
        horizontalAlignment: button.wraps ? Text.AlignHCenter : Text.AlignLeft
        wrapMode: button.wraps ? Text.Wrap : Text.NoWrap
        elide: button.fit_caption ? Text.ElideRight : Text.ElideNone
        Accessible.ignored: true
    }
    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: button.activated()
    }
}
