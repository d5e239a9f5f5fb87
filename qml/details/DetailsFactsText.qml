// DetailsFactsText: the facts about the game, one a line.
// Word-wrapped plain text as wide as the details column, as high as its lines.
import QtQuick
import Velto

Text {
    objectName: "detailsFacts"

    text: MainWindow.details_facts
    textFormat: Text.PlainText
    wrapMode: Text.WordWrap
    clip: true
    color: ViewPalette.text
    font.pixelSize: 14
    horizontalAlignment: Text.AlignLeft
    verticalAlignment: Text.AlignTop
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
