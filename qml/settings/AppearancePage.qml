// AppearancePage: the app icon, the grid's art style, trailers and cover fit. Its thirteen controls each
// stand for one row of the section (icons 0-2, styles 3-10, cover fit 11, trailers 12, which is drawn
// above cover fit); a click reports the row and the program sends the new values back. The icons stand
// three to a row and the styles four, fewer where the page is too narrow for that many.
import QtQuick
import QtQuick.Layouts
import Velto

Item {
    id: page

    required property real unit

    readonly property int cursor_row: MainWindow.settings_in_section ? MainWindow.settings_row : -1
    // The control under the cursor, which the dialog keeps in view.
    readonly property Item cursor_item: page.cursor_row < 0 ? null : page.cursor_row < 3 ? icons.itemAt(page.cursor_row) : page.cursor_row < 11 ? artRows.itemAt(Math.floor((page.cursor_row - 3) / page.style_columns))?.tile((page.cursor_row - 3) % page.style_columns) ?? null : page.cursor_row === 11 ? coverFitToggle : trailersToggle
    readonly property var icon_names: ["Black", "Pink", "White"]
    readonly property var style_names: ["Covers", "Banners", "Jewel case", "DVD case", "Handheld case", "Cartridge", "Big box", "Shelf"]
    // How many tiles stand side by side: an icon tile is 150 px wide with 20 px after it, a style
    // tile 132 px with 14 px after it.
    readonly property int icon_columns: Math.max(1, Math.min(3, Math.floor((page.width + 20) / 170)))
    readonly property int style_columns: Math.max(1, Math.min(4, Math.floor((page.width + 14) / 146)))

    // The page's minimum width is one icon tile's, or a toggle's label and value; its height the column's.
    implicitWidth: Math.max(150, trailersToggle.Layout.minimumWidth, coverFitToggle.Layout.minimumWidth)
    implicitHeight: column.implicitHeight

    Column {
        id: column
        objectName: "appearanceColumn"
        width: page.width
        spacing: 16

        SettingsSectionHeader {
            objectName: "appIconHeader"
            width: column.width
            font_size: page.unit
            title: "App icon"
            description: "Pick the one that suits your desktop. It shows on the Velto window and in the taskbar."
        }
        Item {
            objectName: "appIconRow"
            width: column.width
            height: Math.ceil(3 / page.icon_columns) * 206 - 16

            Repeater {
                id: icons
                model: 3
                // The delegates read the page's own values by id.
                // qmllint disable unqualified
                delegate: AppIconTile {
                    id: iconTile
                    required property int index
                    objectName: "appIconTile" + iconTile.index
                    x: iconTile.index % page.icon_columns * 170
                    y: Math.floor(iconTile.index / page.icon_columns) * 206
                    name: page.icon_names[iconTile.index]
                    picture: "qrc:/velto/icons/" + page.icon_names[iconTile.index].toLowerCase() + ".png"
                    unit: page.unit
                    selected: MainWindow.app_icon_choice === iconTile.index
                    focused: page.cursor_row === iconTile.index
                    onClicked: MainWindow.settings_row_activated(iconTile.index)
                }
                // qmllint enable unqualified
            }
        }
        SettingsSectionHeader {
            objectName: "gameArtHeader"
            width: column.width
            font_size: page.unit
            title: "Game art"
            description: "Choose how games look in the grid. The cases and the shelf are drawn by Velto around each cover. Games without that art use the other kind."
        }
        Repeater {
            id: artRows
            model: Math.ceil(8 / page.style_columns)
            // The delegates read the page's own values by id.
            // qmllint disable unqualified
            delegate: Item {
                id: artRow
                required property int index
                objectName: "artRow" + index
                width: column.width
                height: 150

                function tile(i: int): Item { return tiles.itemAt(i) }

                Repeater {
                    id: tiles
                    model: Math.min(page.style_columns, 8 - artRow.index * page.style_columns)
                    delegate: ArtStyleTile {
                        id: artTile
                        required property int index
                        objectName: "artStyleTile" + artTile.style
                        x: artTile.index * 146
                        style: artRow.index * page.style_columns + artTile.index
                        name: page.style_names[artTile.style]
                        unit: page.unit
                        selected: MainWindow.grid_art_choice === artTile.style
                        focused: page.cursor_row === artTile.style + 3
                        onClicked: MainWindow.settings_row_activated(artTile.style + 3)
                    }
                }
            }
            // qmllint enable unqualified
        }
        OnOffToggle {
            id: trailersToggle
            objectName: "trailersToggle"
            width: column.width
            font_size: page.unit
            label: "Trailers behind the Play home"
            description: "When a Steam game stays selected for a moment, a few silent seconds of it play behind the menu. Off whenever Reduce motion is on."
            on: MainWindow.trailers_on
            selected: page.cursor_row === 12
            onActivated: MainWindow.settings_row_activated(12)
        }
        OnOffToggle {
            id: coverFitToggle
            objectName: "coverFitToggle"
            width: column.width
            font_size: page.unit
            label: "Show the whole cover in cases"
            description: "Cases are a different shape from covers, so Velto trims the top and bottom to fill them. Turn this on to fit the whole cover instead, with a dark border."
            on: MainWindow.cover_fit_on
            selected: page.cursor_row === 11
            onActivated: MainWindow.settings_row_activated(11)
        }
    }
}
