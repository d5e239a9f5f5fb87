// DetailsActionButton: one button of the details screen's action row. It shows whether it is the
// focused one and reports a click, or the accessible press, with its row index, never its label.
import QtQuick
import Velto

ActionButton {
    required property int index
    required property string text

    objectName: "detailsActionButton"
    y: 0
    width: implicitWidth
    height: implicitHeight
    label: text
    font_size: 17
    selected: index === MainWindow.details_action_index
    description: MainWindow.details_status
    onActivated: MainWindow.details_action_pressed(index)
}
