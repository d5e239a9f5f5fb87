// DetailsEditor: the Manage-mode panel where the picked game's details are edited: a heading, eleven
// labelled fields, the Favorite tick, Save, Revert and "Details and play", and a status line. The
// fields scroll under the heading when they are taller than the panel. The fields are the window's
// editor properties themselves: typing writes them, the program's writes show at once. Escape leaves
// for the table; Ctrl or Meta with S saves, as do Enter in a single-line field and the Save button.
import QtQuick
import QtQuick.Controls
import Velto

Item {
    id: editor

    property bool has_game: false
    property string heading
    property string status_text

    // Escape in the editor; its "Details and play", "Revert" and "Save" (also Enter in a field).
    signal back_to_table()
    signal details_and_play()
    signal revert()
    signal save()

    // Where the program puts the keyboard focus when the person asks to edit the picked game.
    function focus_title() { title_field.forceActiveFocus() }

    // The inner width every row takes, and the narrowest a single-line field or choice box gets.
    readonly property real inner_width: editor.width - 32
    readonly property real field_width: Math.max(editor.inner_width, 160)

    Rectangle {
        objectName: "editorBackground"
        anchors.fill: parent
        color: ViewPalette.panel
    }

    FocusScope {
        id: key_scope
        objectName: "editorKeyScope"
        anchors.fill: parent
        activeFocusOnTab: false

        // Keys the focused field does not use itself. Escape leaves whatever else is held; S saves
        // with Control or Meta, whatever else is held.
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Escape) {
                event.accepted = true
                editor.back_to_table()
            } else if ((event.modifiers & (Qt.ControlModifier | Qt.MetaModifier)) && event.key === Qt.Key_S) {
                event.accepted = true
                editor.save()
            }
        }

        // A single-line field types S even with Meta or Alt held; the save keys go first while the
        // focus is anywhere in the editor.
        Shortcut {
            sequences: ["Ctrl+S", "Ctrl+Shift+S", "Ctrl+Alt+S", "Meta+S", "Meta+Shift+S", "Meta+Alt+S"]
            context: Qt.WindowShortcut
            enabled: key_scope.activeFocus
            onActivated: editor.save()
        }

        Loader {
            objectName: "DetailsEditorPlaceholder"
            anchors.fill: parent
            active: !editor.has_game
            sourceComponent: Component { DetailsEditorPlaceholder {} }
        }

        // The heading stays at the top of the panel, over the fields, at its left edge whatever the
        // title's direction.
        Text {
            id: form_heading
            objectName: "editorHeading"
            x: 16
            y: 16
            width: editor.inner_width
            visible: editor.has_game
            text: editor.heading
            textFormat: Text.PlainText
            font.pixelSize: 16
            font.weight: Font.Bold
            color: ViewPalette.text
            horizontalAlignment: Text.AlignLeft
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        // The fields scroll between the heading and the buttons and the status line, which stay in
        // view below them: right under the fields when all of it fits, else at the foot of the panel.
        ScrollingArea {
            id: form_area
            objectName: "editorForm"
            y: form_heading.y + form_heading.height
            width: editor.width
            height: form_footer.y - form_area.y
            visible: editor.has_game
            rows: form_column
            captions_above: true
            contentWidth: Math.max(editor.width, form_column.minimum_width)
            contentHeight: form_column.implicitHeight

            Column {
                id: form_column
                objectName: "editorColumn"

                // The widest a row insists on, with the padding on both sides.
                readonly property real minimum_width: 160 + 32

                x: (form_area.contentWidth - editor.width) / 2
                width: editor.width
                topPadding: 6
                bottomPadding: 6
                leftPadding: 16
                spacing: 6

                EditorCaption { width: editor.inner_width; text: "Title" }
                EditorField {
                    id: title_field
                    objectName: "editorTitleField"
                    Accessible.name: "Title"
                    width: editor.field_width
                    height: Math.max(implicitHeight, 32)
                    text: MainWindow.editor_title_text
                    onTextEdited: MainWindow.editor_title_text = text
                    onAccepted: editor.save()
                }
                EditorCaption { width: editor.inner_width; text: "Year" }
                EditorField {
                    objectName: "editorYearField"
                    Accessible.name: "Year"
                    width: editor.field_width
                    height: Math.max(implicitHeight, 32)
                    text: MainWindow.editor_year_text
                    onTextEdited: MainWindow.editor_year_text = text
                    onAccepted: editor.save()
                }
                EditorCaption { width: editor.inner_width; text: "Series" }
                EditorField {
                    objectName: "editorSeriesField"
                    Accessible.name: "Series"
                    width: editor.field_width
                    height: Math.max(implicitHeight, 32)
                    text: MainWindow.editor_series_text
                    onTextEdited: MainWindow.editor_series_text = text
                    onAccepted: editor.save()
                }
                EditorCaption { width: editor.inner_width; text: "Developer" }
                EditorField {
                    objectName: "editorDeveloperField"
                    Accessible.name: "Developer"
                    width: editor.field_width
                    height: Math.max(implicitHeight, 32)
                    text: MainWindow.editor_developer_text
                    onTextEdited: MainWindow.editor_developer_text = text
                    onAccepted: editor.save()
                }
                EditorCaption { width: editor.inner_width; text: "Publisher" }
                EditorField {
                    objectName: "editorPublisherField"
                    Accessible.name: "Publisher"
                    width: editor.field_width
                    height: Math.max(implicitHeight, 32)
                    text: MainWindow.editor_publisher_text
                    onTextEdited: MainWindow.editor_publisher_text = text
                    onAccepted: editor.save()
                }
                EditorCaption { width: editor.inner_width; text: "Tags" }
                EditorField {
                    id: tags_field
                    objectName: "editorTagsField"
                    Accessible.name: "Tags"
                    width: editor.field_width
                    height: Math.max(implicitHeight, 32)
                    text: MainWindow.editor_tags_text
                    onTextEdited: MainWindow.editor_tags_text = text
                    onAccepted: editor.save()
                }
                EditorCaption { width: editor.inner_width; text: "Description" }
                // A multi-line field scrolls inside its fixed height; Enter adds a line, Tab moves on.
                // The wheel and a drag scroll it only while it has more text than it shows, and reach
                // the form around it otherwise.
                Flickable {
                    id: description_area
                    objectName: "editorDescriptionArea"
                    width: editor.inner_width
                    height: 90
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    interactive: description_area.contentHeight > description_area.height
                    ScrollBar.vertical: ScrollBar { policy: description_area.interactive ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }
                    TextArea.flickable: TextArea {
                        id: description_field
                        objectName: "editorDescriptionField"
                        Accessible.name: "Description"
                        property bool velto_edit_field: true
                        wrapMode: TextEdit.Wrap
                        text: MainWindow.editor_description_text
                        // A multi-line field has no edit signal of its own; writing back an unchanged
                        // text changes nothing.
                        onTextChanged: MainWindow.editor_description_text = text
                        Keys.onTabPressed: status_box.forceActiveFocus(Qt.TabFocusReason)
                        Keys.onBacktabPressed: tags_field.forceActiveFocus(Qt.BacktabFocusReason)
                    }
                }
                EditorCaption { width: editor.inner_width; text: "Status" }
                EditorChoiceBox {
                    id: status_box
                    objectName: "editorStatusBox"
                    Accessible.name: "Status"
                    width: editor.field_width
                    model: ["Not set", "Unplayed", "Playing", "Beaten", "Gave up"]
                    currentIndex: MainWindow.editor_status_index
                    onActivated: (index) => { MainWindow.editor_status_index = index }
                }
                EditorCaption { width: editor.inner_width; text: "Your stars" }
                EditorChoiceBox {
                    objectName: "editorStarsBox"
                    Accessible.name: "Your stars"
                    width: editor.field_width
                    model: ["None", "★", "★★", "★★★", "★★★★", "★★★★★"]
                    currentIndex: MainWindow.editor_stars_index
                    onActivated: (index) => { MainWindow.editor_stars_index = index }
                }
                EditorCaption { width: editor.inner_width; text: "Hours to beat" }
                EditorField {
                    id: hours_field
                    objectName: "editorHoursField"
                    Accessible.name: "Hours to beat"
                    width: editor.field_width
                    height: Math.max(implicitHeight, 32)
                    placeholderText: "For example 12 or 7.5"
                    text: MainWindow.editor_hours_text
                    onTextEdited: MainWindow.editor_hours_text = text
                    onAccepted: editor.save()
                }
                EditorCaption { width: editor.inner_width; text: "Notes" }
                Flickable {
                    id: notes_area
                    objectName: "editorNotesArea"
                    width: editor.inner_width
                    height: 70
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    interactive: notes_area.contentHeight > notes_area.height
                    ScrollBar.vertical: ScrollBar { policy: notes_area.interactive ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }
                    TextArea.flickable: TextArea {
                        objectName: "editorNotesField"
                        Accessible.name: "Notes"
                        property bool velto_edit_field: true
                        wrapMode: TextEdit.Wrap
                        text: MainWindow.editor_notes_text
                        onTextChanged: MainWindow.editor_notes_text = text
                        Keys.onTabPressed: favorite_box.forceActiveFocus(Qt.TabFocusReason)
                        Keys.onBacktabPressed: hours_field.forceActiveFocus(Qt.BacktabFocusReason)
                    }
                }
                // Written back on every change of the tick: a click and the accessible default action
                // both toggle it, and the program's own write comes back unchanged, which changes nothing.
                CheckBox {
                    id: favorite_box
                    objectName: "editorFavoriteBox"
                    width: editor.inner_width
                    height: Math.max(implicitHeight, 18)
                    text: "Favorite"
                    checked: MainWindow.editor_favorite_checked
                    onCheckedChanged: MainWindow.editor_favorite_checked = checked
                    Accessible.name: "Favorite"
                }

            }
        }
        // The status line shows under the buttons but comes before them for assistive technology, so
        // that a screen reader that reaches Save has read what the last save did.
        Item {
            id: form_footer
            objectName: "editorFooter"
            y: form_area.y + Math.min(form_column.implicitHeight, editor.height - form_area.y - form_footer.implicitHeight)
            width: editor.width
            implicitHeight: status_line.y + status_line.height + 16
            height: form_footer.implicitHeight
            visible: editor.has_game

            Text {
                id: status_line
                objectName: "editorStatusLine"
                x: 16
                y: button_row.height + 6
                width: editor.inner_width
                text: editor.status_text
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: ViewPalette.text
                wrapMode: Text.WordWrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            // A narrow panel puts the buttons on two lines.
            Flow {
                id: button_row
                objectName: "editorButtonRow"
                x: 16
                width: editor.inner_width
                spacing: 8
                WindowButton {
                    objectName: "editorSaveButton"
                    height: Math.max(implicitHeight, 32)
                    highlighted: true
                    enabled: MainWindow.editor_form_loaded
                    text: "Save"
                    onActivated: editor.save()
                }
                WindowButton {
                    objectName: "editorRevertButton"
                    height: Math.max(implicitHeight, 32)
                    enabled: MainWindow.editor_form_loaded
                    text: "Revert"
                    onActivated: editor.revert()
                }
                WindowButton {
                    objectName: "editorDetailsButton"
                    height: Math.max(implicitHeight, 32)
                    text: "Details and play"
                    onActivated: editor.details_and_play()
                }
            }
        }
    }
}
