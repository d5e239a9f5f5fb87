// SteamPage: the Steam account (profile, Web API key, the key page), what to import, the check and
// import button with the status line beside it, and the wishlist-sale notifications; on a narrow page
// what to import goes under the account and the status under the button. Its six rows are numbered
// 0 profile field, 1 key field, 2 key page, 3 installed only, 4 check and import, 5 sale
// notifications; the key fields report Enter with their field number (0 and 1) and take the keyboard
// focus when the program asks for them by number. The page keeps nothing: the field texts live in the
// window and outlive it.
import QtQuick
import Velto

Item {
    id: page

    required property real unit

    // Escape in a key field: the dialog takes the keyboard focus back.
    signal escaped()

    readonly property int cursor_row: MainWindow.settings_in_section ? MainWindow.settings_row : -1
    // The control under the cursor, which the dialog keeps in view.
    readonly property Item cursor_item: page.cursor_row >= 0 && page.cursor_row < 6 ? [profileField, keyField, keyPageButton, installedOnlyRow, checkButton, saleToggle][page.cursor_row] : null
    readonly property string example_profile: "https://steamcommunity.com/id/yourname"
    // The account and what to import side by side, or the one under the other where two columns
    // would be narrower than the key page's button.
    readonly property bool two_columns: page.width >= 2 * keyPageButton.implicitWidth + 28
    readonly property real column_width: page.two_columns ? Math.max(0, (page.width - 28) / 2) : page.width
    readonly property real left_height: accountHeader.implicitHeight + profileField.implicitHeight + keyField.implicitHeight + keyPageButton.height + 36
    readonly property real right_height: importHeader.implicitHeight + 8 + installedOnlyRow.height
    readonly property real block1_height: page.two_columns ? Math.max(page.left_height, page.right_height)
                                                           : page.left_height + 14 + page.right_height
    // The status beside the button while it has as much room there as the button has, else under it.
    readonly property bool status_beside: page.width - checkButton.width - 16 >= checkButton.width
    readonly property real block2_height: page.status_beside ? Math.max(checkButton.height, statusText.implicitHeight)
                                                             : checkButton.height + (statusText.text === "" ? 0 : 8 + statusText.implicitHeight)

    // The page's minimum width: a few words; a caption wider than the page wraps.
    implicitWidth: 8 * page.unit
    implicitHeight: page.block1_height + 14 + page.block2_height + 14 + saleToggle.height

    // Block 1, left column: the account.
    Item {
        id: accountColumn
        objectName: "steamAccountColumn"
        width: page.column_width
        height: page.two_columns ? page.block1_height : page.left_height

        SettingsSectionHeader {
            id: accountHeader
            objectName: "steamAccountHeader"
            width: accountColumn.width
            height: implicitHeight
            font_size: page.unit
            title: "Your Steam account"
            description: "Needed to see every game you own. Games installed on this computer are found without it."
        }
        KeyField {
            id: profileField
            objectName: "steamProfileField"
            y: accountHeader.implicitHeight + 12
            width: accountColumn.width
            height: implicitHeight
            font_size: page.unit
            label: "Steam profile"
            description: "Your profile address, like " + page.example_profile + ". Press Enter to save it."
            placeholder: page.example_profile
            text: MainWindow.steam_profile_field_text
            onTextChanged: MainWindow.steam_profile_field_text = profileField.text
            selected: page.cursor_row === 0
            focus_target: MainWindow.key_field_focus_request === 0
            focus_request: MainWindow.key_field_focus_serial
            onAccepted: (text) => MainWindow.key_field_submitted(0, text)
            onEscape_pressed: page.escaped()
        }
        KeyField {
            id: keyField
            objectName: "steamKeyField"
            y: profileField.y + profileField.implicitHeight + 12
            width: accountColumn.width
            height: implicitHeight
            font_size: page.unit
            label: "Steam Web API key"
            description: MainWindow.steam_key_stored ? "Saved in this computer's keychain. Type a new one to replace it."
                                                     : "32 letters and numbers from Steam's key page. Kept in this computer's keychain."
            placeholder: MainWindow.steam_key_stored ? "Key saved" : "Paste your key"
            secret: true
            text: MainWindow.steam_key_field_text
            onTextChanged: MainWindow.steam_key_field_text = keyField.text
            selected: page.cursor_row === 1
            focus_target: MainWindow.key_field_focus_request === 1
            focus_request: MainWindow.key_field_focus_serial
            onAccepted: (text) => MainWindow.key_field_submitted(1, text)
            onEscape_pressed: page.escaped()
        }
        ActionButton {
            id: keyPageButton
            objectName: "steamKeyPageButton"
            y: keyField.y + keyField.implicitHeight + 12
            width: accountColumn.width
            height: keyPageButton.implicitHeight
            wrap_caption: true
            font_size: page.unit
            label: "Open Steam's key page"
            selected: page.cursor_row === 2
            onActivated: MainWindow.settings_row_activated(2)
        }
    }
    // Block 1, right column: what to import.
    Item {
        id: importColumn
        objectName: "steamImportColumn"
        x: page.two_columns ? page.column_width + 28 : 0
        y: page.two_columns ? 0 : page.left_height + 14
        width: page.column_width
        height: page.two_columns ? page.block1_height : page.right_height

        SettingsSectionHeader {
            id: importHeader
            objectName: "steamImportHeader"
            width: importColumn.width
            height: implicitHeight
            font_size: page.unit
            title: "What to import"
            description: "Game info comes from Steam's store and needs no key. You choose which pictures to download under Downloads."
        }
        CheckRow {
            id: installedOnlyRow
            objectName: "steamInstalledOnlyRow"
            y: importHeader.implicitHeight + 8
            width: importColumn.width
            height: Math.max(implicitHeight, 3.2 * page.unit)
            font_size: page.unit
            label: "Installed games only"
            description: "Leave off to import every game you own."
            checked: MainWindow.steam_installed_only
            selected: page.cursor_row === 3
            onActivated: MainWindow.settings_row_activated(3)
        }
    }
    // Block 2: the check and import button and the status beside it.
    Item {
        id: checkBlock
        objectName: "steamCheckBlock"
        y: page.block1_height + 14
        width: page.width
        height: page.block2_height

        ActionButton {
            id: checkButton
            objectName: "steamCheckButton"
            width: Math.min(checkButton.implicitWidth, page.width)
            height: checkButton.implicitHeight
            wrap_caption: true
            font_size: page.unit
            label: MainWindow.steam_check_label
            description: MainWindow.steam_status_text
            selected: page.cursor_row === 4
            onActivated: MainWindow.settings_row_activated(4)
        }
        Text {
            id: statusText
            objectName: "steamStatusText"
            x: page.status_beside ? checkButton.width + 16 : 0
            y: page.status_beside ? 0 : checkButton.height + 8
            width: Math.max(0, checkBlock.width - statusText.x)
            height: page.status_beside ? checkBlock.height : implicitHeight
            text: MainWindow.steam_status_text
            textFormat: Text.PlainText
            color: "#fff3f4f7"
            font.pixelSize: page.unit
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.WordWrap
            Accessible.ignored: true
        }
    }
    // Block 3: the sale notifications.
    OnOffToggle {
        id: saleToggle
        objectName: "steamSaleToggle"
        y: checkBlock.y + checkBlock.height + 14
        width: page.width
        height: Math.max(implicitHeight, 5 * page.unit)
        font_size: page.unit
        label: "Tell me when wishlist games go on sale"
        description: "Velto always shows a note across the top. This also pops up a notification from your computer."
        on: MainWindow.sale_popups_on
        selected: page.cursor_row === 5
        onActivated: MainWindow.settings_row_activated(5)
    }
}
