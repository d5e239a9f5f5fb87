// MoreArtPage: the SteamGridDB key (row 0) and its key page (row 1), whether the Steam app's own
// copies of its library art are on this computer, and the button that looks for missing art or stops
// the download (row 2), with the pages' status line beside it.
import QtQuick
import QtQuick.Layouts
import Velto

Item {
    id: page

    readonly property real font_size: MainWindow.play_mode ? 20 : 15
    readonly property int cursor_row: MainWindow.settings_in_section ? MainWindow.settings_row : -1
    // The control under the cursor, which the dialog keeps in view.
    readonly property Item cursor_item: page.cursor_row >= 0 && page.cursor_row < 3 ? [keyField, keyPageButton, artButton][page.cursor_row] : null

    // Escape in the key field: the dialog takes the keys back.
    signal key_field_escaped()

    // The page's minimum width: a few words; the texts and the buttons' captions wrap, and the status
    // goes under the art button where it has no room beside it.
    implicitWidth: 8 * page.font_size
    implicitHeight: column.implicitHeight

    ColumnLayout {
        id: column
        objectName: "moreArtColumn"
        width: page.width
        spacing: 14

        SettingsSectionHeader {
            objectName: "steamGridDbHeader"
            Layout.fillWidth: true
            font_size: page.font_size
            title: "SteamGridDB"
            description: "Community-made art for games Steam has no picture for. Free for personal, non-commercial use. Anything marked adult, joking or flashing is left out."
        }
        KeyField {
            id: keyField
            objectName: "steamGridDbKeyField"
            Layout.fillWidth: true
            Layout.preferredHeight: keyField.implicitHeight
            font_size: page.font_size
            label: "SteamGridDB API key (optional)"
            description: MainWindow.steamgriddb_key_stored ? "Saved in this computer's keychain. Type a new one to replace it."
                                                           : "Make a free SteamGridDB account, then copy the key from their API page."
            placeholder: MainWindow.steamgriddb_key_stored ? "Key saved" : "Paste your SteamGridDB key"
            secret: true
            text: MainWindow.steamgriddb_key_field_text
            selected: page.cursor_row === 0
            focus_target: MainWindow.key_field_focus_request === 2
            focus_request: MainWindow.key_field_focus_serial
            onTextChanged: if (MainWindow.steamgriddb_key_field_text !== keyField.text) MainWindow.steamgriddb_key_field_text = keyField.text
            onAccepted: (text) => MainWindow.key_field_submitted(2, text)
            onEscape_pressed: page.key_field_escaped()
        }
        ActionButton {
            id: keyPageButton
            objectName: "steamGridDbKeyPageButton"
            Layout.fillWidth: true
            Layout.preferredHeight: keyPageButton.implicitHeight
            wrap_caption: true
            font_size: page.font_size
            label: "Open SteamGridDB's key page"
            description: ""
            selected: page.cursor_row === 1
            onActivated: MainWindow.settings_row_activated(1)
        }
        SettingsSectionHeader {
            objectName: "steamCopiesHeader"
            Layout.fillWidth: true
            font_size: page.font_size
            title: "The Steam app's saved copies"
            description: MainWindow.steam_local_art_found ? "Found on this computer. Velto uses them by itself whenever Steam's servers have no picture."
                                                          : "Not on this computer. On Windows, the Steam app keeps copies of its library art, and Velto uses them by itself."
        }
        // The status beside the button while there is room for a few words of it there, else under it.
        GridLayout {
            id: buttonRow
            objectName: "moreArtButtonRow"
            Layout.fillWidth: true
            columns: page.width >= artButton.implicitWidth + 16 + 6 * page.font_size ? 2 : 1
            columnSpacing: 16
            rowSpacing: 8

            ActionButton {
                id: artButton
                objectName: "moreArtButton"
                Layout.alignment: Qt.AlignTop
                // Whole pixels, rounded up, as a row gives a button its caption's width.
                Layout.preferredWidth: Math.min(Math.ceil(artButton.implicitWidth), page.width)
                Layout.minimumWidth: artButton.Layout.preferredWidth
                Layout.preferredHeight: artButton.implicitHeight
                wrap_caption: true
                font_size: page.font_size
                label: MainWindow.art_button_label
                description: MainWindow.steam_status_text
                selected: page.cursor_row === 2
                onActivated: MainWindow.settings_row_activated(2)
            }
            Text {
                objectName: "moreArtStatus"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: buttonRow.columns === 2 ? 2.6 * page.font_size : 0
                text: MainWindow.steam_status_text
                textFormat: Text.PlainText
                color: ControlPalette.color_text
                font.pixelSize: page.font_size
                wrapMode: Text.WordWrap
                verticalAlignment: Text.AlignVCenter
                Accessible.ignored: true
            }
        }
    }
}
