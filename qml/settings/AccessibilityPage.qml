// AccessibilityPage: the Accessibility page of the settings: one heading and the Reduce motion row
// (row 0). The row shows the program's setting; a click reports the row and the program flips it.
import QtQuick
import QtQuick.Layouts
import Velto

Item {
    id: page

    required property real unit

    readonly property int cursor_row: MainWindow.settings_in_section ? MainWindow.settings_row : -1
    // The control under the cursor, which the dialog keeps in view.
    readonly property Item cursor_item: page.cursor_row === 0 ? motionToggle : null

    // The page's minimum width is its widest row's; its height the column's.
    implicitWidth: motionToggle.Layout.minimumWidth
    implicitHeight: column.implicitHeight

    Column {
        id: column
        objectName: "accessibilityColumn"
        width: page.width
        spacing: 16

        SettingsSectionHeader {
            objectName: "motionHeader"
            width: column.width
            font_size: page.unit
            title: "Motion"
            description: "Choose how Velto moves around the screen."
        }
        OnOffToggle {
            id: motionToggle
            objectName: "reduceMotionToggle"
            width: column.width
            font_size: page.unit
            label: "Reduce motion"
            description: "Jump straight to a game instead of gliding there."
            on: MainWindow.reduced_motion_on
            selected: page.cursor_row === 0
            onActivated: MainWindow.settings_row_activated(0)
        }
    }
}
