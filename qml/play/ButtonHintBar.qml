// ButtonHintBar: the Play-mode strip of controller hints, 48 px high: from 8 px in, one hint per row
// of the window's button hints, 26 px apart, each at its own width; the footer text takes the rest of
// the width, right-aligned, and is the only cell that gives way (down to an ellipsis), though never below
// the width of a position such as "20,000 of 100,000". A bar too narrow even then shrinks its row as a
// whole, from the left, so that every hint and the position still show.
import QtQuick
import QtQuick.Layouts
import Velto

Item {
    id: bar
    objectName: "buttonHintBar"
    implicitHeight: 48

    // The row's width with the footer at its narrowest, and the share of it that the bar has room for.
    readonly property real least_width: cells.implicitWidth - footer.Layout.preferredWidth + footer.Layout.minimumWidth
    readonly property real fit_scale: Math.min(1, (bar.width - 8) / Math.max(bar.least_width, 1))

    RowLayout {
        id: cells
        objectName: "buttonHintCells"
        x: 8
        width: bar.fit_scale < 1 ? bar.least_width : bar.width - 8
        height: 48
        spacing: 26
        scale: bar.fit_scale
        transformOrigin: Item.Left

        Repeater {
            model: MainWindow.button_hints
            ButtonHint {
                Layout.minimumWidth: implicitWidth
                Layout.maximumWidth: implicitWidth
                Layout.preferredHeight: 48
            }
        }
        Text {
            id: footer
            objectName: "buttonHintFooter"
            Layout.fillWidth: true
            Layout.minimumWidth: Math.min(Math.ceil(implicitWidth), Math.ceil(position.advanceWidth))
            Layout.preferredWidth: Math.ceil(implicitWidth)
            Layout.preferredHeight: 48
            text: MainWindow.footer_text
            textFormat: Text.PlainText
            font.pixelSize: 16
            color: PlayPalette.text_muted
            horizontalAlignment: Text.AlignRight
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            Accessible.role: Accessible.StaticText
            Accessible.name: MainWindow.footer_text

            // The widest position the footer shows whole; a longer message is cut with "…".
            TextMetrics {
                id: position
                font.pixelSize: 16
                text: "100,000 of 100,000"
            }
        }
    }
}
