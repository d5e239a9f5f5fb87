// StatusMessageBanner: the transient status message as an amber banner centred 16 px below the
// window's top, hugging its text with 24 px at the sides and 12 px above and below; a message wider
// than the window less 80 px wraps and the banner grows downwards.
import QtQuick
import Velto

Rectangle {
    id: banner
    objectName: "statusBanner"

    readonly property real window_width: Window.width

    x: (window_width - width) / 2
    y: 16
    width: Math.min(window_width - 32, Math.ceil(message.implicitWidth) + 48)
    height: message.height + 24
    radius: 8
    color: PlayPalette.banner
    Accessible.role: Accessible.StaticText
    Accessible.name: MainWindow.status_message

    Text {
        id: message
        objectName: "statusMessageText"
        x: 24
        y: 12
        width: banner.width - 48
        text: MainWindow.status_message
        textFormat: Text.PlainText
        font.pixelSize: MainWindow.play_mode ? 20 : 15
        font.weight: 700
        color: PlayPalette.banner_text
        wrapMode: Text.WordWrap
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: MainWindow.status_message
    }
}
