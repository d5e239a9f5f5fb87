// ButtonGlyphTriangle: the triangle face button, an outline in a 14 × 12 px box centred in the pill;
// the outline is scaled by 10/12 to stay 1 px (half the stroke) inside the box.
import QtQuick
import QtQuick.Shapes
import Velto

Shape {
    objectName: "buttonGlyphTriangle"

    required property real pill_width

    x: (pill_width - 14) / 2
    y: 9
    width: 14
    height: 12

    ShapePath {
        strokeColor: PlayPalette.text
        strokeWidth: 2
        fillColor: "transparent"
        capStyle: ShapePath.FlatCap
        joinStyle: ShapePath.MiterJoin
        miterLimit: 4
        PathSvg { path: "M7 1L12.8333 11L1.1667 11Z" }
    }
}
