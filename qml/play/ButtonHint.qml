// ButtonHint: one hint of the Play-mode bar: the button's glyph, 8 px, then the action's name. It is
// as wide as both and never grows or shrinks. Read out as the button's spoken name, ": " and the action.
import QtQuick
import Velto

Item {
    id: hint
    objectName: "buttonHint"

    required property string glyph
    required property string action_text

    readonly property string spoken_glyph: glyph === "\u2715" ? "Cross" : glyph === "\u25cb" ? "Circle"
                                         : glyph === "\u25a1" ? "Square" : glyph === "\u25b3" ? "Triangle" : glyph

    implicitWidth: button_glyph.width + 8 + Math.ceil(action.implicitWidth)
    implicitHeight: 48
    height: 48
    Accessible.role: Accessible.StaticText
    Accessible.name: hint.spoken_glyph + ": " + hint.action_text

    ButtonGlyph {
        id: button_glyph
        y: 9
        glyph: hint.glyph
    }
    Text {
        id: action
        objectName: "buttonHintAction"
        x: button_glyph.width + 8
        width: Math.ceil(implicitWidth)
        height: 48
        text: hint.action_text
        textFormat: Text.PlainText
        font.pixelSize: 16
        color: PlayPalette.text
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true
    }
}
