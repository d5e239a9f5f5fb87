// OnOffToggle: the settings row of a yes/no setting: a card with a label over a wrapped, muted
// description, and "On" or "Off" at the right. A label too long for its column wraps as well. The page says through `on` what the setting is and
// through `selected` whether the row is its current selection; the row only draws these. It never takes
// the keyboard focus and never changes `on` itself: a click anywhere on it, or the accessible press,
// fires `activated` once, and the page's binding brings the new value.
//
// Assistive technology sees a checkable check box: Qt Quick has no switch role.
import QtQuick
import QtQuick.Layouts
import Velto

Item {
    id: row

    property string label
    property string description
    property bool on: false
    property bool selected: false
    property real font_size: 0

    signal activated()

    // Empty texts measure nothing; the 4 px gap under the label stays.
    readonly property real label_height: row.label === "" ? 0 : labelText.implicitHeight
    readonly property real description_height: row.description === "" ? 0 : descriptionText.implicitHeight
    readonly property real value_height: valueText.implicitHeight
    readonly property real column_height: row.label_height + 4 + row.description_height

    // 14 px of padding on every side and 14 px between the text column and the value.
    implicitWidth: Math.max(labelText.implicitWidth, descriptionText.implicitWidth) + valueText.implicitWidth + 42
    implicitHeight: Math.max(5 * row.font_size, Math.max(row.column_height, row.value_height) + 28)
    // A label wider than its column wraps, so the row only needs room for a few words beside the value.
    Layout.minimumWidth: 6 * row.font_size + valueText.implicitWidth + 42
    Layout.minimumHeight: row.implicitHeight

    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: row.on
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
    // The text column takes every width the value leaves; label and description are centred in it
    // together.
    Item {
        id: column
        objectName: "column"
        x: 14
        y: 14
        width: row.width - 42 - valueText.width
        height: row.height - 28

        Text {
            id: labelText
            objectName: "labelText"
            y: (column.height - row.column_height) / 2
            width: column.width
            height: row.label_height
            text: row.label
            textFormat: Text.PlainText
            font.pixelSize: Math.round(row.font_size)
            color: ControlPalette.color_text
            wrapMode: Text.Wrap
            elide: Text.ElideNone
            Accessible.ignored: true
        }
        Text {
            id: descriptionText
            objectName: "descriptionText"
            y: labelText.y + row.label_height + 4
            width: column.width
            height: row.description_height
            text: row.description
            textFormat: Text.PlainText
            font.pixelSize: Math.round(0.85 * row.font_size)
            color: ControlPalette.color_text_muted
            wrapMode: Text.Wrap
            Accessible.ignored: true
        }
    }
    Text {
        id: valueText
        objectName: "valueText"
        x: 14 + column.width + 14
        y: 14
        width: implicitWidth
        height: row.height - 28
        text: row.on ? "On" : "Off"
        font.pixelSize: Math.round(row.font_size)
        color: row.on ? ControlPalette.color_accent : ControlPalette.color_text_muted
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true
    }
    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: row.activated()
    }
}
