// KeyboardPanel: the on-screen keyboard's card: the heading above it while a name, field or key is
// typed, the line that shows what is typed (with the caret at its end), the keys and the hint. The
// program rewrites the typed text after every key; the card only shows it. In a window too small for
// the card it shrinks as a whole about its centre, 16 px clear of the window's edges.
import QtQuick
import Velto

Rectangle {
    id: card

    objectName: "keyboardCard"
    x: (parent.width - 728) * 0.5
    y: (parent.height - 510) * 0.5
    width: 728
    height: 510
    scale: Math.min(1, (parent.width - 32) / 728, (parent.height - 32) / 510)
    radius: 8
    color: ViewPalette.panel

    Loader {
        objectName: "SearchQueryText"
        active: MainWindow.keyboard_title !== ""
        sourceComponent: Component { SearchQueryText {} }
    }
    Rectangle {
        objectName: "keyboardField"
        x: 24
        y: 24
        width: 680
        height: 56
        radius: 4
        color: ViewPalette.field

        // What is typed, followed by the caret; while nothing is, the heading or the search's own
        // invitation in the muted colour. A long text ends in an ellipsis, which hides the caret.
        Text {
            objectName: "keyboardTypedText"
            x: 16
            y: (parent.height - height) * 0.5
            width: 648
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
            textFormat: Text.PlainText
            text: MainWindow.search_text !== "" ? MainWindow.search_text + "▏"
                : MainWindow.keyboard_title !== "" ? MainWindow.keyboard_title
                : "Type to search your games"
            color: MainWindow.search_text !== "" ? ViewPalette.text : ViewPalette.text_muted
            font.pixelSize: 24
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    Repeater {
        objectName: "OnScreenKeyboardKey"
        model: MainWindow.keyboard_keys
        delegate: OnScreenKeyboardKey {}
    }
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
