// EditorCaption: the caption above one field of the details editor.
import QtQuick

Text {
    color: "#a8aebd"
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
