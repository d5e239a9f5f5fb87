// KeyField: the text entry row of the settings pages: a label, a box holding the standard single-line
// text field, and a wrapped explanation under the box. The page marks the selected row through
// `selected` (an accent ring around the box) and decides when the keyboard focus goes into the text
// field: each change of `focus_request` while `focus_target` is true focuses it. Enter hands the text
// to the page through `accepted`; Escape, when the text field does not use it, fires `escape_pressed`
// so that the page takes the focus back.
//
// `text` is the text field's own text: a page that binds it keeps its binding through typing, so a
// value the program changes still reaches the field, and only typing changes it from inside; the page
// writes typed text back to its own copy from `onTextChanged`.
import QtQuick
import QtQuick.Controls
import Velto

Item {
    id: field

    property string label
    property string description
    property string placeholder
    property alias text: input.text
    property bool secret: false
    property bool selected: false
    property real font_size: 0
    property int focus_request: 0
    property bool focus_target: false

    signal accepted(string text)
    signal escape_pressed()

    // Empty texts measure nothing.
    readonly property real label_height: field.label === "" ? 0 : labelText.implicitHeight
    readonly property real description_height: field.description === "" ? 0 : descriptionText.implicitHeight

    implicitWidth: Math.max(labelText.implicitWidth, descriptionText.implicitWidth)
    implicitHeight: field.label_height + 4 + box.height + 4 + field.description_height

    // Watches the counter from the moment the field is complete, so that its first value, bound while
    // the page is built, asks for nothing: a Connections element connects only once it is complete.
    Connections {
        target: field
        function onFocus_requestChanged() {
            if (field.focus_target) input.forceActiveFocus()
        }
    }

    Text {
        id: labelText
        objectName: "labelText"
        width: field.width
        height: field.label_height
        text: field.label
        font.pixelSize: Math.round(field.font_size)
        color: ControlPalette.color_text
        wrapMode: Text.Wrap
        Accessible.ignored: true
    }
    Rectangle {
        id: box
        objectName: "box"
        y: field.label_height + 4
        width: field.width
        height: 2.6 * field.font_size
        color: "transparent"
        radius: 0
        border.width: field.selected ? 3 : 0
        border.color: ControlPalette.color_accent

        // Takes part in tab navigation and passes it on to the text field; a click goes to the text
        // field itself. It sees the keys that the text field leaves unused.
        FocusScope {
            id: wrapper
            objectName: "wrapper"
            x: 3
            y: 3
            width: box.width - 6
            height: box.height - 6
            activeFocusOnTab: true
            Keys.onEscapePressed: field.escape_pressed()

            TextField {
                id: input
                objectName: "input"
                anchors.fill: parent
                focus: true
                placeholderText: field.placeholder
                echoMode: field.secret ? TextInput.Password : TextInput.Normal
                // Assistive technology may set the text as typing does; a secret field tells it
                // its label, never its text.
                property bool velto_edit_field: true
                property bool velto_secret: field.secret
                property string velto_accessible_name: field.label
                property string velto_accessible_description: field.description
                onAccepted: field.accepted(input.text)
            }
        }
    }
    Text {
        id: descriptionText
        objectName: "descriptionText"
        y: box.y + box.height + 4
        width: field.width
        height: field.description_height
        text: field.description
        font.pixelSize: Math.round(0.8 * field.font_size)
        color: ControlPalette.color_text_muted
        wrapMode: Text.Wrap
        Accessible.ignored: true
    }
}
