// PlatformIconWindow: the Windows badge's icon, a window of four panes in perspective,
// drawn from its 24-unit design in one colour at three quarters of its size, 18 × 18 px.
import QtQuick
import QtQuick.Shapes
import Velto

Shape {
    objectName: "windowIcon"
    width: 24
    height: 24
    scale: 0.75
    transformOrigin: Item.TopLeft
    ShapePath {
        strokeColor: "transparent"
        fillColor: PlayPalette.text
        PathSvg { path: "M3 5.5l8-1.1v7.1H3zM12 4.3l9-1.3v8.5h-9zM3 12.5h8v7.1l-8-1.1zM12 12.5h9V21l-9-1.3z" }
    }
}
