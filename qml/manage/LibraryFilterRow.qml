// LibraryFilterRow: one entry of the Manage filter list, a 32 px line highlighted while its entry is
// the current choice; a click, or its accessible default action, chooses it.
import QtQuick
import Velto

Rectangle {
    id: filter_row

    required property var entry
    required property int index
    // The list's visible width.
    property real list_width: 190

    width: filter_row.list_width
    height: 32
    color: filter_row.entry.selected ? ViewPalette.field : "transparent"

    Accessible.role: Accessible.Button
    Accessible.name: filter_row.entry.label
    Accessible.onPressAction: MainWindow.sidebar_entry_chosen(filter_row.index)

    Text {
        objectName: "filterRowLabel"
        x: 12
        y: (32 - height) / 2
        width: filter_row.list_width - 20
        text: filter_row.entry.label
        textFormat: Text.PlainText
        font.pixelSize: 13
        color: filter_row.entry.selected ? ViewPalette.accent : ViewPalette.text
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.NoWrap
        elide: Text.ElideRight
        maximumLineCount: 1
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    MouseArea {
        objectName: "filterRowTouch"
        anchors.fill: parent
        onClicked: MainWindow.sidebar_entry_chosen(filter_row.index)
    }
}
