// WindowButton: a button of the window's own tree. Its caption is a text of its own for assistive
// technology, and its accessible default action runs exactly what a click runs, whether shown or not.
import QtQuick
import QtQuick.Controls
import Velto

Button {
    id: button

    signal activated()

    contentItem: Text {
        text: button.text
        font: button.font
        color: "#f3f4f7"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    onClicked: button.activated()
    Accessible.role: Accessible.Button
    Accessible.name: button.text
    Accessible.onPressAction: button.activated()
}
