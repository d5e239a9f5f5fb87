// AboutBadge: the line in the About panel that names the toolkit Velto is built with. It stands at the
// top of whatever height its panel gives it.
import QtQuick
import Velto

Item {
    id: badge

    implicitWidth: line.implicitWidth
    implicitHeight: line.implicitHeight

    Row {
        id: line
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
}
