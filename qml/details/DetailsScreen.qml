// DetailsScreen: the Play details screen's panel: the game's backdrop, its cover beside a column of its
// logo, title, subtitle, platforms, facts, news, install lines, the scrollable description, the action
// buttons and the status line. Parts that have nothing to show take no room. The panel is 80 % of a
// window of at least 1280 × 720 and closer to the edges of a smaller one; a panel too narrow for both
// leaves out the cover, and one too low scrolls its texts above the buttons, which always show and
// wrap onto further rows where one row is too narrow.
import QtQuick
import QtQuick.Layouts
import Velto

Rectangle {
    id: panel

    // The description's scrolling area, which the program scrolls and puts back at its top.
    readonly property alias description_area: descriptionArea
    // The texts above the buttons, which scroll in a panel too low for them.
    readonly property alias text_area: detailsScroll

    // The column's narrowest width beside the cover; a narrower one takes the cover's place as well.
    readonly property real column_min_width: 480
    readonly property real margin_x: Math.min(parent.width * 0.1, Math.max(24, parent.width * 0.1 * (parent.width - 640) / 640))
    readonly property real margin_y: Math.min(parent.height * 0.1, Math.max(24, parent.height * 0.1 * (parent.height - 420) / 300))
    readonly property real cover_width: panel.width - 312 >= panel.column_min_width ? 240 : 0

    objectName: "detailsPanel"
    x: panel.margin_x
    y: panel.margin_y
    width: parent.width - 2 * panel.margin_x
    height: parent.height - 2 * panel.margin_y
    color: ViewPalette.panel
    clip: true

    // The panel is 80 % of the window each way, so the art sized to the panel is 80 % of the window.
    Loader {
        objectName: "DetailsBackdropArt"
        anchors.fill: parent
        active: MainWindow.details_has_backdrop
        sourceComponent: Component { DetailsBackdropArt {} }
    }

    Rectangle {
        id: coverFrame
        objectName: "detailsCoverFrame"
        x: 24
        y: 24
        width: 240
        height: panel.height - 48
        visible: panel.cover_width > 0
        color: ViewPalette.field

        // Always 240 × 360 at the frame's top left, whatever the frame's height; a picture of other
        // proportions covers the box and is cut where it overflows.
        ImageView {
            id: detailsCover
            objectName: "detailsCover"
            x: 0
            y: 0
            width: 240
            height: 360
            image: MainWindow.details_cover_image
            fill_mode: ImageView.Crop
            // The title is told by the title text; the picture has no name of its own.
            Accessible.role: Accessible.Graphic
        }
    }
    ColumnLayout {
        id: detailsColumn
        objectName: "detailsColumn"
        x: panel.cover_width > 0 ? 288 : 24
        y: 24
        width: panel.width - x - 24
        height: panel.height - 48
        spacing: 10

        // Everything above the buttons; it scrolls only when it cannot fit, the description first
        // giving up its height down to a few lines.
        Flickable {
            id: detailsScroll
            objectName: "detailsScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            contentWidth: width
            contentHeight: textColumn.height

            ColumnLayout {
                id: textColumn
                objectName: "detailsTextColumn"
                width: detailsScroll.width
                height: Math.max(detailsScroll.height, implicitHeight + Math.min(description.implicitHeight, 60))
                spacing: 10

                Loader {
                    objectName: "DetailsLogo"
                    Layout.fillWidth: true
                    Layout.minimumHeight: 110
                    Layout.maximumHeight: 110
                    visible: active
                    active: MainWindow.details_has_logo
                    sourceComponent: Component { DetailsLogo {} }
                }
                Text {
                    objectName: "detailsTitle"
                    Layout.fillWidth: true
                    Layout.minimumHeight: implicitHeight
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: MainWindow.details_title
                    color: ViewPalette.text
                    font.pixelSize: MainWindow.details_has_logo ? 18 : 28
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Text {
                    objectName: "detailsSubtitle"
                    Layout.fillWidth: true
                    Layout.minimumHeight: implicitHeight
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: MainWindow.details_subtitle
                    color: ViewPalette.text_muted
                    font.pixelSize: 15
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Loader { objectName: "DetailsPlatformRow"; Layout.fillWidth: true; Layout.minimumHeight: implicitHeight; visible: active; active: MainWindow.details_platforms.count > 0; sourceComponent: Component { DetailsPlatformRow {} } }
                Loader { objectName: "DetailsFactsText"; Layout.fillWidth: true; Layout.minimumHeight: implicitHeight; visible: active; active: MainWindow.details_facts !== ""; sourceComponent: Component { DetailsFactsText {} } }
                Loader { objectName: "DetailsNewsLine"; Layout.fillWidth: true; Layout.minimumHeight: implicitHeight; visible: active; active: MainWindow.details_news !== ""; sourceComponent: Component { DetailsNewsLine {} } }
                Text {
                    objectName: "detailsInstallLines"
                    Layout.fillWidth: true
                    Layout.minimumHeight: implicitHeight
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: MainWindow.details_install_lines
                    color: ViewPalette.text
                    font.pixelSize: 15
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Flickable {
                    id: descriptionArea
                    objectName: "detailsDescriptionArea"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    contentWidth: width
                    contentHeight: description.implicitHeight

                    Text {
                        id: description
                        objectName: "detailsDescription"
                        width: descriptionArea.width
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        text: MainWindow.details_description
                        color: ViewPalette.text_muted
                        font.pixelSize: 15
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }
        }
        // The buttons stand from the left, 12 apart, each its label's width + 36; those that do not fit
        // go on to a further row, and a button wider than the row ends its label in an ellipsis. With
        // no buttons the row is 0 high and the description keeps the spare height.
        Flow {
            id: actionRow
            objectName: "detailsActionRow"
            Layout.fillWidth: true
            Layout.minimumHeight: actions.count > 0 ? implicitHeight : 0
            Layout.preferredHeight: actions.count > 0 ? implicitHeight : 0
            Layout.maximumHeight: actions.count > 0 ? implicitHeight : 0
            spacing: 12
            Repeater {
                id: actions
                objectName: "DetailsActionButton"
                model: MainWindow.details_actions
                delegate: DetailsActionButton { width: Math.min(implicitWidth, parent ? parent.width : implicitWidth); fit_caption: true }
            }
        }
        Loader { objectName: "DetailsStatusLine"; Layout.fillWidth: true; visible: active; active: MainWindow.details_status !== ""; sourceComponent: Component { DetailsStatusLine {} } }
    }
}
