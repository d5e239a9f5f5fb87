// CheckRow: the settings row of an item that can be ticked: a card with a square tick box at the left
// and a label over a one-line, muted description that ends in "…" when too long. The page says through
// `checked` whether the item is ticked and through `selected` whether the row is its current selection;
// the row only draws these. It never takes the keyboard focus and never changes `checked` itself: a
// click anywhere on it, or the accessible press, fires `activated` once. Its height is fixed by its
// texts: a page that offers more does not make it taller; a label too long for its column wraps.
import QtQuick
import QtQuick.Layouts
import Velto

Item {
    id: row

    property string label
    property string description
    property bool checked: false
    property bool selected: false
    property real font_size: 0

    signal activated()

    readonly property real box_size: 1.2 * row.font_size
    // Empty texts measure nothing.
    readonly property real label_height: row.label === "" ? 0 : labelText.implicitHeight
    readonly property real description_height: row.description === "" ? 0 : descriptionText.implicitHeight

    // 12 px at the left and the right and 12 px between the box and the text column.
    implicitWidth: row.box_size + Math.max(labelText.implicitWidth, descriptionText.implicitWidth) + 36
    implicitHeight: Math.max(3.2 * row.font_size, row.label_height + row.description_height)
    // A label wider than its column wraps, so the row only needs room for a few words beside the box.
    Layout.minimumWidth: row.box_size + 6 * row.font_size + 36
    Layout.minimumHeight: row.implicitHeight
    Layout.maximumHeight: row.implicitHeight

    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: row.checked
    Accessible.name: row.label
    Accessible.description: row.description
    Accessible.onPressAction: row.activated()
    Accessible.onToggleAction: row.activated()

    Rectangle {
        id: card
        objectName: "card"
        anchors.fill: parent
        radius: 0
        color: ControlPalette.color_surface_raised
        border.width: row.selected ? 3 : 0
        border.color: ControlPalette.color_accent
    }
    Rectangle {
        id: box
        objectName: "box"
        x: 12
        y: (row.height - row.box_size) / 2
        width: row.box_size
        height: row.box_size
        radius: 0
        color: row.checked ? ControlPalette.color_accent : "transparent"
        border.width: 2
        border.color: row.checked ? ControlPalette.color_accent : ControlPalette.color_text_muted

        Text {
            id: tickMark
            objectName: "tickMark"
            anchors.centerIn: parent
            visible: row.checked
            text: "✓"
            font.pixelSize: Math.round(row.font_size)
            color: ControlPalette.color_text_on_accent
            Accessible.ignored: true
        }
    }
    Item {
        id: column
        objectName: "column"
        x: 12 + row.box_size + 12
        width: row.width - 36 - row.box_size
        height: row.height

        Text {
            id: labelText
            objectName: "labelText"
            y: (column.height - row.label_height - row.description_height) / 2
            width: column.width
            height: row.label_height
            text: row.label
            font.pixelSize: Math.round(row.font_size)
            color: ControlPalette.color_text
            wrapMode: Text.Wrap
            elide: Text.ElideNone
            Accessible.ignored: true
        }
        Text {
            id: descriptionText
            objectName: "descriptionText"
            y: labelText.y + row.label_height
            width: column.width
            height: row.description_height
            text: row.description
            font.pixelSize: Math.round(0.8 * row.font_size)
            color: ControlPalette.color_text_muted
            wrapMode: Text.NoWrap
            maximumLineCount: 1
            elide: Text.ElideRight
            Accessible.ignored: true
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: row.activated()
    }
}
