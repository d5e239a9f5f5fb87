// GameInfoBlock: one game's identity and key facts as a column packed against the block's bottom,
// 12 px above it, 10 px between cells: its logo (or its title when it has none), the facts line, the
// badge row when there are badges, and up to 48 px of further text. Every cell starts 8 px in. A block
// too low for all of them leaves out the further text first, then the badges.
import QtQuick
import Velto

Item {
    id: block
    objectName: "gameInfoBlock"

    required property var logo
    required property bool has_logo
    required property string title
    required property string meta
    required property string extra_text
    // Rows with `icon` and `label`.
    required property var badges

    readonly property real part_width: block.width - 8
    readonly property bool has_badges: block.badges !== null && block.badges !== undefined && block.badges.count > 0
    // The column's height with the logo or title and the facts alone, and with the badges below them.
    readonly property real head_height: (block.has_logo ? Math.min(block.height / 2, 150) : titleLoader.implicitHeight)
        + 10 + facts.implicitHeight + 12
    readonly property real badges_height: block.head_height + 10 + badgeLoader.implicitHeight
    readonly property bool badges_fit: block.has_badges && block.badges_height <= block.height
    readonly property bool extra_fits: (block.badges_fit ? block.badges_height : block.head_height) + 10 + extra.height <= block.height

    // The parts' bindings reach the block from inside their components.
    // qmllint disable unqualified
    Column {
        id: cells
        objectName: "gameInfoCells"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        width: block.width
        spacing: 10

        Loader {
            objectName: "GameInfoLogo"
            x: 8
            visible: active
            active: block.has_logo
            sourceComponent: Component {
                GameInfoLogo {
                    logo: block.logo
                    width: block.part_width
                    height: Math.min(block.height / 2, 150)
                }
            }
        }
        Loader {
            id: titleLoader
            objectName: "GameInfoTitle"
            x: 8
            visible: active
            active: !block.has_logo
            sourceComponent: Component {
                GameInfoTitle {
                    title: block.title
                    width: block.part_width
                }
            }
        }
        Text {
            id: facts
            objectName: "gameInfoFacts"
            x: 8
            width: block.part_width
            text: block.meta
            textFormat: Text.PlainText
            font.pixelSize: 19
            color: PlayPalette.text
            elide: Text.ElideRight
            Accessible.role: Accessible.StaticText
            Accessible.name: block.meta
        }
        Loader {
            id: badgeLoader
            objectName: "GameInfoBadgeRow"
            x: 8
            visible: active && block.badges_fit
            active: block.has_badges
            sourceComponent: Component {
                GameInfoBadgeRow {
                    badges: block.badges
                    width: block.part_width
                }
            }
        }
        Text {
            id: extra
            objectName: "gameInfoExtra"
            x: 8
            width: Math.min(block.width, 900)
            height: Math.min(implicitHeight, 48)
            visible: block.extra_fits
            text: block.extra_text
            textFormat: Text.PlainText
            font.pixelSize: 16
            color: PlayPalette.text_muted
            wrapMode: Text.WordWrap
            elide: Text.ElideRight
            Accessible.role: Accessible.StaticText
            Accessible.name: block.extra_text
        }
    }
    // qmllint enable unqualified
}
