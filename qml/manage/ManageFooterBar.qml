// ManageFooterBar: the one-line strip at the foot of the Manage view: the selected game's place and
// the number of games with the keyboard hints, or a passing message; cut with "…" when too long.
import QtQuick
import Velto

Text {
    id: footer

    text: MainWindow.footer_text
    textFormat: Text.PlainText
    font.pixelSize: 12
    color: ViewPalette.text_muted
    horizontalAlignment: Text.AlignLeft
    verticalAlignment: Text.AlignVCenter
    wrapMode: Text.NoWrap
    elide: Text.ElideRight
    maximumLineCount: 1

    Accessible.role: Accessible.StaticText
    Accessible.name: footer.text
}
