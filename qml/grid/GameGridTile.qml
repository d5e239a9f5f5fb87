// GameGridTile: one game of the Play grid: its cover in the chosen art style (or its title when it has
// none), the installed dot, the favourite star, and for the selected game the accent ring and a slight
// zoom. It hosts the style's decorations and the caption, and reports clicks and context requests
// with the game's grid index.
import QtQuick
import Velto

Item {
    id: tile_item

    required property var grid
    // The grid row item it stands in, which gives the selected game while the list shows it.
    required property var row
    // The item over the row's tiles that holds their focus rings.
    required property Item ring_layer
    readonly property alias ring: selection_ring
    // The game shown (a GameTile record) and the tile's position in its row.
    property var tile
    property int column: 0

    readonly property int style: grid.art_style
    readonly property real cover_width: grid.tile_width
    readonly property real cover_height: grid.cover_height
    readonly property real spine_width: style === 2 ? cover_width * 0.09 : (style === 3 ? cover_width * 0.06 : 0)
    readonly property real side_inset: style === 5 ? cover_width * 0.1 : ((style === 3 || style === 4) ? 4 : 0)
    readonly property real side_width: style === 6 ? cover_width * 0.08 : 0
    readonly property real band_height: style === 4 ? cover_height * 0.09 : (style === 5 ? cover_height * 0.2 : 0)
    // The cover image box inside the frame, clear of the spine, band and side.
    readonly property bool boxed: style >= 2 && style <= 4
    readonly property real image_x: spine_width + side_inset + (style === 2 ? 3 : 0)
    readonly property real image_y: band_height + (style === 5 ? cover_height * 0.04 : (boxed ? 4 : 0))
    readonly property real image_width: cover_width - image_x - side_inset - side_width - ((style === 2 || style === 3) ? 4 : 0)
    readonly property real image_height: cover_height - image_y - (style === 5 ? cover_height * 0.08 : (boxed ? 4 : 0))
    // Selected: ringed, and told of as the focused tile, only in a row item that the list shows.
    readonly property bool selected: row.selected_index === tile.index
    // The drawn zoom glides to its target while the tile shows the same game; a tile handed another
    // game (its row reused for another row) takes that game's zoom at once. It follows the game, since
    // the list places a reused row item only after handing it its row: an item it keeps for reuse is
    // not drawn.
    readonly property real zoom_target: target_zoom()
    property real zoom: 1.0
    readonly property bool show_cover: tile.has_cover && style !== 7
    readonly property bool show_title: !tile.has_cover && style !== 7
    readonly property real star_x: style === 7 ? (cover_width - 12) * 0.5 : cover_width - 20 - side_width
    // The frame's fill and corner radius by style; the shelf takes the game's own colour.
    readonly property color frame_color: style === 7 ? tile.background
        : ["#232733", "#232733", "#14161c", "#15171c", "#e9eaee", "#8c9099", "#232733"][style] ?? "#232733"
    readonly property real frame_radius: [0, 0, 3, 6, 6, 8, 0, 3][style] ?? 0

    signal clicked()
    signal context_requested()

    x: grid.side_padding + column * (cover_width + grid.tile_spacing)
    y: 8
    width: cover_width
    height: grid.row_height - 8
    transform: Scale {
        id: zoom_scale
        origin.x: tile_item.cover_width * 0.5
        origin.y: tile_item.cover_height * 0.5
        xScale: tile_item.zoom
        yScale: tile_item.zoom
    }

    // The game whose zoom is drawn.
    property int zoom_game: -1
    function target_zoom(): real { return grid.selected_index === tile.index && !grid.show_captions ? 1.04 : 1.0 }
    function follow_zoom() {
        const same_game = zoom_game === tile.index
        zoom_game = tile.index
        zoom_glide.stop()
        if (same_game && AppGlobals.glide_duration > 0) {
            zoom_glide.to = target_zoom()
            zoom_glide.start()
        } else {
            zoom = target_zoom()
        }
    }
    onZoom_targetChanged: follow_zoom()
    onTileChanged: if (zoom_game !== tile.index) follow_zoom()
    Component.onCompleted: follow_zoom()
    NumberAnimation {
        id: zoom_glide
        target: tile_item
        property: "zoom"
        duration: AppGlobals.glide_duration
        easing.type: Easing.Bezier
        easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
    }

    // Each style's case drawing over the cover: none for plain covers and banners.
    function decoration_for(art: int): Component {
        switch (art) {
        case 2: return jewel_case
        case 3: return dvd_case
        case 4: return handheld_case
        case 5: return cartridge
        case 6: return big_box
        case 7: return shelf_spine
        default: return null
        }
    }
    Component { id: jewel_case; JewelCaseFrame { host: tile_item } } // qmllint disable unqualified
    Component { id: dvd_case; DvdCaseFrame { host: tile_item } } // qmllint disable unqualified
    Component { id: handheld_case; HandheldCaseFrame { host: tile_item } } // qmllint disable unqualified
    Component { id: cartridge; CartridgeFrame { host: tile_item } } // qmllint disable unqualified
    Component { id: big_box; BigBoxFrame { host: tile_item } } // qmllint disable unqualified
    Component { id: shelf_spine; ShelfSpine { host: tile_item } } // qmllint disable unqualified

    onClicked: grid.item_clicked(tile_item.tile.index)
    onContext_requested: grid.context_requested(tile_item.tile.index)
    // Told of as focused while selected and the grid holds the keys, as a table row is.
    readonly property bool takes_focus: tile_item.selected && tile_item.grid.list.activeFocus
    onTakes_focusChanged: if (tile_item.takes_focus) AccessibleFocus.moved_to(tile_body)

    // The tile's body takes its clicks itself: one item fewer in every tile that the scene draws.
    MouseArea {
        id: tile_body
        objectName: "tileBody"
        width: tile_item.cover_width
        height: tile_item.height
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: (mouse) => { if (mouse.button === Qt.LeftButton) tile_item.clicked() }
        onReleased: (mouse) => { if (mouse.button === Qt.RightButton) tile_item.context_requested() }
        Accessible.role: Accessible.ListItem
        Accessible.name: tile_item.tile.accessible_label
        Accessible.selectable: true
        Accessible.selected: tile_item.selected
        Accessible.focusable: true
        Accessible.focused: tile_item.selected
        Accessible.onPressAction: tile_item.clicked()

        Rectangle {
            id: cover_frame
            objectName: "coverFrame"
            width: tile_item.cover_width
            height: tile_item.cover_height
            color: tile_item.frame_color
            radius: tile_item.frame_radius

            Text {
                id: placeholder_title
                objectName: "placeholderTitle"
                x: tile_item.spine_width + 8
                y: tile_item.band_height + 8
                width: tile_item.cover_width - 16 - tile_item.spine_width - tile_item.side_width
                height: tile_item.cover_height - 16 - tile_item.band_height
                visible: tile_item.show_title
                // Laid out only while shown: a tile handed a game with a cover skips the wrapping.
                text: tile_item.show_title && tile_item.tile.loaded ? tile_item.tile.title : ""
                textFormat: Text.PlainText
                font.pixelSize: 15
                color: tile_item.style === 4 ? "#33363d" : ControlPalette.color_text_muted
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                // A word wider than the tile breaks inside itself rather than losing both its ends, and
                // lines past the box are dropped, the last one kept ending in "…". Not clipped: a tile's
                // clip rectangle is set once, and a row item handed another row far down a long list
                // can keep the empty one it had before its tile was sized, hiding the title for good.
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                Accessible.ignored: true
            }
            Rectangle {
                id: cover_box
                objectName: "coverBox"
                x: tile_item.image_x
                y: tile_item.image_y
                width: tile_item.image_width
                height: tile_item.image_height
                visible: tile_item.show_cover
                color: tile_item.grid.cover_fit ? "#0c0d10" : "transparent"
                radius: tile_item.style === 5 ? 3 : 0

                // The picture cuts itself to the box and to its rounded corners: no clip node per tile.
                ImageView {
                    id: cover_image
                    objectName: "coverImage"
                    anchors.fill: parent
                    image: tile_item.tile.cover
                    fill_mode: tile_item.grid.cover_fit && tile_item.style >= 2 ? ImageView.Fit : ImageView.Crop
                    corner_radius: cover_box.radius
                    Accessible.role: Accessible.Graphic
                }
            }

            // The style's case drawing, made only for the style in use; none for the plain styles.
            Loader {
                id: decoration
                objectName: "decoration"
                sourceComponent: tile_item.decoration_for(tile_item.style)
            }

            Rectangle {
                id: installed_dot
                objectName: "installedDot"
                x: 6
                y: tile_item.cover_height - 14
                width: 8
                height: 8
                radius: 4
                visible: tile_item.tile.installed
                color: ControlPalette.color_installed
            }
            Text {
                id: favorite_star
                objectName: "favoriteStar"
                x: tile_item.star_x
                y: 4
                visible: tile_item.tile.favorite
                text: "★"
                font.pixelSize: tile_item.style === 7 ? 12 : 15
                color: ControlPalette.color_accent
                Accessible.role: Accessible.StaticText
                Accessible.name: "★"
            }
        }

        Loader { objectName: "caption"; active: tile_item.grid.show_captions; visible: active; sourceComponent: Component { TileCaption { host: tile_item } } } // qmllint disable unqualified

    }

    // The accent ring stands a few pixels out from the cover, further than the Shelf's spines stand
    // apart: it is drawn in its row's ring layer, over every tile of the row, from a holder at the
    // tile's place under the tile's own zoom.
    Item {
        id: ring_holder
        parent: tile_item.ring_layer
        x: tile_item.x
        y: tile_item.y
        visible: tile_item.selected
        transform: [zoom_scale]

        Rectangle {
            id: selection_ring
            objectName: "selectionRing"
            x: -5
            y: -5
            width: tile_item.cover_width + 10
            height: tile_item.cover_height + 10
            color: "transparent"
            border.width: 3
            border.color: ControlPalette.color_accent
        }
    }
}
