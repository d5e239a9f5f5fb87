// The main window: the window element, the main view inlined into it, and the place of every screen
// that the window creates and drops as its properties change. Later siblings are drawn above earlier
// ones; pointer input meets them in the reverse order.
import QtQuick
import QtQuick.Controls
import Velto

ApplicationWindow {
    id: window

    objectName: "mainWindow"
    title: "Velto"
    color: "#0f1117"
    font.pixelSize: 14
    width: 1280
    height: 720
    minimumWidth: 640
    minimumHeight: 420
    visible: false

    Item {
        id: mainView
        objectName: "mainView"
        anchors.fill: parent
        Accessible.role: Accessible.Grouping
        Accessible.name: "Velto"

        Item { objectName: "emptyElement" }

        Loader { objectName: "PlayBackdropArt"; anchors.fill: parent; active: MainWindow.play_mode && MainWindow.has_backdrop && !MainWindow.trailer_playing; sourceComponent: Component { PlayBackdropArt {} } }
        Loader { objectName: "PlayTrailerFrame"; anchors.fill: parent; active: MainWindow.play_mode && MainWindow.trailer_playing; sourceComponent: Component { PlayTrailerFrame {} } }
        Loader { objectName: "PlayBackdropScrim"; anchors.fill: parent; active: MainWindow.play_mode; sourceComponent: Component { PlayBackdropScrim {} } }

        Item {
            id: mainContent
            objectName: "mainContent"
            anchors.fill: parent

            Row {
                id: topBar
                objectName: "topBar"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 8
                height: 40
                spacing: 8

                Text {
                    objectName: "titleText"
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Velto"
                    color: "#f3f4f7"
                    font.pixelSize: 20
                    font.weight: Font.Bold
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Loader { objectName: "PlayPlatformChooser"; active: MainWindow.play_mode; sourceComponent: Component { PlayPlatformChooser {} } }
                TextField {
                    id: searchField
                    objectName: "searchField"
                    width: 240
                    placeholderText: "Search"
                    text: MainWindow.search_field_text
                    onTextEdited: {
                        MainWindow.search_field_text = searchField.text
                        MainWindow.search_edited(searchField.text)
                    }
                }
                Loader { objectName: "PlayClock"; active: MainWindow.play_mode && MainWindow.clock_text !== ""; sourceComponent: Component { PlayClock {} } }
                WindowButton { objectName: "listTitleButton"; text: MainWindow.list_title; onActivated: MainWindow.command(WindowCommand.Filter) }
                WindowButton { objectName: "sortButton"; text: MainWindow.sort_label; onActivated: MainWindow.command(WindowCommand.Context) }
                WindowButton { objectName: "randomButton"; text: "Surprise me"; onActivated: MainWindow.command(WindowCommand.Random) }
                WindowButton { objectName: "hubButton"; text: "Menu"; onActivated: MainWindow.command(WindowCommand.Hub) }
                WindowButton { objectName: "modeButton"; text: MainWindow.play_mode ? "Manage" : "Play"; onActivated: MainWindow.command(WindowCommand.Menu) }
                WindowButton { objectName: "settingsButton"; text: "Settings"; onActivated: MainWindow.command(WindowCommand.Settings) }
                WindowButton { objectName: "aboutButton"; text: "About"; onActivated: MainWindow.command(WindowCommand.About) }
            }

            Loader { id: heroInfo; objectName: "PlayHeroInfo"; anchors.top: topBar.bottom; active: MainWindow.play_mode; sourceComponent: Component { PlayHeroInfo {} } }
            Loader { id: home; objectName: "PlayHome"; anchors.top: heroInfo.bottom; active: MainWindow.play_mode && MainWindow.home_rows_visible; sourceComponent: Component { PlayHome {} } }

            Item {
                id: contentArea
                objectName: "contentArea"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: home.bottom
                anchors.bottom: bottomBars.top
                anchors.topMargin: 8

                Loader {
                    id: filterList
                    objectName: "LibraryFilterList"
                    anchors.left: parent.left
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    width: active ? 220 : 0
                    active: !MainWindow.play_mode
                    sourceComponent: Component { LibraryFilterList {} }
                }
                Item {
                    id: gridArea
                    objectName: "gridArea"
                    anchors.left: filterList.right
                    anchors.right: editorClip.left
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom

                    Loader {
                        id: tableHeader
                        objectName: "GameTableHeader"
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.top: parent.top
                        height: active ? 32 : 0
                        active: !MainWindow.play_mode
                        sourceComponent: Component { GameTableHeader {} }
                    }
                    GameGrid {
                        id: gameGrid
                        objectName: "gameGrid"
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.top: tableHeader.bottom
                        anchors.bottom: parent.bottom
                        focus: true
                    }
                    Loader { objectName: "LibraryEmptyNotice"; anchors.centerIn: parent; active: MainWindow.empty_title !== ""; sourceComponent: Component { LibraryEmptyNotice {} } }
                }
                Item {
                    id: editorClip
                    objectName: "editorClip"
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    width: MainWindow.play_mode ? 0 : 360
                    clip: true

                    DetailsEditor {
                        objectName: "detailsEditor"
                        anchors.fill: parent
                        anchors.margins: 8
                    }
                }
            }

            Item {
                id: bottomBars
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: MainWindow.play_mode ? 56 : 28

                Loader { objectName: "ButtonHintBar"; anchors.fill: parent; active: MainWindow.play_mode; sourceComponent: Component { ButtonHintBar {} } }
                Loader { objectName: "ManageFooterBar"; anchors.fill: parent; active: !MainWindow.play_mode; sourceComponent: Component { ManageFooterBar {} } }
            }
        }

        FadingLayer {
            id: detailsLayer
            objectName: "detailsLayer"
            open: MainWindow.details_open
            Accessible.name: MainWindow.details_title

            Item {
                anchors.fill: parent
                clip: true

                Loader { objectName: "DetailsBackdropArt"; anchors.fill: parent; active: MainWindow.details_has_backdrop; sourceComponent: Component { DetailsBackdropArt {} } }
                ImageView {
                    id: detailsCover
                    objectName: "detailsCover"
                    width: 240
                    height: 360
                    image: MainWindow.details_cover_image
                    fill_mode: ImageView.Fit
                    Accessible.role: Accessible.Graphic
                }
                Column {
                    objectName: "detailsTextColumn"
                    anchors.left: detailsCover.right
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    anchors.leftMargin: 24
                    spacing: 8

                    Loader { objectName: "DetailsLogo"; active: MainWindow.details_has_logo; sourceComponent: Component { DetailsLogo {} } }
                    Text { objectName: "detailsTitle"; width: parent.width; wrapMode: Text.Wrap; text: MainWindow.details_title; color: "#f3f4f7"; font.pixelSize: MainWindow.details_has_logo ? 18 : 28; Accessible.role: Accessible.StaticText; Accessible.name: text }
                    Text { objectName: "detailsSubtitle"; width: parent.width; text: MainWindow.details_subtitle; color: "#a8aebd"; Accessible.role: Accessible.StaticText; Accessible.name: text }
                    Loader { objectName: "DetailsPlatformRow"; active: MainWindow.details_platforms.count > 0; sourceComponent: Component { DetailsPlatformRow {} } }
                    Loader { objectName: "DetailsFactsText"; active: MainWindow.details_facts !== ""; sourceComponent: Component { DetailsFactsText {} } }
                    Loader { objectName: "DetailsNewsLine"; active: MainWindow.details_news !== ""; sourceComponent: Component { DetailsNewsLine {} } }
                    Text { objectName: "detailsInstallLines"; width: parent.width; wrapMode: Text.Wrap; text: MainWindow.details_install_lines; color: "#a8aebd"; Accessible.role: Accessible.StaticText; Accessible.name: text }
                    Flickable {
                        width: parent.width
                        height: 160
                        clip: true
                        contentHeight: detailsDescription.implicitHeight
                        Text { id: detailsDescription; objectName: "detailsDescription"; width: parent.width; wrapMode: Text.Wrap; text: MainWindow.details_description; color: "#f3f4f7"; Accessible.role: Accessible.StaticText; Accessible.name: text }
                    }
                    Row {
                        spacing: 8
                        Repeater { objectName: "DetailsActionButton"; model: MainWindow.details_actions; delegate: DetailsActionButton {} }
                    }
                    Loader { objectName: "DetailsStatusLine"; active: MainWindow.details_status !== ""; sourceComponent: Component { DetailsStatusLine {} } }
                }
            }
        }

        SettingsDialog {
            objectName: "settingsDialog"
            anchors.fill: parent
        }

        FadingLayer {
            objectName: "keyboardLayer"
            open: MainWindow.keyboard_open
            Accessible.name: "On-screen keyboard"

            Column {
                anchors.centerIn: parent
                width: 640
                spacing: 12

                Loader { objectName: "SearchQueryText"; active: MainWindow.keyboard_title !== ""; sourceComponent: Component { SearchQueryText {} } }
                Rectangle {
                    width: parent.width
                    height: 48
                    color: "transparent"
                    border.color: "#a8aebd"
                    Text { objectName: "keyboardTypedText"; anchors.fill: parent; anchors.margins: 8; verticalAlignment: Text.AlignVCenter; text: MainWindow.search_text; color: "#f3f4f7"; Accessible.role: Accessible.StaticText; Accessible.name: text }
                }
                Item {
                    width: parent.width
                    height: 5 * 56
                    Repeater { objectName: "OnScreenKeyboardKey"; model: MainWindow.keyboard_keys; delegate: OnScreenKeyboardKey {} }
                }
                Text { objectName: "keyboardHint"; text: "A: type · B: delete · X: space · Y or Menu: done"; color: "#a8aebd"; Accessible.role: Accessible.StaticText; Accessible.name: text }
            }
        }

        FadingLayer {
            objectName: "screenshotLayer"
            open: MainWindow.screenshot_viewer_open
            Accessible.name: "Screenshots"
            Accessible.description: MainWindow.screenshot_caption

            ImageView {
                anchors.fill: parent
                anchors.bottomMargin: 56
                image: MainWindow.screenshot_image
                fill_mode: ImageView.Fit
            }
            Row {
                anchors.bottom: parent.bottom
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 16
                WindowButton { objectName: "screenshotPreviousButton"; text: "‹"; onActivated: MainWindow.screenshot_step(-1) }
                Text { anchors.verticalCenter: parent.verticalCenter; text: MainWindow.screenshot_caption; color: "#f3f4f7"; Accessible.ignored: true }
                WindowButton { objectName: "screenshotNextButton"; text: "›"; onActivated: MainWindow.screenshot_step(1) }
            }
        }

        FadingLayer {
            objectName: "aboutLayer"
            open: MainWindow.panel_open
            Accessible.name: "About Velto"
            Accessible.description: ""

            Column {
                anchors.centerIn: parent
                spacing: 12
                scale: MainWindow.panel_open ? 1.0 : 0.97

                Behavior on scale {
                    enabled: AppGlobals.glide_duration > 0
                    NumberAnimation { duration: AppGlobals.glide_duration; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] }
                }

                Text { objectName: "aboutName"; text: "Velto"; color: "#f3f4f7"; font.pixelSize: 28; Accessible.role: Accessible.StaticText; Accessible.name: text }
                Text { objectName: "aboutPhase"; text: "Phase 0 prototype"; color: "#a8aebd"; Accessible.role: Accessible.StaticText; Accessible.name: text }
                Row {
                    spacing: 6
                    Rectangle { objectName: "aboutBadgeImage"; width: 16; height: 16; radius: 3; color: "#41cd52"; Accessible.role: Accessible.Graphic; Accessible.name: "Qt" }
                    Text { objectName: "aboutBadgeText"; text: "Made with Qt"; color: "#a8aebd"; Accessible.role: Accessible.StaticText; Accessible.name: text }
                }
                WindowButton { objectName: "aboutCloseButton"; text: "Close"; onActivated: MainWindow.command(WindowCommand.Close) }
            }
        }

        FadingLayer {
            objectName: "menuLayer"
            open: MainWindow.menu_open
            Accessible.name: MainWindow.menu_title

            Column {
                anchors.centerIn: parent
                width: 520
                spacing: 8

                Text { objectName: "menuHeading"; text: MainWindow.menu_title; color: "#f3f4f7"; font.pixelSize: 22; Accessible.role: Accessible.StaticText; Accessible.name: text }
                Column {
                    width: parent.width
                    Repeater { objectName: "MenuOverlayRow"; model: MainWindow.menu_items; delegate: MenuOverlayRow {} }
                }
                Item { width: 1; height: 8 }
                Text { objectName: "menuHint"; text: MainWindow.menu_hint; color: "#a8aebd"; Accessible.role: Accessible.StaticText; Accessible.name: text }
            }
        }

        FadingLayer {
            objectName: "coverPickerLayer"
            open: MainWindow.cover_picker_open
            Accessible.name: "Change cover"

            Column {
                anchors.fill: parent
                spacing: 12

                Text { objectName: "coverPickerHeading"; text: "Change cover"; color: "#f3f4f7"; font.pixelSize: 22; Accessible.role: Accessible.StaticText; Accessible.name: text }
                Flickable {
                    width: parent.width
                    height: 400
                    clip: true
                    contentWidth: coverTiles.implicitWidth
                    Row {
                        id: coverTiles
                        spacing: 12
                        Repeater { objectName: "CoverPickerTile"; model: MainWindow.cover_choices; delegate: CoverPickerTile {} }
                    }
                }
                Text { objectName: "coverPickerStatus"; text: MainWindow.cover_picker_status; color: "#a8aebd"; Accessible.role: Accessible.StaticText; Accessible.name: text }
            }
        }

        FadingLayer {
            objectName: "foundProgramsLayer"
            open: MainWindow.found_programs_open
            Accessible.name: "Games found"

            Column {
                anchors.centerIn: parent
                width: 640
                spacing: 8

                Text { objectName: "foundHeading"; text: "Found " + MainWindow.found_count + " programs. Untick anything that isn't a game."; color: "#f3f4f7"; Accessible.role: Accessible.StaticText; Accessible.name: text }
                Column {
                    width: parent.width
                    Repeater { objectName: "FoundProgramRow"; model: MainWindow.found_programs; delegate: FoundProgramRow {} }
                }
                Item { width: 1; height: 8 }
                Row {
                    spacing: 12
                    WindowButton { objectName: "foundAddButton"; text: MainWindow.found_add_label; onActivated: MainWindow.found_program_toggled(MainWindow.found_count) }
                    Text { objectName: "foundHint"; anchors.verticalCenter: parent.verticalCenter; text: "A: tick or untick · B: back without adding"; color: "#a8aebd"; Accessible.role: Accessible.StaticText; Accessible.name: text }
                }
            }
        }

        Loader { objectName: "LaunchOverlay"; anchors.fill: parent; active: MainWindow.launch_overlay_on; sourceComponent: Component { LaunchOverlay {} } }
        Loader { objectName: "ScreensaverOverlay"; anchors.fill: parent; active: MainWindow.screensaver_on; sourceComponent: Component { ScreensaverOverlay {} } }
        Loader { objectName: "StatusMessageBanner"; anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom; active: MainWindow.status_message !== ""; sourceComponent: Component { StatusMessageBanner {} } }
    }
}
