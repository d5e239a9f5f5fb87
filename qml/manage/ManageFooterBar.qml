// ManageFooterBar: the one-line strip at the foot of the Manage view: the selected game's place and
// the number of games with the keyboard hints, or a passing message; cut with "…" when too long.
// The place and the hints after it are two texts on one line: a move of the selection lays out its
// few characters again and leaves the long line of hints as it was drawn.
import QtQuick
import Velto

Item {
    id: footer

    readonly property string text: MainWindow.footer_text
    readonly property bool truncated: place.truncated || hints.truncated
    // Where the hints start: the separator after the place, when the line has one.
    readonly property int hints_at: footer.text.indexOf("  ·  ")

    component FooterText: Text {
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: ViewPalette.text_muted
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.NoWrap
        elide: Text.ElideRight
        maximumLineCount: 1
        Accessible.ignored: true
    }

    FooterText {
        id: place
        objectName: "footerPlace"
        height: footer.height
        width: Math.min(implicitWidth, footer.width)
        text: footer.hints_at < 0 ? footer.text : footer.text.substring(0, footer.hints_at)
    }
    FooterText {
        id: hints
        objectName: "footerHints"
        height: footer.height
        x: place.width
        width: Math.max(0, footer.width - x)
        visible: footer.hints_at >= 0
        text: footer.hints_at < 0 ? "" : footer.text.substring(footer.hints_at)
    }

    Accessible.role: Accessible.StaticText
    Accessible.name: footer.text
}
