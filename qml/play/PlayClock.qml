// PlayClock: the time of day in the Play-mode header row, right of the search field's place. It asks
// for its text's width and never takes free width.
import QtQuick
import Velto

Item {
    objectName: "playClock"
    implicitWidth: Math.ceil(clock_text.implicitWidth)
    implicitHeight: 52

    Text {
        id: clock_text
        objectName: "playClockText"
        anchors.fill: parent
        text: MainWindow.clock_text
        textFormat: Text.PlainText
        font.pixelSize: 22
        font.weight: 600
        color: PlayPalette.text
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: "The time is " + MainWindow.clock_text
    }
}
