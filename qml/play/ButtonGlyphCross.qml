// ButtonGlyphCross: the cross face button, two strokes across a 12 × 12 px box centred in the pill,
// kept 1 px (half the stroke) inside the box.
import QtQuick
import QtQuick.Shapes
import Velto

Shape {
    objectName: "buttonGlyphCross"

    required property real pill_width

    x: (pill_width - 12) / 2
    y: 9
    width: 12
    height: 12

    ShapePath {
        strokeColor: PlayPalette.text
        strokeWidth: 2
        fillColor: "transparent"
        capStyle: ShapePath.FlatCap
        joinStyle: ShapePath.MiterJoin
        miterLimit: 4
        PathSvg { path: "M1 1L11 11M11 1L1 11" }
    }
}
