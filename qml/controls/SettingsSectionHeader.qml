// SettingsSectionHeader: the title line and the wrapped explanation that open a section of a settings
// page. It shows text only and takes no input and no focus. Its height follows its width: the title,
// 4 px, then the explanation, both wrapped to the header's width (an empty one measures nothing).
import QtQuick
import Velto

Item {
    id: header

    property string title
    property string description
    property real font_size: 0

    implicitWidth: Math.max(titleText.implicitWidth, descriptionText.implicitWidth)
    implicitHeight: titleText.height + 4 + descriptionText.height

    Text {
        id: titleText
        objectName: "titleText"
        width: header.width
        height: header.title === "" ? 0 : implicitHeight
        text: header.title
        textFormat: Text.PlainText
        font.pixelSize: Math.round(1.3 * header.font_size)
        font.weight: Font.Bold
        color: ControlPalette.color_text
        wrapMode: Text.Wrap
    }
    Text {
        id: descriptionText
        objectName: "descriptionText"
        y: titleText.height + 4
        width: header.width
        height: header.description === "" ? 0 : implicitHeight
        text: header.description
        textFormat: Text.PlainText
        font.pixelSize: Math.round(header.font_size)
        color: ControlPalette.color_text_muted
        wrapMode: Text.Wrap
    }
}
