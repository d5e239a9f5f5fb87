// DetailsStatusLine: the feedback line of the game's actions, under the buttons.
// Word-wrapped plain text as wide as the details column, as high as its lines.
import QtQuick
import Velto

Text {
    objectName: "detailsStatus"

    text: MainWindow.details_status
    textFormat: Text.PlainText
    wrapMode: Text.WordWrap
    clip: true
    color: ViewPalette.text
    font.pixelSize: 15
    horizontalAlignment: Text.AlignLeft
    verticalAlignment: Text.AlignTop
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
