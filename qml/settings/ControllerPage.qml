// ControllerPage: the Controller page of the settings: a heading over one row per entry of the
// program's controller rows (the ten remappable actions, rumble, the screensaver, starting at log-in
// and the standard buttons). The rows come and go with the model; a click reports the row's index.
import QtQuick
import Velto

Item {
    id: page

    required property real unit

    readonly property int cursor_row: MainWindow.settings_in_section ? MainWindow.settings_row : -1
    // The control under the cursor, which the dialog keeps in view.
    readonly property Item cursor_item: page.cursor_row >= 0 ? rows.itemAt(page.cursor_row) : null

    // The page's minimum width: a row too narrow for its label and value shows the value under the
    // label, so only the header's few words bound it.
    implicitWidth: 8 * page.unit
    implicitHeight: column.implicitHeight

    Column {
        id: column
        objectName: "controllerColumn"
        width: page.width
        spacing: 6

        SettingsSectionHeader {
            objectName: "controllerHeader"
            width: column.width
            font_size: page.unit
            title: "Controller"
            description: "Press A on an action, then the button you want for it. The button it had moves to the old one's job, so nothing is ever left without a button."
        }
        Repeater {
            id: rows
            objectName: "controllerRows"
            model: MainWindow.controller_rows
            // The delegates read the page's own values by id.
            // qmllint disable unqualified
            delegate: ControllerRow {
                width: column.width
                height: implicitHeight
                unit: page.unit
                selected: page.cursor_row === index
                onActivated: (row) => MainWindow.settings_row_activated(row)
            }
            // qmllint enable unqualified
        }
    }
}
