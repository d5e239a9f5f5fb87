// ArtStyleShelf: the Shelf style's preview: five coloured spines side by side, centred in the preview,
// standing on the plank that ArtStyleShelfPlank draws.
import QtQuick
import Velto

Item {
    id: shelf

    readonly property var spine_colours: ["#ffb4534b", "#ff4b6fb4", "#ffc9a13b", "#ff4f9a6a", "#ff8a5bb0"]
    // Spines 10 wide and 2 apart, the row centred when it fits.
    readonly property real row_width: 10 * shelf.spine_colours.length + 2 * (shelf.spine_colours.length - 1)
    readonly property real row_x: shelf.row_width < shelf.width ? (shelf.width - shelf.row_width) / 2 : 0

    width: 132
    height: 110

    Repeater {
        model: shelf.spine_colours
        // The delegates read the host's values by id.
        // qmllint disable unqualified
        delegate: ArtStyleShelfItem {
            id: spineItem
            required property int index
            required property color modelData
            objectName: "shelfSpine" + spineItem.index
            x: shelf.row_x + spineItem.index * 12
            colour: spineItem.modelData
        }
        // qmllint enable unqualified
    }
}
