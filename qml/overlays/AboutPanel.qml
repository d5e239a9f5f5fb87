// AboutPanel: the About overlay's card: the product's name, the line under it, the toolkit's badge and
// a Close button that asks the program to close the overlay.
import QtQuick
import QtQuick.Layouts
import Velto

Rectangle {
    id: card

    objectName: "aboutCard"
    x: (parent.width - 460) * 0.5
    y: (parent.height - 340) * 0.5
    width: 460
    height: 340
    color: ViewPalette.panel

    ColumnLayout {
        id: column
        objectName: "aboutColumn"
        x: 24
        y: 24
        width: 412
        height: card.height - 48
        spacing: 12

        Text {
            objectName: "aboutName"
            Layout.preferredWidth: 412
            text: "Velto"
            color: ViewPalette.accent
            font.pixelSize: 28
            font.weight: 800
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            objectName: "aboutPhase"
            Layout.preferredWidth: 412
            text: "Phase 0 prototype"
            color: ViewPalette.text_muted
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        AboutBadge {
            objectName: "aboutBadge"
            // The badge takes the height the texts and the button leave, so Close stands at the bottom.
            Layout.fillHeight: true
            Layout.preferredWidth: Math.max(412, implicitWidth)
        }
        ToolbarButton {
            objectName: "aboutCloseButton"
            Layout.preferredWidth: Math.max(412, implicitWidth)
            label: "Close"
            onActivated: MainWindow.command(WindowCommand.Close)
        }
    }
}
