// FoundProgramsChecklist: the card of programs a folder scan found: the heading, the rows on screen,
// and at the bottom the Add button with the hint.
import QtQuick
import QtQuick.Layouts
import Velto

Rectangle {
    id: card

    objectName: "foundCard"
    x: MainWindow.found_card_x
    y: MainWindow.found_card_y
    width: Math.min(parent.width - 48, 900)
    height: Math.min(parent.height - 48, 720)
    radius: 8
    color: ViewPalette.panel

    ColumnLayout {
        objectName: "foundColumn"
        x: 24
        y: 24
        width: card.width - 48
        height: card.height - 48
        spacing: 8

        Text {
            objectName: "foundHeading"
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: "Found " + MainWindow.found_count + " programs. Untick anything that isn't a game."
            color: ViewPalette.text
            font.pixelSize: 20
            font.weight: 700
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Repeater {
            objectName: "FoundProgramRow"
            model: MainWindow.found_programs
            delegate: FoundProgramRow {
                Layout.fillWidth: true
                Layout.minimumHeight: 48
                Layout.maximumHeight: 48
            }
        }
        Item { objectName: "foundSpacer"; Layout.fillHeight: true }
        RowLayout {
            objectName: "foundFooterRow"
            Layout.fillWidth: true
            spacing: 16

            ActionButton {
                objectName: "foundAddButton"
                Layout.alignment: Qt.AlignTop
                label: MainWindow.found_add_label
                description: ""
                font_size: 18
                selected: MainWindow.found_index === MainWindow.found_count
                onActivated: MainWindow.found_program_toggled(MainWindow.found_count)
            }
            Text {
                objectName: "foundHint"
                Layout.fillHeight: true
                // Manage mode names the keys, Play mode the controller's buttons.
                text: MainWindow.play_mode ? "A: tick or untick · B: back without adding"
                                           : "Space: tick or untick · Escape: back without adding"
                color: ViewPalette.text_muted
                font.pixelSize: 15
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Item { Layout.fillWidth: true }
        }
    }
}
