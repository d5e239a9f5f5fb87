// KeyboardPanel: the on-screen keyboard's card: the prompt while a collection is named, the line that
// shows what is typed, the keys and the hint.
import QtQuick
import Velto

Rectangle {
    id: card

    objectName: "keyboardCard"
    x: (parent.width - 728) * 0.5
    y: (parent.height - 510) * 0.5
    width: 728
    height: 510
    radius: 8
    color: ViewPalette.panel

    Loader { objectName: "SearchQueryText"; active: MainWindow.keyboard_title !== ""; sourceComponent: Component { SearchQueryText {} } }
    Rectangle {
        objectName: "keyboardField"
        x: 24
        y: 24
        width: 680
        height: 56
        radius: 4
        color: ViewPalette.field

        Text {
            objectName: "keyboardTypedText"
            x: 16
            y: (parent.height - height) * 0.5
            width: 648
            elide: Text.ElideRight
            textFormat: Text.PlainText
            text: MainWindow.search_text
            color: ViewPalette.text
            font.pixelSize: 24
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    Repeater { objectName: "OnScreenKeyboardKey"; model: MainWindow.keyboard_keys; delegate: OnScreenKeyboardKey {} }
    Text {
        objectName: "keyboardHint"
        x: 24
        y: 458
        text: "A: type · B: delete · X: space · Y or Menu: done"
        color: ViewPalette.text_muted
        font.pixelSize: 16
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
