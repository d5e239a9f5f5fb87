// FoundProgramRow: one row of the list of programs a folder scan found: the tick mark, the program's
// title and under it its path. The row whose place in the whole list is the checklist's focus is
// drawn focused; a click ticks or unticks its program.
import QtQuick
import Velto

Rectangle {
    id: row

    // The row's place among the rows on screen, and what it shows.
    required property int index
    required property string name
    required property string path
    required property bool ticked
    readonly property int list_position: MainWindow.found_first_row + row.index
    readonly property bool focused: row.list_position === MainWindow.found_index

    objectName: "foundRow" + row.index
    implicitHeight: 48
    radius: 4
    color: row.focused ? ViewPalette.field : "transparent"
    border.color: ViewPalette.accent
    border.width: row.focused ? 2 : 0

    Text {
        objectName: "foundRowMark"
        x: 12
        width: 28
        height: 48
        verticalAlignment: Text.AlignVCenter
        textFormat: Text.PlainText
        text: row.ticked ? "☑" : "☐"
        color: row.ticked ? ViewPalette.accent : ViewPalette.text_muted
        font.pixelSize: 22
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Item {
        objectName: "foundRowTexts"
        x: 52
        width: row.width - 64
        height: 48

        Text {
            id: titleLine
            objectName: "foundRowTitle"
            y: (48 - titleLine.implicitHeight - pathLine.implicitHeight) / 2
            width: parent.width
            height: titleLine.implicitHeight
            horizontalAlignment: Text.AlignLeft
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
            text: row.name
            color: ViewPalette.text
            font.pixelSize: 16
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            id: pathLine
            objectName: "foundRowPath"
            y: titleLine.y + titleLine.implicitHeight
            width: parent.width
            height: pathLine.implicitHeight
            horizontalAlignment: Text.AlignLeft
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
            text: row.path
            color: ViewPalette.text_muted
            font.pixelSize: 12
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    MouseArea {
        objectName: "foundRowTouch"
        anchors.fill: parent
        onClicked: MainWindow.found_program_toggled(row.list_position)
    }
}
