// EditorCaption: the label above one field of the details editor.
import QtQuick
import Velto

Text {
    font.pixelSize: 12
    color: ViewPalette.text_muted
    textFormat: Text.PlainText
    wrapMode: Text.NoWrap
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
