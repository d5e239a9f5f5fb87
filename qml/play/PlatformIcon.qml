// PlatformIcon: a badge pill 30 px tall with a small icon chosen by `key` and a short text, for the
// Play hero's badge row and the details screen's platform row. Its preferred width is the text's
// width plus 47 px: 10 px inset, the 18 px icon, 7 px gap, the text and 12 px inset.
import QtQuick
import Velto

Item {
    id: platform_icon
    objectName: "platformIcon"

    required property string key
    required property string label

    implicitWidth: Math.ceil(badge_text.implicitWidth) + 47
    implicitHeight: 30
    height: 30
    Accessible.role: Accessible.StaticText
    Accessible.name: platform_icon.label

    Rectangle {
        objectName: "platformIconPill"
        width: platform_icon.width
        height: 30
        radius: 15
        color: PlayPalette.badge_pill
    }
    // Any key but the four known ones shows the controller.
    Loader {
        objectName: "platformIconPicture"
        x: 10
        y: 6
        sourceComponent: platform_icon.key === "windows" ? window_icon
                       : platform_icon.key === "mac" ? apple_icon
                       : platform_icon.key === "linux" ? terminal_icon
                       : platform_icon.key === "deck" ? handheld_icon
                       : controller_icon
    }
    Text {
        id: badge_text
        objectName: "platformIconText"
        x: 35
        width: Math.ceil(implicitWidth)
        height: 30
        text: platform_icon.label
        textFormat: Text.PlainText
        font.pixelSize: 13
        color: PlayPalette.text
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true
    }

    Component { id: window_icon; PlatformIconWindow {} }
    Component { id: apple_icon; PlatformIconApple {} }
    Component { id: terminal_icon; PlatformIconTerminal {} }
    Component { id: handheld_icon; PlatformIconHandheld {} }
    Component { id: controller_icon; PlatformIconController {} }
}
