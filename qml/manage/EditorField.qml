// EditorField: a one-line field of the Manage editor. When the program fills it while the person is
// elsewhere, it shows the start of its text, as a field not yet entered does, rather than the end
// that a long text would scroll to. A text that assistive technology sets does what typing it does.
import QtQuick
import QtQuick.Controls

TextField {
    property bool velto_edit_field: true
    onTextChanged: if (!activeFocus) cursorPosition = 0
}
