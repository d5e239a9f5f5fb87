// SettingsDialog: the settings frame with its nine section tabs, its Close button and the page of the
// current section. Which page exists depends on the section alone, whether the dialog is shown or not.
import QtQuick
import QtQuick.Controls
import Velto

FocusScope {
    id: dialog

    visible: MainWindow.settings_open
    Accessible.role: Accessible.Grouping
    Accessible.name: "Settings"

    Keys.onPressed: (event) => {
        event.accepted = MainWindow.key_pressed(MainWindow.key_text(event.key, event.text))
    }

    // While shown the dialog keeps clicks from the content below.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: (wheel) => { wheel.accepted = true }
    }

    Rectangle {
        id: frame
        anchors.fill: parent
        anchors.margins: 48
        color: "#181b24"

        Row {
            id: tabs
            anchors.left: parent.left
            anchors.right: closeButton.left
            anchors.top: parent.top
            anchors.margins: 8
            spacing: 2

            Repeater {
                model: ["Appearance", "Accessibility", "Library", "Steam", "Downloads", "More art", "Sound", "Controller", "Other stores"]
                delegate: TabButton {
                    required property int index
                    required property string modelData
                    objectName: "settingsTab" + index
                    text: modelData
                    width: implicitWidth
                    checkable: false
                    checked: MainWindow.settings_section === index
                    onClicked: MainWindow.settings_section_chosen(index)
                    Accessible.role: Accessible.PageTab
                    Accessible.name: modelData
                    Accessible.onPressAction: MainWindow.settings_section_chosen(index)
                }
            }
        }

        WindowButton {
            id: closeButton
            objectName: "settingsCloseButton"
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 8
            text: "Close"
            onActivated: MainWindow.command(WindowCommand.Close)
        }

        // The pages in their drawing order; the numbers are their sections.
        Item {
            id: page
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: tabs.bottom
            anchors.bottom: parent.bottom
            anchors.margins: 8

            Loader { objectName: "AppearancePage"; anchors.fill: parent; active: MainWindow.settings_section === 0; sourceComponent: Component { AppearancePage {} } }
            Loader { objectName: "AccessibilityPage"; anchors.fill: parent; active: MainWindow.settings_section === 1; sourceComponent: Component { AccessibilityPage {} } }
            Loader { objectName: "LibraryPage"; anchors.fill: parent; active: MainWindow.settings_section === 2; sourceComponent: Component { LibraryPage {} } }
            Loader { objectName: "SteamPage"; anchors.fill: parent; active: MainWindow.settings_section === 3; sourceComponent: Component { SteamPage {} } }
            Loader { objectName: "DownloadsPage"; anchors.fill: parent; active: MainWindow.settings_section === 4; sourceComponent: Component { DownloadsPage {} } }
            Loader { objectName: "OtherStoresPage"; anchors.fill: parent; active: MainWindow.settings_section === 8; sourceComponent: Component { OtherStoresPage {} } }
            Loader { objectName: "ControllerPage"; anchors.fill: parent; active: MainWindow.settings_section === 7; sourceComponent: Component { ControllerPage {} } }
            Loader { objectName: "SoundPage"; anchors.fill: parent; active: MainWindow.settings_section === 6; sourceComponent: Component { SoundPage {} } }
            Loader { objectName: "MoreArtPage"; anchors.fill: parent; active: MainWindow.settings_section === 5; sourceComponent: Component { MoreArtPage {} } }
        }
    }
}
