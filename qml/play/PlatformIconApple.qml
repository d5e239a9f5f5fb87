// PlatformIconApple: the Mac badge's icon, an apple with its leaf,
// drawn from its 24-unit design in one colour at three quarters of its size, 18 × 18 px.
import QtQuick
import QtQuick.Shapes
import Velto

Shape {
    objectName: "appleIcon"
    width: 24
    height: 24
    scale: 0.75
    transformOrigin: Item.TopLeft
    ShapePath {
        strokeColor: "transparent"
        fillColor: PlayPalette.text
        PathSvg { path: "M12 7.2c-1.6-1-4.6-1.2-6.2 1.1-1.7 2.4-1.2 6.7 1 9.7 1.2 1.7 2.5 2.7 3.8 2.1.6-.3 1-.4 1.4-.4s.8.1 1.4.4c1.3.6 2.6-.4 3.8-2.1 2.2-3 2.7-7.3 1-9.7-1.6-2.3-4.6-2.1-6.2-1.1z" }
    }
    ShapePath {
        strokeColor: "transparent"
        fillColor: PlayPalette.text
        PathSvg { path: "M12.2 6.4c.2-2.1 1.7-3.7 3.7-4.1-.1 2.1-1.6 3.7-3.7 4.1z" }
    }
}
