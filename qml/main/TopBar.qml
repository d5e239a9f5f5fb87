// TopBar: the main view's title bar in both modes: the product's name, the Play platform chooser, the
// search field (Manage mode; in Play mode its place stays empty), the Play clock and the seven toolbar
// buttons, each of which sends one command to the program. One row with 10 px around and between
// its cells; only the search field's cell grows. In a window too narrow for the row its cells give way
// in the order that `MainWindow.fit_top_bar` decides: the empty search place of Play mode, the clock,
// the buttons' padding, Play mode's text sizes and its product name, Manage mode's search field, and
// then the captions, which end in an ellipsis; a caption that reads "Name: value" shows its value then.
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

    readonly property real title_font_size: bar.play ? 34 : 24

    // How the cells fit the bar's width, from their texts' widths at their own sizes: the fit may draw
    // them smaller, so the drawn texts cannot tell.
    // The row's layout gives each cell whole pixels, rounding its width up: the fit counts them so.
    readonly property var fit: MainWindow.fit_top_bar(bar.width - 20, bar.play, bar.natural_width(titleMetrics, title.text),
        chooser.active ? bar.chooser_width(chooser.item) : 0, clock.active ? Math.ceil(clock.implicitWidth) : 0,
        [bar.natural_width(captionMetrics, listButton.label), bar.natural_width(captionMetrics, sortButton.label),
         bar.natural_width(captionMetrics, randomButton.label), bar.natural_width(captionMetrics, hubButton.label),
         bar.natural_width(captionMetrics, modeButton.label), bar.natural_width(captionMetrics, settingsButton.label),
         bar.natural_width(captionMetrics, aboutButton.label)])
    // The captions' size as drawn: whole pixels, never above the fit's share of their own size.
    readonly property real caption_font_size: Math.floor(bar.button_font_size * bar.fit.text_scale)
    readonly property real label_cap: bar.fit.label_cap > 0 ? bar.fit.label_cap : Number.POSITIVE_INFINITY

    // Escape, Return or Down in the search field: the keyboard focus goes back to the game grid.
    signal grid_focus_requested()

    // The loaded chooser's text width at its own size; the Loader knows it only as an object.
    function chooser_width(item) { return item ? item.natural_width : 0 }
    // The value of a caption that reads "Name: value", which is what a cut button shows of it.
    function value_of(caption: string): string {
        const colon = caption.indexOf(": ")
        return colon < 0 ? caption : caption.slice(colon + 2)
    }
    // A text's width at its own size, as the row's layout counts it.
    function natural_width(metrics: FontMetrics, text: string): real { return text === "" ? 0 : Math.ceil(metrics.advanceWidth(text)) }

    // A toolbar button's width once the row no longer fits: its caption, cut to the shared cap, and
    // the padding left.
    function fitted_width(natural: real): real { return Math.floor(Math.min(Math.ceil(natural) - 20, bar.label_cap) + bar.fit.padding) }

    implicitHeight: bar.play ? 72 : 56

    FontMetrics {
        id: titleMetrics
        font.pixelSize: bar.title_font_size
        font.weight: 800
    }
    FontMetrics {
        id: captionMetrics
        font.pixelSize: bar.button_font_size
    }

    // The search field takes the keyboard focus with its text selected, so typing replaces it.
    function focus_search() {
        field.forceActiveFocus()
        field.selectAll()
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
            visible: bar.fit.show_title
            text: "Velto"
            color: ViewPalette.accent
            font.pixelSize: Math.floor(bar.title_font_size * bar.fit.text_scale)
            font.weight: 800
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Loader {
            id: chooser
            objectName: "PlayPlatformChooser"
            Layout.alignment: Qt.AlignTop
            Layout.fillWidth: true
            Layout.minimumWidth: bar.fit.fits ? implicitWidth : Math.floor(bar.fit.chooser)
            Layout.maximumWidth: bar.fit.fits ? Number.POSITIVE_INFINITY : Math.floor(bar.fit.chooser)
            visible: active
            active: MainWindow.play_mode
            sourceComponent: Component { PlayPlatformChooser { text_scale: bar.fit.text_scale } } // qmllint disable unqualified
        }
        // The search area keeps its cell in Play mode; only its contents are hidden there.
        Item {
            id: searchArea
            objectName: "searchArea"
            Layout.alignment: Qt.AlignTop
            Layout.fillWidth: true
            Layout.minimumWidth: bar.fit.search
            Layout.maximumWidth: bar.fit.fits || !bar.play ? Number.POSITIVE_INFINITY : bar.fit.search
            Layout.preferredWidth: field.implicitWidth
            visible: bar.fit.show_search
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
                    Accessible.name: placeholderText
                    Accessible.description: ""
                    // A text that assistive technology sets searches as typing it does.
                    property bool velto_edit_field: true
                    onTextEdited: {
                        MainWindow.search_field_text = field.text
                        MainWindow.search_edited(field.text)
                    }
                }
            }
        }
        Loader {
            id: clock
            objectName: "PlayClock"
            Layout.alignment: Qt.AlignTop
            visible: active && bar.fit.show_clock
            active: MainWindow.play_mode && MainWindow.clock_text !== ""
            sourceComponent: Component { PlayClock {} }
        }
        // The toolbar. The mode switch names the other mode and goes to it.
        ToolbarButton {
            id: listButton
            objectName: "listTitleButton"
            Layout.alignment: Qt.AlignTop
            Layout.minimumWidth: bar.fit.fits ? implicitWidth : bar.fitted_width(implicitWidth)
            Layout.maximumWidth: bar.fit.fits ? Number.POSITIVE_INFINITY : bar.fitted_width(implicitWidth)
            fit_caption: !bar.fit.fits
            Layout.preferredHeight: Math.max(bar.row_height, caption_height + 10)
            label: MainWindow.list_title
            short_label: bar.value_of(MainWindow.list_title)
            font_size: bar.caption_font_size
            onActivated: MainWindow.command(WindowCommand.Filter)
        }
        ToolbarButton {
            id: sortButton
            objectName: "sortButton"
            Layout.alignment: Qt.AlignTop
            Layout.minimumWidth: bar.fit.fits ? implicitWidth : bar.fitted_width(implicitWidth)
            Layout.maximumWidth: bar.fit.fits ? Number.POSITIVE_INFINITY : bar.fitted_width(implicitWidth)
            fit_caption: !bar.fit.fits
            Layout.preferredHeight: Math.max(bar.row_height, caption_height + 10)
            label: MainWindow.sort_label
            short_label: bar.value_of(MainWindow.sort_label)
            font_size: bar.caption_font_size
            onActivated: MainWindow.command(WindowCommand.Context)
        }
        ToolbarButton {
            id: randomButton
            objectName: "randomButton"
            Layout.alignment: Qt.AlignTop
            Layout.minimumWidth: bar.fit.fits ? implicitWidth : bar.fitted_width(implicitWidth)
            Layout.maximumWidth: bar.fit.fits ? Number.POSITIVE_INFINITY : bar.fitted_width(implicitWidth)
            fit_caption: !bar.fit.fits
            Layout.preferredHeight: Math.max(bar.row_height, caption_height + 10)
            label: "Surprise me"
            font_size: bar.caption_font_size
            onActivated: MainWindow.command(WindowCommand.Random)
        }
        ToolbarButton {
            id: hubButton
            objectName: "hubButton"
            Layout.alignment: Qt.AlignTop
            Layout.minimumWidth: bar.fit.fits ? implicitWidth : bar.fitted_width(implicitWidth)
            Layout.maximumWidth: bar.fit.fits ? Number.POSITIVE_INFINITY : bar.fitted_width(implicitWidth)
            fit_caption: !bar.fit.fits
            Layout.preferredHeight: Math.max(bar.row_height, caption_height + 10)
            label: "Menu"
            font_size: bar.caption_font_size
            onActivated: MainWindow.command(WindowCommand.Hub)
        }
        ToolbarButton {
            id: modeButton
            objectName: "modeButton"
            Layout.alignment: Qt.AlignTop
            Layout.minimumWidth: bar.fit.fits ? implicitWidth : bar.fitted_width(implicitWidth)
            Layout.maximumWidth: bar.fit.fits ? Number.POSITIVE_INFINITY : bar.fitted_width(implicitWidth)
            fit_caption: !bar.fit.fits
            Layout.preferredHeight: Math.max(bar.row_height, caption_height + 10)
            label: bar.play ? "Manage" : "Play"
            font_size: bar.caption_font_size
            onActivated: MainWindow.command(WindowCommand.Mode)
        }
        ToolbarButton {
            id: settingsButton
            objectName: "settingsButton"
            Layout.alignment: Qt.AlignTop
            Layout.minimumWidth: bar.fit.fits ? implicitWidth : bar.fitted_width(implicitWidth)
            Layout.maximumWidth: bar.fit.fits ? Number.POSITIVE_INFINITY : bar.fitted_width(implicitWidth)
            fit_caption: !bar.fit.fits
            Layout.preferredHeight: Math.max(bar.row_height, caption_height + 10)
            label: "Settings"
            font_size: bar.caption_font_size
            onActivated: MainWindow.command(WindowCommand.Settings)
        }
        ToolbarButton {
            id: aboutButton
            objectName: "aboutButton"
            Layout.alignment: Qt.AlignTop
            Layout.minimumWidth: bar.fit.fits ? implicitWidth : bar.fitted_width(implicitWidth)
            Layout.maximumWidth: bar.fit.fits ? Number.POSITIVE_INFINITY : bar.fitted_width(implicitWidth)
            fit_caption: !bar.fit.fits
            Layout.preferredHeight: Math.max(bar.row_height, caption_height + 10)
            label: "About"
            font_size: bar.caption_font_size
            onActivated: MainWindow.command(WindowCommand.About)
        }
    }
}
