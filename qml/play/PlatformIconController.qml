// PlatformIconController: the controller badge's icon, a game controller with its cross pad and two buttons,
// drawn from its 24-unit design in one colour at three quarters of its size, 18 × 18 px.
import QtQuick
import QtQuick.Shapes
import Velto

Shape {
    objectName: "controllerIcon"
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
        PathSvg { path: "M7 6h10c3 0 4.6 2.2 5.3 5.6l.6 3.4c.4 2.3-1.8 3.9-3.6 2.5L16.6 15H7.4l-2.7 2.5c-1.8 1.4-4-.2-3.6-2.5l.6-3.4C2.4 8.2 4 6 7 6z" }
    }
    ShapePath {
        strokeColor: PlayPalette.text
        strokeWidth: 1.8
        fillColor: "transparent"
        capStyle: ShapePath.RoundCap
        joinStyle: ShapePath.RoundJoin
        PathSvg { path: "M7.5 9v4M5.5 11h4" }
    }
    ShapePath {
        strokeColor: "transparent"
        fillColor: PlayPalette.text
        PathSvg { path: "M14.9 10a1.1 1.1 0 1 0 2.2 0a1.1 1.1 0 1 0-2.2 0z" }
    }
    ShapePath {
        strokeColor: "transparent"
        fillColor: PlayPalette.text
        PathSvg { path: "M16.9 12.2a1.1 1.1 0 1 0 2.2 0a1.1 1.1 0 1 0-2.2 0z" }
    }
}
