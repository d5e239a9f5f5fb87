// OtherStoresPage: signing in to Epic and GOG on their own pages and pasting back what they finish
// on, finding the installed Epic, GOG and Xbox games, updating the owned games and signing out, with
// one status line at the foot. The rows are numbered as the program's settings navigation counts
// them, not in screen order: 0 and 2 are the sign-in buttons, 1 and 3 the two fields, 4 to 6 the
// actions. A click sends its row; Enter in a field sends the field's number and text.
import QtQuick
import QtQuick.Layouts
import Velto

Item {
    id: page

    required property real unit
    // Escape in a field: the dialog takes the keys back.
    signal focus_returned()

    readonly property int cursor_row: MainWindow.settings_in_section ? MainWindow.settings_row : -1
    // The control under the cursor, which the dialog keeps in view.
    readonly property Item cursor_item: page.cursor_row >= 0 && page.cursor_row < 7 ? [epicButton, epicField, gogButton, gogField, findButton, updateButton, signOutButton][page.cursor_row] : null

    // The page's minimum width: a few words. A narrow page puts the buttons of a row on lines of their
    // own, and a caption wider than the page wraps.
    implicitWidth: 8 * page.unit
    implicitHeight: column.implicitHeight

    ColumnLayout {
        id: column
        objectName: "otherStoresColumn"
        width: page.width
        spacing: 10

        SettingsSectionHeader {
            objectName: "otherStoresHeader"
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            font_size: page.unit
            title: "Epic, GOG and the Xbox app"
            description: "These stores have no official way for apps to list your games, so Velto uses the same sign-in the open-source launchers use. It can stop working if a store changes things; installed games keep working regardless. You sign in on the store's own page, and Velto never sees your password."
        }
        // Each row of buttons side by side while they fit, else one button a line.
        GridLayout {
            id: signInRow
            objectName: "signInRow"
            Layout.fillWidth: true
            columns: page.width >= epicButton.implicitWidth + gogButton.implicitWidth + 16 ? 3 : 1
            columnSpacing: 16
            rowSpacing: 10

            ActionButton {
                id: epicButton
                // Whole pixels, rounded up, as a row gives a button its caption's width.
                Layout.preferredWidth: Math.min(Math.ceil(epicButton.implicitWidth), page.width)
                Layout.minimumWidth: epicButton.Layout.preferredWidth
                wrap_caption: true
                objectName: "epicSignInButton"
                label: "Sign in to Epic…"
                description: MainWindow.stores_status
                font_size: page.unit
                selected: page.cursor_row === 0
                onActivated: MainWindow.settings_row_activated(0)
            }
            ActionButton {
                id: gogButton
                Layout.preferredWidth: Math.min(Math.ceil(gogButton.implicitWidth), page.width)
                Layout.minimumWidth: gogButton.Layout.preferredWidth
                wrap_caption: true
                objectName: "gogSignInButton"
                label: "Sign in to GOG…"
                description: MainWindow.stores_status
                font_size: page.unit
                selected: page.cursor_row === 2
                onActivated: MainWindow.settings_row_activated(2)
            }
            Item { Layout.fillWidth: true; visible: signInRow.columns > 1 }
        }
        KeyField {
            id: epicField
            objectName: "epicCodeField"
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            label: "Epic's code"
            description: "Paste what Epic showed after you signed in, then press Enter."
            placeholder: "authorizationCode"
            secret: true
            font_size: page.unit
            selected: page.cursor_row === 1
            text: MainWindow.epic_code_field_text
            onTextChanged: MainWindow.epic_code_field_text = text
            focus_request: MainWindow.key_field_focus_serial
            focus_target: MainWindow.key_field_focus_request === 3
            onAccepted: (text) => MainWindow.key_field_submitted(3, text)
            onEscape_pressed: page.focus_returned()
        }
        KeyField {
            id: gogField
            objectName: "gogAddressField"
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            label: "GOG's address"
            description: "Paste the address of the page GOG finished on, then press Enter."
            placeholder: "https://embed.gog.com/on_login_success?…code=…"
            secret: true
            font_size: page.unit
            selected: page.cursor_row === 3
            text: MainWindow.gog_address_field_text
            onTextChanged: MainWindow.gog_address_field_text = text
            focus_request: MainWindow.key_field_focus_serial
            focus_target: MainWindow.key_field_focus_request === 4
            onAccepted: (text) => MainWindow.key_field_submitted(4, text)
            onEscape_pressed: page.focus_returned()
        }
        GridLayout {
            id: actionsRow
            objectName: "storeActionsRow"
            Layout.fillWidth: true
            columns: page.width >= findButton.implicitWidth + updateButton.implicitWidth + signOutButton.implicitWidth + 32 ? 4 : 1
            columnSpacing: 16
            rowSpacing: 10

            ActionButton {
                id: findButton
                Layout.preferredWidth: Math.min(Math.ceil(findButton.implicitWidth), page.width)
                Layout.minimumWidth: findButton.Layout.preferredWidth
                wrap_caption: true
                objectName: "findInstalledButton"
                label: "Find installed games"
                description: MainWindow.stores_status
                font_size: page.unit
                selected: page.cursor_row === 4
                onActivated: MainWindow.settings_row_activated(4)
            }
            ActionButton {
                id: updateButton
                Layout.preferredWidth: Math.min(Math.ceil(updateButton.implicitWidth), page.width)
                Layout.minimumWidth: updateButton.Layout.preferredWidth
                wrap_caption: true
                objectName: "updateOwnedButton"
                label: "Update owned games"
                description: MainWindow.stores_status
                font_size: page.unit
                selected: page.cursor_row === 5
                onActivated: MainWindow.settings_row_activated(5)
            }
            ActionButton {
                id: signOutButton
                Layout.preferredWidth: Math.min(Math.ceil(signOutButton.implicitWidth), page.width)
                Layout.minimumWidth: signOutButton.Layout.preferredWidth
                wrap_caption: true
                objectName: "signOutButton"
                label: "Sign out of Epic and GOG"
                description: MainWindow.stores_status
                font_size: page.unit
                selected: page.cursor_row === 6
                onActivated: MainWindow.settings_row_activated(6)
            }
            Item { Layout.fillWidth: true; visible: actionsRow.columns > 1 }
        }
        Text {
            objectName: "storesStatus"
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            text: MainWindow.stores_status
            textFormat: Text.PlainText
            font.pixelSize: page.unit
            color: ControlPalette.color_text
            wrapMode: Text.WordWrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
