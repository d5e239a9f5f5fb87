// LibraryEmptyNotice: why the library area shows no games: a large title over a line of advice, the
// pair centred in the area; both wrap, neither is cut.
import QtQuick
import Velto

Item {
    id: notice

    Text {
        id: empty_title
        objectName: "emptyTitle"
        width: notice.width
        y: (notice.height - (empty_title.height + 8 + empty_hint.height)) / 2
        text: MainWindow.empty_title
        textFormat: Text.PlainText
        font.pixelSize: 22
        font.weight: Font.Normal
        color: ViewPalette.text
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Text {
        id: empty_hint
        objectName: "emptyHint"
        width: notice.width
        y: empty_title.y + empty_title.height + 8
        text: MainWindow.empty_hint
        textFormat: Text.PlainText
        font.pixelSize: 14
        font.weight: Font.Normal
        color: ViewPalette.text_muted
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
