// LibraryPage: the Library page of the settings: where the library lives and how many games the view
// shows, the two ways to bring in games from outside a store (rows 0 and 1), the button that hides
// soundtracks, tools and demos (row 2), and the status line of the last of these. The status is also
// every button's accessible description, since it reports their outcome.
import QtQuick
import QtQuick.Layouts
import Velto

Item {
    id: page

    required property real unit

    readonly property int cursor_row: MainWindow.settings_in_section ? MainWindow.settings_row : -1
    // The control under the cursor, which the dialog keeps in view.
    readonly property Item cursor_item: page.cursor_row >= 0 && page.cursor_row < 3 ? [addButton, scanButton, nonGamesButton][page.cursor_row] : null

    // The page's minimum width: the two buttons go one under the other on a narrow page, and a caption
    // wider than the page wraps, so only a few words bound it.
    implicitWidth: 8 * page.unit
    implicitHeight: column.implicitHeight

    Column {
        id: column
        objectName: "libraryColumn"
        width: page.width
        spacing: 16

        SettingsSectionHeader {
            objectName: "libraryFolderHeader"
            width: column.width
            font_size: page.unit
            title: "Library folder"
            description: MainWindow.data_folder_text
        }
        // One line where it fits; a page narrower than it, as Play mode's smallest windows give, wraps it.
        Text {
            objectName: "libraryCountLine"
            width: column.width
            height: implicitHeight
            text: "This view shows " + MainWindow.view_game_count + (MainWindow.view_game_count === 1 ? " game." : " games.")
            textFormat: Text.PlainText
            font.pixelSize: Math.round(page.unit)
            color: ControlPalette.color_text_muted
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignTop
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        SettingsSectionHeader {
            objectName: "outsideGamesHeader"
            width: column.width
            font_size: page.unit
            title: "Games from outside a store"
            description: "Add a game's program, or let Velto look through a folder and show you what it finds. Nothing is added until you say so, and nothing on your drive is changed."
        }
        // Side by side, or one under the other on a narrow page.
        Flow {
            objectName: "libraryButtonRow"
            width: column.width
            spacing: 16

            ActionButton {
                id: addButton
                objectName: "addGameButton"
                width: Math.min(addButton.implicitWidth, column.width)
                height: addButton.implicitHeight
                wrap_caption: true
                font_size: page.unit
                label: "Add a game…"
                description: MainWindow.add_games_status
                selected: page.cursor_row === 0
                onActivated: MainWindow.settings_row_activated(0)
            }
            ActionButton {
                id: scanButton
                objectName: "scanFolderButton"
                width: Math.min(scanButton.implicitWidth, column.width)
                height: scanButton.implicitHeight
                wrap_caption: true
                font_size: page.unit
                label: "Scan a folder…"
                description: MainWindow.add_games_status
                selected: page.cursor_row === 1
                onActivated: MainWindow.settings_row_activated(1)
            }
        }
        SettingsSectionHeader {
            objectName: "nonGamesHeader"
            width: column.width
            font_size: page.unit
            title: "Soundtracks, tools and demos"
            description: "Steam lists these alongside your games. Hiding them only takes them off your shelves; to see them again, choose Show: Hidden under Filters."
        }
        Item {
            objectName: "nonGamesHolder"
            width: column.width
            height: nonGamesButton.height

            // As wide as its note, not the column: at most the column, where a longer note wraps.
            ActionButton {
                id: nonGamesButton
                objectName: "nonGamesButton"
                x: 0
                width: Math.min(nonGamesButton.implicitWidth, column.width)
                height: nonGamesButton.implicitHeight
                wrap_caption: true
                font_size: page.unit
                label: MainWindow.non_games_note
                description: MainWindow.add_games_status
                selected: page.cursor_row === 2
                onActivated: MainWindow.settings_row_activated(2)
            }
        }
        Text {
            objectName: "libraryStatusLine"
            width: column.width
            height: implicitHeight
            text: MainWindow.add_games_status
            textFormat: Text.PlainText
            font.pixelSize: Math.round(page.unit)
            color: ControlPalette.color_text
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignTop
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
