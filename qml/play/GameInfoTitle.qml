// GameInfoTitle: a game's title in large heavy type on one line, cut with an ellipsis when it is
// wider than its box; at its box's left edge whatever its direction.
import QtQuick
import Velto

Text {
    objectName: "gameInfoTitle"

    required property string title

    text: title
    textFormat: Text.PlainText
    font.pixelSize: 44
    font.weight: 800
    color: PlayPalette.text
    horizontalAlignment: Text.AlignLeft
    elide: Text.ElideRight
    Accessible.role: Accessible.StaticText
    Accessible.name: title
}
