// DetailsNewsLine: the game's latest news paragraph, shortened with … only where it has no room.
// Word-wrapped plain text as wide as the details column, as high as its lines.
import QtQuick
import Velto

Text {
    objectName: "detailsNews"

    text: MainWindow.details_news
    textFormat: Text.PlainText
    wrapMode: Text.WordWrap
    elide: Text.ElideRight
    color: ViewPalette.text_muted
    font.pixelSize: 13
    horizontalAlignment: Text.AlignLeft
    verticalAlignment: Text.AlignTop
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
