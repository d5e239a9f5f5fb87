// PlatformIconTerminal: the Linux badge's icon, a terminal window with a prompt and a cursor,
// drawn from its 24-unit design in one colour at three quarters of its size, 18 × 18 px.
import QtQuick
import QtQuick.Shapes
import Velto

Shape {
    objectName: "terminalIcon"
    width: 24
    height: 24
    scale: 0.75
    transformOrigin: Item.TopLeft
    ShapePath {
        strokeColor: PlayPalette.text
        strokeWidth: 2
        fillColor: "transparent"
        capStyle: ShapePath.FlatCap
        joinStyle: ShapePath.RoundJoin
        PathSvg { path: "M4.5 4h15a2.5 2.5 0 0 1 2.5 2.5v11a2.5 2.5 0 0 1-2.5 2.5h-15a2.5 2.5 0 0 1-2.5-2.5v-11a2.5 2.5 0 0 1 2.5-2.5z" }
    }
    ShapePath {
        strokeColor: PlayPalette.text
        strokeWidth: 2
        fillColor: "transparent"
        capStyle: ShapePath.RoundCap
        joinStyle: ShapePath.RoundJoin
        PathSvg { path: "M6.5 9l3.5 3-3.5 3" }
    }
    ShapePath {
        strokeColor: PlayPalette.text
        strokeWidth: 2
        fillColor: "transparent"
        capStyle: ShapePath.RoundCap
        joinStyle: ShapePath.RoundJoin
        PathSvg { path: "M12 15.5h5.5" }
    }
}
