// SearchQueryText: the heading over the on-screen keyboard's card, saying what the text being typed
// is for. The card creates it only while there is a heading, so a search shows none. It stands 36 px
// above the card, in line with the first column of keys, and grows to the right on one line.
import QtQuick
import Velto

Text {
    id: heading

    objectName: "keyboardHeading"
    x: 24
    y: -36

    text: MainWindow.keyboard_title
    textFormat: Text.PlainText
    wrapMode: Text.NoWrap
    color: ViewPalette.text
    font.pixelSize: 22
    font.weight: Font.Bold

    Accessible.role: Accessible.StaticText
    Accessible.name: heading.text
}
