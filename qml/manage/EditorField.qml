// EditorField: a one-line field of the Manage editor. When the program fills it while the person is
// elsewhere, it shows the start of its text, as a field not yet entered does, rather than the end
// that a long text would scroll to.
import QtQuick
import QtQuick.Controls

TextField {
    onTextChanged: if (!activeFocus) cursorPosition = 0
}
