// EditorCaption: the caption above one field of the details editor.
import QtQuick
import Velto

Text {
    color: "#a8aebd"
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
