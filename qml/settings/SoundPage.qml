// SoundPage: the Sound page of the settings: menu sounds (row 0) and background music (row 1) on or
// off, the music folder (row 2) and the volume (row 3). The program answers each row and sends the
// new values back.
import QtQuick
import QtQuick.Layouts
import Velto

Item {
    id: page

    required property real unit

    readonly property int cursor_row: MainWindow.settings_in_section ? MainWindow.settings_row : -1
    // The control under the cursor, which the dialog keeps in view.
    readonly property Item cursor_item: page.cursor_row >= 0 && page.cursor_row < 4 ? [soundsToggle, musicToggle, folderButton, volumeButton][page.cursor_row] : null

    // The page's minimum width is its widest row's, with the two buttons on lines of their own, where
    // a caption wider than the page wraps; its height the column's.
    implicitWidth: Math.max(soundsToggle.Layout.minimumWidth, musicToggle.Layout.minimumWidth)
    implicitHeight: column.implicitHeight

    Column {
        id: column
        objectName: "soundColumn"
        width: page.width
        spacing: 14

        SettingsSectionHeader {
            objectName: "soundHeader"
            width: column.width
            font_size: page.unit
            title: "Sound"
            description: "Sounds play in Play mode only, so Manage stays quiet. Velto makes its own soft clicks; music comes from a folder you choose."
        }
        OnOffToggle {
            id: soundsToggle
            objectName: "menuSoundsToggle"
            width: column.width
            font_size: page.unit
            label: "Menu sounds"
            description: "A soft click when you move, and a chime when you choose or go back."
            on: MainWindow.menu_sounds_on
            selected: page.cursor_row === 0
            onActivated: MainWindow.settings_row_activated(0)
        }
        OnOffToggle {
            id: musicToggle
            objectName: "musicToggle"
            width: column.width
            font_size: page.unit
            label: "Background music"
            description: MainWindow.music_folder_path === "" ? "Choose a music folder below first."
                                                             : "Plays your music, shuffled, from " + MainWindow.music_folder_path
            on: MainWindow.music_on
            selected: page.cursor_row === 1
            onActivated: MainWindow.settings_row_activated(1)
        }
        // Side by side, or one under the other on a narrow page.
        Flow {
            objectName: "soundButtonRow"
            width: column.width
            spacing: 16

            ActionButton {
                id: folderButton
                objectName: "musicFolderButton"
                width: Math.min(folderButton.implicitWidth, column.width)
                height: folderButton.implicitHeight
                wrap_caption: true
                font_size: page.unit
                label: "Choose music folder…"
                description: MainWindow.music_folder_path
                selected: page.cursor_row === 2
                onActivated: MainWindow.settings_row_activated(2)
            }
            ActionButton {
                id: volumeButton
                objectName: "volumeButton"
                width: Math.min(volumeButton.implicitWidth, column.width)
                height: volumeButton.implicitHeight
                wrap_caption: true
                font_size: page.unit
                label: "Volume: " + MainWindow.music_volume_text
                description: ""
                selected: page.cursor_row === 3
                onActivated: MainWindow.settings_row_activated(3)
            }
        }
    }
}
