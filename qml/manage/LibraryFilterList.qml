// LibraryFilterList: the Manage-mode panel left of the table: "All platforms", the platforms and the
// collections, one row each at a 32 px pitch. Only the rows in view exist; it scrolls up and down
// by wheel, drag or its scroll bar, never sideways.
import QtQuick
import QtQuick.Controls
import Velto

Rectangle {
    id: filter_list

    implicitWidth: 190
    color: ViewPalette.panel

    ListView {
        id: filter_view
        objectName: "filterListView"
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.VerticalFlick
        model: MainWindow.platform_filter_entries
        ScrollBar.vertical: ScrollBar { objectName: "filterListScrollBar" }

        Accessible.role: Accessible.List

        delegate: LibraryFilterRow {
            required property var record
            objectName: "LibraryFilterRow"
            entry: record
            list_width: ListView.view.width
        }
    }
}
