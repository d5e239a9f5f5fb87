// PlayPlatformChooser: the part of the library the Play grid shows ("All platforms", a platform or a
// collection) between two arrows, centred in the header row's cell beside the product's name. It asks
// for at least its text's width and shares the row's free width; in a narrow window the top bar
// gives it less, and its text ends in an ellipsis, or is drawn smaller by `text_scale`.
import QtQuick
import Velto

Item {
    id: chooser
    objectName: "playPlatformChooser"
    property real text_scale: 1
    // Its text's width at its own size, whatever size it is drawn at.
    readonly property real natural_width: Math.ceil(metrics.advanceWidth(chooser_text.text))

    implicitWidth: Math.ceil(chooser_text.implicitWidth)
    implicitHeight: 52

    FontMetrics {
        id: metrics
        font.pixelSize: 24
    }
    Text {
        id: chooser_text
        objectName: "playPlatformText"
        anchors.fill: parent
        text: "\u25c0  " + MainWindow.platform_label + "  \u25b6"
        textFormat: Text.PlainText
        font.pixelSize: Math.floor(24 * chooser.text_scale)
        color: PlayPalette.text
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
