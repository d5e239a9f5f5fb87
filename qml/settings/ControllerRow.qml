// ControllerRow: one row of the Controller page: what it sets at the left and its current button or
// value at the right, in the accent. It draws the selection its page passes down; a click or the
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

    objectName: "controllerRow" + row.index
    implicitWidth: labelText.implicitWidth + valueText.implicitWidth + 24
    implicitHeight: 2.2 * row.unit
    radius: 4
    color: row.selected ? ControlPalette.color_surface_raised : "transparent"
    border.color: ControlPalette.color_accent
    border.width: row.selected ? 2 : 0

    Accessible.role: Accessible.Button
    Accessible.name: row.value === "" ? row.label : row.label + ": " + row.value
    Accessible.onPressAction: row.activated(row.index)

    // The label takes every width the value leaves, and runs on past it rather than wrap or shorten.
    Text {
        id: labelText
        objectName: "controllerRowLabel"
        x: 12
        y: 0
        width: Math.max(0, row.width - 24 - valueText.width)
        height: row.height
        text: row.label
        textFormat: Text.PlainText
        font.pixelSize: Math.round(row.unit)
        color: ControlPalette.color_text
        wrapMode: Text.NoWrap
        elide: Text.ElideNone
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: row.label
    }
    Text {
        id: valueText
        objectName: "controllerRowValue"
        x: row.width - 12 - valueText.width
        y: 0
        width: valueText.implicitWidth
        height: row.height
        text: row.value
        textFormat: Text.PlainText
        font.pixelSize: Math.round(row.unit)
        font.weight: Font.Bold
        color: ControlPalette.color_accent
        wrapMode: Text.NoWrap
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
