// ButtonGlyph: one controller button as a translucent pill 30 px tall: a drawn cross, circle, square
// or triangle for the four face-button symbols, else the button's name in bold. The name is measured
// also while a shape shows, and sets the pill's width: its width plus 16 px, at least 30 px.
import QtQuick
import Velto

Rectangle {
    id: glyph_pill
    objectName: "buttonGlyph"

    required property string glyph

    readonly property bool glyph_is_shape: glyph === "\u2715" || glyph === "\u25cb" || glyph === "\u25a1" || glyph === "\u25b3"
    readonly property real text_width: Math.ceil(glyph_text.implicitWidth)
    readonly property real text_height: Math.ceil(glyph_text.implicitHeight)

    width: Math.max(text_width + 16, 30)
    height: 30
    radius: 15
    color: PlayPalette.glyph_pill
    Accessible.ignored: true

    Loader { objectName: "glyphCross"; active: glyph_pill.glyph === "\u2715"; sourceComponent: Component { ButtonGlyphCross { pill_width: glyph_pill.width } } } // qmllint disable unqualified
    Loader { objectName: "glyphCircle"; active: glyph_pill.glyph === "\u25cb"; sourceComponent: Component { ButtonGlyphCircle { pill_width: glyph_pill.width } } } // qmllint disable unqualified
    Loader { objectName: "glyphSquare"; active: glyph_pill.glyph === "\u25a1"; sourceComponent: Component { ButtonGlyphSquare { pill_width: glyph_pill.width } } } // qmllint disable unqualified
    Loader { objectName: "glyphTriangle"; active: glyph_pill.glyph === "\u25b3"; sourceComponent: Component { ButtonGlyphTriangle { pill_width: glyph_pill.width } } } // qmllint disable unqualified

    Text {
        id: glyph_text
        objectName: "glyphText"
        x: (glyph_pill.width - glyph_pill.text_width) / 2
        y: (30 - glyph_pill.text_height) / 2
        width: glyph_pill.text_width
        height: glyph_pill.text_height
        visible: !glyph_pill.glyph_is_shape
        text: glyph_pill.glyph
        textFormat: Text.PlainText
        font.pixelSize: 14
        font.weight: 800
        color: PlayPalette.text
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true
    }
}
