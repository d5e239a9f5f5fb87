// The main window: the window element and the main view that fills it in both modes. Back to front:
// the Play backdrop layers, the body column (top bar, Play hero and home, the body row with the filter
// list, the game grid and the details editor, the hint bar or the footer), the seven overlays in their
// shared frame with the settings dialog among them, and the launch overlay, screensaver and status
// banner on top. Later siblings are drawn above earlier ones and meet the pointer first.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velto

ApplicationWindow {
    id: window

    // The focus functions that the program calls once it has opened an overlay; none opens or closes
    // anything. The details screen's description starts at its top again each time.
    function focus_details() {
        detailsScreen.description_area.contentY = 0
        detailsScreen.text_area.contentY = 0
        detailsOverlay.focus_holder.forceActiveFocus()
    }
    function focus_keyboard() { keyboardOverlay.focus_holder.forceActiveFocus() }
    function focus_screenshot_viewer() { screenshotOverlay.focus_holder.forceActiveFocus() }
    function focus_about_panel() { aboutOverlay.focus_holder.forceActiveFocus() }
    function focus_menu() { menuOverlay.focus_holder.forceActiveFocus() }
    function focus_cover_picker() { coverPickerOverlay.focus_holder.forceActiveFocus() }
    function focus_found_programs() { foundOverlay.focus_holder.forceActiveFocus() }
    function focus_grid() { gameGrid.take_focus() }
    function focus_search() { topBar.focus_search() }
    function focus_settings() { settingsDialog.settings_dialog_focus_element() }
    function focus_editor_title() { detailsEditor.focus_title() }

    objectName: "mainWindow"
    title: "Velto"
    width: 1280
    height: 720
    minimumWidth: 640
    minimumHeight: 420
    visible: false
    color: ViewPalette.window
    font.pixelSize: 14

    // With a graphics card the whole window is drawn again for every frame, and each letter on it costs
    // the processor something there when the card is the software one (Mesa's). The panels that stay as
    // they are while the table scrolls (the top bar, the filter list, the table's header, the editor)
    // are drawn into a picture of their own when they change, and from it in every frame. Nothing of
    // theirs reaches past their bounds, which the picture would cut: the choice boxes' lists open in
    // the window's overlay. The software renderer draws only what changed, and draws them directly.
    readonly property bool still_parts_kept: GraphicsInfo.api !== GraphicsInfo.Software && GraphicsInfo.api !== GraphicsInfo.Unknown

    Item {
        id: mainView
        objectName: "mainView"
        anchors.fill: parent
        Accessible.role: Accessible.Grouping
        Accessible.name: "Velto"

        // Manage mode's side panels keep their widths while the table between them has 440 px, and on a
        // narrower window give up width in proportion, down to what their rows need.
        readonly property real manage_spare: Math.max(0, window.width - 440)
        readonly property real filter_list_width: Math.max(120, Math.min(190, manage_spare * 190 / 530))
        readonly property real editor_width: Math.max(240, Math.min(340, manage_spare * 340 / 530))

        Loader { objectName: "PlayBackdropArt"; anchors.fill: parent; active: MainWindow.play_mode && MainWindow.has_backdrop && !MainWindow.trailer_playing; sourceComponent: Component { PlayBackdropArt {} } }
        Loader { objectName: "PlayTrailerFrame"; anchors.fill: parent; active: MainWindow.play_mode && MainWindow.trailer_playing; sourceComponent: Component { PlayTrailerFrame {} } }
        Loader { objectName: "PlayBackdropScrim"; anchors.fill: parent; active: MainWindow.play_mode; sourceComponent: Component { PlayBackdropScrim {} } }

        // Play mode keeps 5 % of the window free on every side; Manage mode uses all of it.
        ColumnLayout {
            id: bodyColumn
            objectName: "bodyColumn"
            x: MainWindow.body_inset_x
            y: MainWindow.body_inset_y
            width: MainWindow.content_width
            height: MainWindow.body_height
            spacing: 0

            readonly property var bands: MainWindow.play_bands(MainWindow.body_height,
                                                               homeLoader.item ? (homeLoader.item as PlayHome).full_height : 0,
                                                               homeLoader.item ? (homeLoader.item as PlayHome).fixed_height : 0,
                                                               MainWindow.grid_art_choice, window.height)

            TopBar {
                id: topBar
                objectName: "topBar"
                layer.enabled: window.still_parts_kept
                Layout.fillWidth: true
                Layout.minimumHeight: implicitHeight
                Layout.maximumHeight: implicitHeight
                onGrid_focus_requested: gameGrid.take_focus()
            }
            // In a low window the hero and the home cards give way so that a row of tiles still fits.
            Loader {
                objectName: "PlayHeroInfo"
                Layout.fillWidth: true
                Layout.minimumHeight: bodyColumn.bands.hero_height
                Layout.maximumHeight: bodyColumn.bands.hero_height
                visible: active && bodyColumn.bands.hero_height > 0
                active: MainWindow.play_mode
                sourceComponent: Component { PlayHeroInfo {} }
            }
            Loader {
                id: homeLoader
                objectName: "PlayHome"
                Layout.fillWidth: true
                Layout.minimumHeight: implicitHeight
                Layout.maximumHeight: implicitHeight
                visible: active
                active: MainWindow.play_mode && MainWindow.home_rows_visible
                sourceComponent: Component { PlayHome { card_scale: bodyColumn.bands.home_scale } } // qmllint disable unqualified
            }

            // The filter list, the grid area and the editor side by side; the grid area takes the width
            // the other two leave. Placed by their widths rather than by a row layout, which kept a
            // width of the list from before a resize.
            Item {
                id: bodyRow
                objectName: "bodyRow"
                Layout.fillWidth: true
                Layout.fillHeight: true

                Item {
                    id: filterListSwitch
                    objectName: "filterListSwitch"
                    layer.enabled: window.still_parts_kept
                    width: MainWindow.play_mode ? 0 : mainView.filter_list_width
                    height: bodyRow.height
                    visible: !MainWindow.play_mode

                    Loader {
                        objectName: "LibraryFilterList"
                        anchors.fill: parent
                        active: !MainWindow.play_mode
                        sourceComponent: Component { LibraryFilterList {} }
                    }
                }
                Item {
                    id: gridArea
                    objectName: "gridArea"
                    x: filterListSwitch.width
                    width: bodyRow.width - filterListSwitch.width - editorSwitch.width
                    height: bodyRow.height
                    // The table's header scrolls sideways under this edge; Play mode's focused tile
                    // reaches past it.
                    clip: !MainWindow.play_mode

                    // Manage mode: the table header fills the 30 px above the grid and moves sideways
                    // with the table.
                    Loader {
                        objectName: "GameTableHeader"
                        layer.enabled: window.still_parts_kept
                        x: -gameGrid.list.contentX
                        width: gridArea.width
                        height: 30
                        active: !MainWindow.play_mode
                        sourceComponent: Component { GameTableHeader {} }
                    }
                    GameGrid {
                        id: gameGrid
                        objectName: "gameGrid"
                        anchors.fill: parent
                        anchors.topMargin: MainWindow.play_mode ? 0 : 30
                        art_style: MainWindow.grid_art_choice
                        show_captions: MainWindow.show_tile_captions
                        tile_width: MainWindow.grid_tile_width
                        column_widths: MainWindow.grid_column_widths
                        cover_height: MainWindow.grid_tile_height
                        cover_fit: MainWindow.cover_fit_on
                        // No tile shows as selected while a Play home card has the focus.
                        selected_index: MainWindow.home_row_focus < 0 ? MainWindow.details_game_index : -1
                        selected_offset: MainWindow.grid_first_visible_index
                        tile_spacing: MainWindow.grid_tile_gap
                        row_height: MainWindow.grid_row_height
                        rows: MainWindow.grid_model
                        // Nothing is drawn between the window's own colour and the grid.
                        backdrop: window.color
                        side_padding: MainWindow.grid_margin
                        accessible_label: MainWindow.grid_accessible_label
                        table_mode: !MainWindow.play_mode
                        item_count: MainWindow.view_game_count
                        onContext_requested: (index) => MainWindow.open_game_menu(index)
                        onItem_clicked: (index) => MainWindow.grid_item_clicked(index)
                    }
                    Loader { objectName: "LibraryEmptyNotice"; anchors.fill: parent; active: MainWindow.empty_title !== ""; sourceComponent: Component { LibraryEmptyNotice {} } }
                }
                // In Play mode the editor is hidden and 0 wide; its fields keep their values.
                Item {
                    id: editorSwitch
                    objectName: "editorSwitch"
                    x: bodyRow.width - editorSwitch.width
                    width: MainWindow.play_mode ? 0 : mainView.editor_width
                    height: bodyRow.height

                    DetailsEditor {
                        id: detailsEditor
                        objectName: "detailsEditor"
                        layer.enabled: window.still_parts_kept
                        width: MainWindow.play_mode ? 0 : mainView.editor_width
                        height: parent.height
                        visible: !MainWindow.play_mode
                        has_game: MainWindow.editor_has_game
                        heading: MainWindow.editor_game_title
                        status_text: MainWindow.editor_status
                        onBack_to_table: gameGrid.take_focus()
                        onDetails_and_play: MainWindow.open_selected_details()
                        onRevert: MainWindow.revert_details()
                        onSave: MainWindow.save_details()
                    }
                }
            }

            Loader { objectName: "ButtonHintBar"; Layout.fillWidth: true; Layout.minimumHeight: 48; Layout.maximumHeight: 48; visible: active; active: MainWindow.play_mode; sourceComponent: Component { ButtonHintBar {} } }
            Loader { objectName: "ManageFooterBar"; Layout.fillWidth: true; Layout.minimumHeight: 26; Layout.maximumHeight: 26; visible: active; active: !MainWindow.play_mode; sourceComponent: Component { ManageFooterBar {} } }
        }

        OverlayFrame {
            id: detailsOverlay
            objectName: "detailsOverlay"
            open: MainWindow.details_open
            label: MainWindow.details_title
            description: MainWindow.details_accessible_description
            DetailsScreen { id: detailsScreen }
        }

        // Shown at once, without a fade, while the settings are open.
        SettingsDialog {
            id: settingsDialog
            objectName: "settingsDialog"
            visible: MainWindow.settings_open
            enabled: MainWindow.settings_open
            unit: MainWindow.play_mode ? 20 : 15
            window_width: mainView.width
            window_height: mainView.height
            edge_inset: MainWindow.play_mode ? Math.max(MainWindow.body_inset_x, MainWindow.body_inset_y) : 28
        }

        OverlayFrame {
            id: keyboardOverlay
            objectName: "keyboardOverlay"
            open: MainWindow.keyboard_open
            label: "On-screen keyboard"
            description: MainWindow.keyboard_accessible_description
            KeyboardPanel {}
        }
        OverlayFrame {
            id: screenshotOverlay
            objectName: "screenshotOverlay"
            open: MainWindow.screenshot_viewer_open
            label: "Screenshots"
            description: MainWindow.screenshot_caption
            ScreenshotViewer {}
        }
        OverlayFrame {
            id: aboutOverlay
            objectName: "aboutOverlay"
            open: MainWindow.panel_open
            label: "About Velto"
            description: ""
            AboutPanel {}
        }
        OverlayFrame {
            id: menuOverlay
            objectName: "menuOverlay"
            open: MainWindow.menu_open
            label: MainWindow.menu_title
            description: MainWindow.menu_accessible_description
            MenuOverlay {}
        }
        OverlayFrame {
            id: coverPickerOverlay
            objectName: "coverPickerOverlay"
            open: MainWindow.cover_picker_open
            label: "Change cover"
            description: MainWindow.cover_picker_accessible_description
            CoverPicker {}
        }
        OverlayFrame {
            id: foundOverlay
            objectName: "foundOverlay"
            open: MainWindow.found_programs_open
            label: "Games found"
            description: MainWindow.found_accessible_description
            FoundProgramsChecklist {}
        }

        Loader { objectName: "LaunchOverlay"; anchors.fill: parent; active: MainWindow.launch_overlay_on; sourceComponent: Component { LaunchOverlay {} } }
        Loader { objectName: "ScreensaverOverlay"; anchors.fill: parent; active: MainWindow.screensaver_on; sourceComponent: Component { ScreensaverOverlay {} } }
        Loader { objectName: "StatusMessageBanner"; active: MainWindow.status_message !== ""; sourceComponent: Component { StatusMessageBanner {} } }
    }
}
