// MenuOverlayRow: one row of the menu overlay: its caption at the left and its value at the right,
// which the focused row of an adjustable row shows between arrows. A click chooses the row.
import QtQuick
import QtQuick.Layouts
import Velto

Rectangle {
    id: row

    // The row's place among the rows on screen, and what it shows.
    required property int index
    required property string label
    required property string value
    required property bool adjustable
    readonly property int absolute_index: MainWindow.menu_first_row + row.index
    readonly property bool focused: row.absolute_index === MainWindow.menu_index

    objectName: "menuRow" + row.index
    implicitHeight: 46
    radius: 4
    color: row.focused ? ViewPalette.field : "transparent"
    border.color: ViewPalette.accent
    border.width: row.focused ? 2 : 0

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        spacing: 12

        Text {
            objectName: "menuRowCaption"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumWidth: Math.min(implicitWidth, ellipsis.implicitWidth)
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
            text: row.label
            color: ViewPalette.text
            font.pixelSize: 17
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            objectName: "menuRowValue"
            Layout.fillHeight: true
            Layout.minimumWidth: implicitWidth
            Layout.preferredWidth: implicitWidth
            verticalAlignment: Text.AlignVCenter
            maximumLineCount: 1
            textFormat: Text.PlainText
            text: row.focused && row.adjustable ? "◀ " + row.value + " ▶" : row.value
            color: ViewPalette.accent
            font.pixelSize: 17
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    // Measures "…", the narrowest the caption becomes.
    Text {
        id: ellipsis
        visible: false
        text: "…"
        font.pixelSize: 17
    }
    MouseArea {
        objectName: "menuRowTouch"
        anchors.fill: parent
        onClicked: MainWindow.menu_row_chosen(row.absolute_index)
    }
}
