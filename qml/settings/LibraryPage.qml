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
    readonly property Item cursor_item: [addButton, scanButton, nonGamesButton][page.cursor_row] ?? null
    readonly property real button_height: 2.6 * page.unit

    // The page's minimum width is its widest row's: the two buttons side by side, or the third one.
    implicitWidth: Math.max(addButton.Layout.minimumWidth + 16 + scanButton.Layout.minimumWidth, nonGamesButton.Layout.minimumWidth)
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
        Text {
            objectName: "libraryCountLine"
            width: column.width
            height: implicitHeight
            text: "This view shows " + MainWindow.view_game_count + (MainWindow.view_game_count === 1 ? " game." : " games.")
            textFormat: Text.PlainText
            font.pixelSize: Math.round(page.unit)
            color: ControlPalette.color_text_muted
            wrapMode: Text.NoWrap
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
        Item {
            objectName: "libraryButtonRow"
            width: column.width
            height: page.button_height

            ActionButton {
                id: addButton
                objectName: "addGameButton"
                x: 0
                width: addButton.implicitWidth
                height: page.button_height
                font_size: page.unit
                label: "Add a game…"
                description: MainWindow.add_games_status
                selected: page.cursor_row === 0
                onActivated: MainWindow.settings_row_activated(0)
            }
            ActionButton {
                id: scanButton
                objectName: "scanFolderButton"
                x: addButton.width + 16
                width: scanButton.implicitWidth
                height: page.button_height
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
            height: page.button_height

            // As wide as its note, not the column: at most the column, never below the note's own width.
            ActionButton {
                id: nonGamesButton
                objectName: "nonGamesButton"
                x: 0
                width: Math.max(nonGamesButton.Layout.minimumWidth, Math.min(nonGamesButton.implicitWidth, column.width))
                height: page.button_height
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
