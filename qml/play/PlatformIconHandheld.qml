// PlatformIconHandheld: the Steam Deck badge's icon, a handheld console with its screen and two sticks,
// drawn from its 24-unit design in one colour at three quarters of its size, 18 × 18 px.
import QtQuick
import QtQuick.Shapes
import Velto

Shape {
    objectName: "handheldIcon"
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
        PathSvg { path: "M5 6h14a4 4 0 0 1 4 4v4a4 4 0 0 1-4 4h-14a4 4 0 0 1-4-4v-4a4 4 0 0 1 4-4z" }
    }
    ShapePath {
        strokeColor: "transparent"
        fillColor: PlayPalette.text
        PathSvg { path: "M8 9h8a1 1 0 0 1 1 1v4a1 1 0 0 1-1 1h-8a1 1 0 0 1-1-1v-4a1 1 0 0 1 1-1z" }
    }
    ShapePath {
        strokeColor: "transparent"
        fillColor: PlayPalette.text
        PathSvg { path: "M3 10.5a1.2 1.2 0 1 0 2.4 0a1.2 1.2 0 1 0-2.4 0z" }
    }
    ShapePath {
        strokeColor: "transparent"
        fillColor: PlayPalette.text
        PathSvg { path: "M18.6 13.5a1.2 1.2 0 1 0 2.4 0a1.2 1.2 0 1 0-2.4 0z" }
    }
}
