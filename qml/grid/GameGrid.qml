// GameGrid: the scrolling list of the game grid's rows. Only the rows in view have items. Its size and
// scroll position are watched by the window, which reports them to the program.
import QtQuick
import Velto

FocusScope {
    id: grid

    property alias list: list

    // What the main view feeds the grid.
    property int art_style: 0
    property bool show_captions: false
    property real tile_width: 0
    property real cover_height: 0
    property real tile_spacing: 0
    property real side_padding: 0
    property real row_height: 0
    property list<real> column_widths
    property bool cover_fit: false
    property int selected_index: -1
    property int selected_offset: 0
    property int item_count: 0
    property string accessible_label
    property bool table_mode: true
    property var rows: null

    signal context_requested(int index)
    signal item_clicked(int index)

    // Gives the keyboard focus to the grid's key scope.
    function take_focus() { list.forceActiveFocus() }

    ListView {
        id: list
        objectName: "gameGridList"
        anchors.fill: parent
        focus: true
        clip: true
        model: grid.rows
        cacheBuffer: 0
        reuseItems: false
        keyNavigationEnabled: false
        boundsBehavior: Flickable.StopAtBounds
        // The viewport position is the negated scroll offset; the user's scrolling writes it back.
        contentY: -MainWindow.grid_viewport_y
        onContentYChanged: MainWindow.grid_viewport_y = -list.contentY
        Accessible.role: Accessible.List
        Accessible.name: grid.accessible_label

        delegate: GameGridRow {
            width: ListView.view.width
            height: MainWindow.grid_row_height
        }

        Keys.onPressed: (event) => {
            event.accepted = MainWindow.key_pressed(MainWindow.key_text(event.key, event.text))
        }
    }
}
