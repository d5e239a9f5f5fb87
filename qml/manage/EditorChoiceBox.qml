// EditorChoiceBox: one of the details editor's choice boxes. Assistive technology reads it through
// Velto's choice-box interface (its entry, whether its list shows, an action that opens it) and hears
// its list open and shut.
import QtQuick
import QtQuick.Controls
import Velto

ComboBox {
    id: box
    property bool velto_choice_box: true
    height: Math.max(implicitHeight, 32)
    Connections {
        target: box.popup
        function onVisibleChanged() { AccessibleFocus.expanded_changed(box) }
    }
}
