// PlayBackdropScrim: the darkening gradient over the Play-mode backdrop, light at the top and nearly
// opaque at the bottom; the host gives it the window's size.
import QtQuick
import Velto

Rectangle {
    objectName: "playBackdropScrim"
    gradient: Gradient {
        GradientStop { position: 0; color: PlayPalette.scrim_top }
        GradientStop { position: 0.5; color: PlayPalette.scrim_middle }
        GradientStop { position: 1; color: PlayPalette.scrim_bottom }
    }
    Accessible.ignored: true
}
