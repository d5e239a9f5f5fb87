// GameGrid: the scrolling list of the game grid's rows. Only the rows in view have items. Its size and
// scroll position are watched by the window, which reports them to the program.
import QtQuick
import Velto

FocusScope {
    id: grid

    property alias list: list

    ListView {
        id: list
        objectName: "gameGridList"
        anchors.fill: parent
        focus: true
        clip: true
        model: MainWindow.grid_model
        cacheBuffer: 0
        reuseItems: false
        keyNavigationEnabled: false
        boundsBehavior: Flickable.StopAtBounds
        // The viewport position is the negated scroll offset; the user's scrolling writes it back.
        contentY: -MainWindow.grid_viewport_y
        onContentYChanged: MainWindow.grid_viewport_y = -list.contentY
        Accessible.role: Accessible.List
        Accessible.name: ""

        delegate: GameGridRow {
            width: ListView.view.width
            height: MainWindow.grid_row_height
        }

        Keys.onPressed: (event) => {
            event.accepted = MainWindow.key_pressed(MainWindow.key_text(event.key, event.text))
        }
    }
}
