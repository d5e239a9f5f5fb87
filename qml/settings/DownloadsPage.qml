// DownloadsPage: which kinds of pictures Velto downloads for the library's Steam games, what each
// still lacks, what the ticked ones cost, and the button that starts or stops the download. Rows 0
// to 4 are the five kinds, row 5 the button; every value comes from the program.
import QtQuick
import QtQuick.Layouts
import Velto

Item {
    id: page

    readonly property real font_size: MainWindow.play_mode ? 20 : 15
    readonly property int cursor_row: MainWindow.settings_in_section ? MainWindow.settings_row : -1
    // The control under the cursor, which the dialog keeps in view.
    readonly property Item cursor_item: page.cursor_row === 5 ? downloadsButton : (page.cursor_row >= 0 ? kindRows.itemAt(page.cursor_row) : null)
    readonly property var kind_labels: ["Covers", "Banners", "Backgrounds", "Logos", "Screenshots"]
    readonly property var ticks: MainWindow.art_kind_ticks.records
    readonly property var notes: MainWindow.art_kind_texts.records

    // The page's minimum width: a few words; the texts and the button's caption wrap, and the status
    // goes under the button where it has no room beside it.
    implicitWidth: 8 * page.font_size
    implicitHeight: column.implicitHeight

    ColumnLayout {
        id: column
        objectName: "downloadsColumn"
        width: page.width
        spacing: 12

        SettingsSectionHeader {
            objectName: "downloadsHeader"
            Layout.fillWidth: true
            font_size: page.font_size
            title: "Pictures to download"
            description: "For every Steam game in your library. Velto only downloads what it doesn't already have."
        }
        Repeater {
            id: kindRows
            model: 5
            // The delegates read the page's values by id.
            // qmllint disable unqualified
            delegate: CheckRow {
                id: kindRow
                required property int index
                objectName: "downloadsKind" + kindRow.index
                Layout.fillWidth: true
                Layout.minimumHeight: 3.2 * page.font_size
                font_size: page.font_size
                label: page.kind_labels[kindRow.index]
                description: page.notes.length > kindRow.index ? page.notes[kindRow.index].text : ""
                checked: page.ticks.length > kindRow.index ? page.ticks[kindRow.index].ticked : false
                selected: page.cursor_row === kindRow.index
                onActivated: MainWindow.settings_row_activated(kindRow.index)
            }
            // qmllint enable unqualified
        }
        Text {
            objectName: "downloadsPlan"
            Layout.fillWidth: true
            text: MainWindow.art_progress_text
            textFormat: Text.PlainText
            color: ControlPalette.color_text
            font.pixelSize: page.font_size
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignTop
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        // The status beside the button while there is room for a few words of it there, else under it.
        GridLayout {
            id: buttonRow
            objectName: "downloadsButtonRow"
            Layout.fillWidth: true
            columns: page.width >= downloadsButton.implicitWidth + 16 + 6 * page.font_size ? 2 : 1
            columnSpacing: 16
            rowSpacing: 8

            ActionButton {
                id: downloadsButton
                objectName: "downloadsButton"
                Layout.alignment: Qt.AlignTop
                // Whole pixels, rounded up, as a row gives a button its caption's width.
                Layout.preferredWidth: Math.min(Math.ceil(downloadsButton.implicitWidth), page.width)
                Layout.minimumWidth: downloadsButton.Layout.preferredWidth
                Layout.preferredHeight: downloadsButton.implicitHeight
                wrap_caption: true
                font_size: page.font_size
                label: MainWindow.downloads_button_label
                description: MainWindow.steam_status_text
                selected: page.cursor_row === 5
                onActivated: MainWindow.settings_row_activated(5)
            }
            Text {
                objectName: "downloadsStatus"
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
