// SettingsDialog: the full-window settings screen: the title, the nine section tabs, the page of the
// current section and Close. It keeps no state: the section, the row and whether the cursor is inside
// the section are the program's, read from MainWindow, and every key and click goes back to it. Only
// the current section's page exists; a page built again starts afresh, while the key fields' texts,
// which live in the window, stay. The host sets the size unit, the window's size and the inset.
import QtQuick
import Velto

FocusScope {
    id: dialog

    required property real unit
    required property real window_width
    required property real window_height
    required property real edge_inset

    // The program focuses the dialog's key scope when it opens the settings and after a key field
    // was submitted; nothing else does. Assistive technology is then told where the keys are.
    function settings_dialog_focus_element() {
        keyScope.forceActiveFocus()
        AccessibleFocus.moved_to(dialog.velto_focus_item)
    }

    readonly property real inner_width: dialog.window_width - 2 * dialog.edge_inset
    readonly property real inner_height: dialog.window_height - 2 * dialog.edge_inset
    readonly property real tab_width: 13 * dialog.unit
    readonly property real tab_height: 3 * dialog.unit
    readonly property real tab_column_height: 27 * dialog.unit + 32
    readonly property real page_area_x: dialog.tab_width + 28
    // The page area takes what the tabs leave; a page wider than that scrolls sideways in it.
    readonly property real page_area_width: Math.max(dialog.inner_width - dialog.page_area_x, 0)
    readonly property real footer_height: closeButton.implicitHeight
    // The body row takes the height the title and the footer leave; tabs or a page taller than that
    // scroll in it, so that Close stays in the window.
    readonly property real body_height: Math.max(dialog.inner_height - titleText.height - dialog.footer_height - 32, 0)
    // The page shown, if any.
    // Read from the slot of the current section: a chain over all slots' items was not bound again
    // when a slot's page arrived.
    readonly property Item shown_page: [appearance, accessibility, library, steam, downloads, moreArt, sound, controller,
                                        otherStores][MainWindow.settings_section]?.item ?? null

    // What the keys or the controller are on, by the program's focus line: the tab of a section, or
    // a row of the current page. The dialog's accessible interface answers it as the dialog's focus,
    // and shows nothing of the dialog while it is closed.
    // The tabs' count is read so that the tab is found again once the tabs exist.
    readonly property Item velto_focus_item: MainWindow.settings_focus_line >= 9 ? dialog.shown_page?.cursor_item ?? null
                                                                                 : tabs.count === 9 ? tabs.itemAt(MainWindow.settings_focus_line) : null
    readonly property bool velto_dialog_open: MainWindow.settings_open
    onVelto_focus_itemChanged: if (MainWindow.settings_open) AccessibleFocus.moved_to(dialog.velto_focus_item)

    // A page comes in at its top.
    onShown_pageChanged: {
        pages.contentX = 0
        pages.contentY = 0
    }

    x: 0
    y: 0
    width: dialog.window_width
    height: dialog.window_height
    Accessible.role: Accessible.Grouping
    Accessible.name: "Settings"

    FocusScope {
        id: keyScope
        objectName: "settingsKeyScope"
        width: 0
        height: dialog.height
        focus: true
        Keys.onPressed: (event) => {
            event.accepted = MainWindow.key_pressed(MainWindow.key_text(event.key, event.text))
        }
    }
    // Presses on the dialog's empty parts stop here and never reach the view beneath.
    MouseArea {
        id: clickCatcher
        objectName: "settingsClickCatcher"
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: (wheel) => { wheel.accepted = true }
    }
    Rectangle {
        id: background
        objectName: "settingsBackground"
        anchors.fill: parent
        color: "#ff181b23"
    }
    Item {
        id: column
        objectName: "settingsColumn"
        x: dialog.edge_inset
        y: dialog.edge_inset
        width: dialog.inner_width
        height: dialog.inner_height

        Text {
            id: titleText
            objectName: "settingsTitle"
            width: column.width
            height: implicitHeight
            text: "Settings"
            textFormat: Text.PlainText
            font.pixelSize: 1.8 * dialog.unit
            font.weight: 800
            color: ControlPalette.color_text
            wrapMode: Text.NoWrap
            Accessible.ignored: true
        }
        Item {
            id: bodyRow
            objectName: "settingsBody"
            y: titleText.height + 16
            width: column.width
            height: dialog.body_height

            ScrollingArea {
                id: tabColumn
                objectName: "settingsTabColumn"
                // A column that scrolls has its bar beside the tabs, in the gap before the page.
                width: dialog.tab_width + tabColumn.bar_room
                height: bodyRow.height
                contentWidth: dialog.tab_width
                contentHeight: dialog.tab_column_height
                reveal_margin: 0
                shown_item: tabs.itemAt(MainWindow.settings_section)

                Repeater {
                    id: tabs
                    model: ["Appearance", "Accessibility", "Library", "Steam", "Downloads", "More art", "Sound", "Controller", "Other stores"]
                    // The delegates read the host's values by id.
                    // qmllint disable unqualified
                    delegate: SettingsTabItem {
                        id: tabItem
                        required property int index
                        required property string modelData
                        objectName: "settingsTab" + tabItem.index
                        y: tabItem.index * (dialog.tab_height + 4)
                        width: dialog.tab_width
                        caption: tabItem.modelData
                        unit: dialog.unit
                        selected: MainWindow.settings_section === tabItem.index
                        focused: MainWindow.settings_section === tabItem.index && !MainWindow.settings_in_section
                        onClicked: MainWindow.settings_section_chosen(tabItem.index)
                    }
                    // qmllint enable unqualified
                }
            }
            // The page slots in their own order; at most one holds a page. A page reports its minimum
            // width as its implicit width and its height as its implicit height.
            ScrollingArea {
                id: pages
                objectName: "settingsPageArea"
                readonly property real page_minimum_width: (appearance.active ? appearance.implicitWidth : 0) + (accessibility.active ? accessibility.implicitWidth : 0) + (library.active ? library.implicitWidth : 0) +
                                            (steam.active ? steam.implicitWidth : 0) + (downloads.active ? downloads.implicitWidth : 0) + (otherStores.active ? otherStores.implicitWidth : 0) +
                                            (controller.active ? controller.implicitWidth : 0) + (sound.active ? sound.implicitWidth : 0) + (moreArt.active ? moreArt.implicitWidth : 0)
                readonly property real page_height: (appearance.active ? appearance.implicitHeight : 0) + (accessibility.active ? accessibility.implicitHeight : 0) + (library.active ? library.implicitHeight : 0) +
                                            (steam.active ? steam.implicitHeight : 0) + (downloads.active ? downloads.implicitHeight : 0) + (otherStores.active ? otherStores.implicitHeight : 0) +
                                            (controller.active ? controller.implicitHeight : 0) + (sound.active ? sound.implicitHeight : 0) + (moreArt.active ? moreArt.implicitHeight : 0)

                // The room the page leaves for the vertical bar. A page's height follows its width,
                // which the room narrows: the room is taken once the page has been laid out, not
                // while it is, so that the one never waits on the other.
                property real page_bar_room: 0
                onBar_roomChanged: barRoomLater.restart()

                x: dialog.page_area_x
                width: dialog.page_area_width
                height: bodyRow.height
                // A page that scrolls keeps clear of the scroll bar where it can.
                contentWidth: Math.max(pages.width - pages.page_bar_room, pages.page_minimum_width)
                contentHeight: pages.page_height
                shown_item: dialog.shown_page?.cursor_item ?? null

                Timer {
                    id: barRoomLater
                    interval: 0
                    onTriggered: pages.page_bar_room = pages.bar_room
                }

                Loader { id: appearance; objectName: "AppearancePage"; width: pages.contentWidth; height: pages.page_height; active: MainWindow.settings_section === 0; sourceComponent: Component { AppearancePage { unit: dialog.unit } } } // qmllint disable unqualified
                Loader { id: accessibility; objectName: "AccessibilityPage"; width: pages.contentWidth; height: pages.page_height; active: MainWindow.settings_section === 1; sourceComponent: Component { AccessibilityPage { unit: dialog.unit } } } // qmllint disable unqualified
                Loader { id: library; objectName: "LibraryPage"; width: pages.contentWidth; height: pages.page_height; active: MainWindow.settings_section === 2; sourceComponent: Component { LibraryPage { unit: dialog.unit } } } // qmllint disable unqualified
                Loader { id: steam; objectName: "SteamPage"; width: pages.contentWidth; height: pages.page_height; active: MainWindow.settings_section === 3; sourceComponent: Component { SteamPage { unit: dialog.unit; onEscaped: dialog.settings_dialog_focus_element() } } } // qmllint disable unqualified
                Loader { id: downloads; objectName: "DownloadsPage"; width: pages.contentWidth; height: pages.page_height; active: MainWindow.settings_section === 4; sourceComponent: Component { DownloadsPage {} } }
                Loader { id: otherStores; objectName: "OtherStoresPage"; width: pages.contentWidth; height: pages.page_height; active: MainWindow.settings_section === 8; sourceComponent: Component { OtherStoresPage { unit: dialog.unit; onFocus_returned: dialog.settings_dialog_focus_element() } } } // qmllint disable unqualified
                Loader { id: controller; objectName: "ControllerPage"; width: pages.contentWidth; height: pages.page_height; active: MainWindow.settings_section === 7; sourceComponent: Component { ControllerPage { unit: dialog.unit } } } // qmllint disable unqualified
                Loader { id: sound; objectName: "SoundPage"; width: pages.contentWidth; height: pages.page_height; active: MainWindow.settings_section === 6; sourceComponent: Component { SoundPage { unit: dialog.unit } } } // qmllint disable unqualified
                Loader { id: moreArt; objectName: "MoreArtPage"; width: pages.contentWidth; height: pages.page_height; active: MainWindow.settings_section === 5; sourceComponent: Component { MoreArtPage { onKey_field_escaped: dialog.settings_dialog_focus_element() } } } // qmllint disable unqualified
            }
        }
        Item {
            id: footer
            objectName: "settingsFooter"
            y: bodyRow.y + bodyRow.height + 16
            width: column.width
            height: dialog.footer_height

            ToolbarButton {
                id: closeButton
                objectName: "settingsCloseButton"
                x: Math.max(0, column.width - closeButton.width)
                width: closeButton.implicitWidth
                height: closeButton.implicitHeight
                label: "Close"
                font_size: dialog.unit
                onActivated: MainWindow.command(WindowCommand.Close)
            }
        }
    }
}
