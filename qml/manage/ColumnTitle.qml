// ColumnTitle: one column title of the Manage table's header. A sortable title answers a click, and
// its accessible default action, with `clicked`; the others answer nothing.
import QtQuick
import Velto

Text {
    id: column_title

    property bool sortable: false

    signal clicked()

    height: 30
    color: ViewPalette.text_muted
    font.pixelSize: 12
    font.weight: Font.Bold
    horizontalAlignment: Text.AlignLeft
    // A title is cut 8 px short of its column, so that it never runs into the next one.
    rightPadding: column_title.horizontalAlignment === Text.AlignLeft ? 8 : 0
    verticalAlignment: Text.AlignVCenter
    wrapMode: Text.NoWrap
    elide: Text.ElideRight
    maximumLineCount: 1
    textFormat: Text.PlainText

    Accessible.role: Accessible.Button
    Accessible.name: column_title.text
    Accessible.onPressAction: column_title.clicked()

    MouseArea {
        objectName: "columnTitleTouch"
        anchors.fill: parent
        enabled: column_title.sortable
        cursorShape: column_title.sortable ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: column_title.clicked()
    }
}
