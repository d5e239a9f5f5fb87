// ArtStyleCaseSheen: the light rim and the highlight fading from the top-left over the jewel and DVD
// case previews.
import QtQuick
import Velto

AngledGradient {
    radius: 2
    border_width: 1
    border_color: "#70ffffff"
    angle: 125
    stop_positions: [0, 0.5]
    stop_colors: ["#50ffffff", "#00ffffff"]
}
