// ControllerRow: one row of the Controller page: what it sets at the left and its current button or
// value at the right, in the accent, or under it on a row too narrow for both. It draws the selection its page passes down; a click or the
// accessible press reports its index, and the program refills the rows with the outcome.
import QtQuick
import Velto

Rectangle {
    id: row

    required property int index
    required property string label
    required property string value
    required property real unit
    property bool selected: false

    signal activated(int row)

    // The label and the value side by side while both fit on the row with a gap of 12 px between
    // them; else the value goes under the label, and a label longer than the row wraps.
    readonly property bool stacked: labelText.implicitWidth + 12 + valueText.implicitWidth + 24 > row.width

    objectName: "controllerRow" + row.index
    implicitWidth: labelText.implicitWidth + valueText.implicitWidth + 24
    implicitHeight: row.stacked ? Math.max(2.2 * row.unit, labelText.implicitHeight + (row.value === "" ? 0 : valueText.implicitHeight) + 0.8 * row.unit)
                                : 2.2 * row.unit
    radius: 4
    color: row.selected ? ControlPalette.color_surface_raised : "transparent"
    border.color: ControlPalette.color_accent
    border.width: row.selected ? 2 : 0

    Accessible.role: Accessible.Button
    Accessible.name: row.value === "" ? row.label : row.label + ": " + row.value
    Accessible.onPressAction: row.activated(row.index)

    // Side by side, the label takes every width the value leaves.
    Text {
        id: labelText
        objectName: "controllerRowLabel"
        x: 12
        y: row.stacked ? 0.4 * row.unit : 0
        width: row.stacked ? Math.max(0, row.width - 24) : Math.max(0, row.width - 24 - valueText.width)
        height: row.stacked ? implicitHeight : row.height
        text: row.label
        textFormat: Text.PlainText
        font.pixelSize: Math.round(row.unit)
        color: ControlPalette.color_text
        wrapMode: Text.Wrap
        elide: Text.ElideNone
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: row.label
    }
    Text {
        id: valueText
        objectName: "controllerRowValue"
        x: row.stacked ? 12 : row.width - 12 - valueText.width
        y: row.stacked ? labelText.y + labelText.height : 0
        width: row.stacked ? Math.min(valueText.implicitWidth, Math.max(0, row.width - 24)) : valueText.implicitWidth
        height: row.stacked ? implicitHeight : row.height
        text: row.value
        textFormat: Text.PlainText
        font.pixelSize: Math.round(row.unit)
        font.weight: Font.Bold
        color: ControlPalette.color_accent
        wrapMode: Text.Wrap
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: row.value
    }
    MouseArea {
        objectName: "controllerRowTouch"
        x: 0
        y: 0
        width: row.width
        height: row.height
        onClicked: row.activated(row.index)
    }
}
