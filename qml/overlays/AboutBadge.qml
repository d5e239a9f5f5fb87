// AboutBadge: the line in the About panel that names the toolkit Velto is built with.
import QtQuick
import Velto

Row {
    id: badge

    spacing: 8

    Rectangle {
        objectName: "aboutBadgeMark"
        anchors.verticalCenter: parent.verticalCenter
        width: 16
        height: 16
        radius: 3
        color: "#41cd52"
        Accessible.role: Accessible.Graphic
        Accessible.name: "Qt"
    }
    Text {
        objectName: "aboutBadgeText"
        text: "Made with Qt"
        color: ViewPalette.text_muted
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
