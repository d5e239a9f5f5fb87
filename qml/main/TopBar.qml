// TopBar: the main view's title bar in both modes: the product's name, the Play platform chooser, the
// search field (Manage mode; in Play mode its place stays empty), the Play clock and the seven toolbar
// buttons, each of which sends one command to the program. One row with 10 px around and between
// its cells; only the search field's cell grows.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velto

Item {
    id: bar

    readonly property bool play: MainWindow.play_mode
    // The height of the row's own elements: the title, the search area and the shortest button.
    readonly property real row_height: bar.play ? 52 : 36
    readonly property real button_font_size: bar.play ? 18 : 13

    // Escape, Return or Down in the search field: the keyboard focus goes back to the game grid.
    signal grid_focus_requested()

    implicitHeight: bar.play ? 72 : 56

    // Manage mode's row is short of room when the title, a search field of 160 and the buttons at
    // their captions' widths do not fit: only then do the buttons give way.
    readonly property bool short_of_room: !bar.play && title.implicitWidth + 160 + buttons_width + 8 * 10 + 20 > bar.width
    readonly property real buttons_width: {
        let sum = 0
        for (const button of [listTitleButton, sortButton, randomButton, hubButton, modeButton, settingsButton, aboutButton])
            sum += button.implicitWidth
        return sum
    }

    RowLayout {
        id: row
        objectName: "topBarRow"
        x: 10
        y: 10
        width: bar.width - 20
        height: bar.row_height
        spacing: 10

        Text {
            id: title
            objectName: "titleText"
            Layout.alignment: Qt.AlignTop
            Layout.minimumWidth: implicitWidth
            Layout.preferredHeight: bar.row_height
            text: "Velto"
            color: ViewPalette.accent
            font.pixelSize: bar.play ? 34 : 24
            font.weight: 800
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Loader {
            objectName: "PlayPlatformChooser"
            Layout.alignment: Qt.AlignTop
            Layout.fillWidth: true
            Layout.minimumWidth: implicitWidth
            visible: active
            active: MainWindow.play_mode
            sourceComponent: Component { PlayPlatformChooser {} }
        }
        // The search area keeps its cell in Play mode; only its contents are hidden there.
        Item {
            id: searchArea
            objectName: "searchArea"
            Layout.alignment: Qt.AlignTop
            Layout.fillWidth: true
            // A narrow window narrows the search field before the buttons.
            Layout.minimumWidth: Math.min(160, Math.max(100, bar.width - 560))
            Layout.preferredWidth: field.implicitWidth
            Layout.minimumHeight: Math.max(32, field.implicitHeight)
            Layout.preferredHeight: bar.row_height

            FocusScope {
                id: searchScope
                objectName: "searchScope"
                anchors.fill: parent
                visible: !bar.play
                enabled: !bar.play
                activeFocusOnTab: false

                // Keys that the field leaves reach the scope; these three hand the focus to the grid.
                Keys.onEscapePressed: bar.grid_focus_requested()
                Keys.onReturnPressed: bar.grid_focus_requested()
                Keys.onEnterPressed: bar.grid_focus_requested()
                Keys.onDownPressed: bar.grid_focus_requested()

                TextField {
                    id: field
                    objectName: "searchField"
                    y: bar.play ? 9 : 1
                    width: searchArea.width
                    height: 34
                    focus: true
                    placeholderText: "Search games"
                    text: MainWindow.search_field_text
                    Accessible.role: Accessible.EditableText
                    Accessible.name: ""
                    Accessible.description: ""
                    onTextEdited: {
                        MainWindow.search_field_text = field.text
                        MainWindow.search_edited(field.text)
                    }
                }
            }
        }
        Loader {
            objectName: "PlayClock"
            Layout.alignment: Qt.AlignTop
            visible: active
            active: MainWindow.play_mode && MainWindow.clock_text !== ""
            sourceComponent: Component { PlayClock {} }
        }
        // The toolbar. The mode switch names the other mode and sends Menu in both modes. Each button
        // keeps its caption's width while the row has room and gives way down to a cut caption when not.
        ToolbarButton {
            id: listTitleButton
            objectName: "listTitleButton"
            Layout.alignment: Qt.AlignTop
            Layout.preferredHeight: Math.max(bar.row_height, caption_height + 10)
            Layout.fillWidth: bar.short_of_room
            Layout.maximumWidth: bar.short_of_room ? implicitWidth : 1e9
            label: MainWindow.list_title
            font_size: bar.button_font_size
            onActivated: MainWindow.command(WindowCommand.Filter)
        }
        ToolbarButton {
            id: sortButton
            objectName: "sortButton"
            Layout.alignment: Qt.AlignTop
            Layout.preferredHeight: Math.max(bar.row_height, caption_height + 10)
            Layout.fillWidth: bar.short_of_room
            Layout.maximumWidth: bar.short_of_room ? implicitWidth : 1e9
            label: MainWindow.sort_label
            font_size: bar.button_font_size
            onActivated: MainWindow.command(WindowCommand.Context)
        }
        ToolbarButton {
            id: randomButton
            objectName: "randomButton"
            Layout.alignment: Qt.AlignTop
            Layout.preferredHeight: Math.max(bar.row_height, caption_height + 10)
            Layout.fillWidth: bar.short_of_room
            Layout.maximumWidth: bar.short_of_room ? implicitWidth : 1e9
            label: "Surprise me"
            font_size: bar.button_font_size
            onActivated: MainWindow.command(WindowCommand.Random)
        }
        ToolbarButton {
            id: hubButton
            objectName: "hubButton"
            Layout.alignment: Qt.AlignTop
            Layout.preferredHeight: Math.max(bar.row_height, caption_height + 10)
            Layout.fillWidth: bar.short_of_room
            Layout.maximumWidth: bar.short_of_room ? implicitWidth : 1e9
            label: "Menu"
            font_size: bar.button_font_size
            onActivated: MainWindow.command(WindowCommand.Hub)
        }
        ToolbarButton {
            id: modeButton
            objectName: "modeButton"
            Layout.alignment: Qt.AlignTop
            Layout.preferredHeight: Math.max(bar.row_height, caption_height + 10)
            Layout.fillWidth: bar.short_of_room
            Layout.maximumWidth: bar.short_of_room ? implicitWidth : 1e9
            label: bar.play ? "Manage" : "Play"
            font_size: bar.button_font_size
            onActivated: MainWindow.command(WindowCommand.Menu)
        }
        ToolbarButton {
            id: settingsButton
            objectName: "settingsButton"
            Layout.alignment: Qt.AlignTop
            Layout.preferredHeight: Math.max(bar.row_height, caption_height + 10)
            Layout.fillWidth: bar.short_of_room
            Layout.maximumWidth: bar.short_of_room ? implicitWidth : 1e9
            label: "Settings"
            font_size: bar.button_font_size
            onActivated: MainWindow.command(WindowCommand.Settings)
        }
        ToolbarButton {
            id: aboutButton
            objectName: "aboutButton"
            Layout.alignment: Qt.AlignTop
            Layout.preferredHeight: Math.max(bar.row_height, caption_height + 10)
            Layout.fillWidth: bar.short_of_room
            Layout.maximumWidth: bar.short_of_room ? implicitWidth : 1e9
            label: "About"
            font_size: bar.button_font_size
            onActivated: MainWindow.command(WindowCommand.About)
        }
    }
}
