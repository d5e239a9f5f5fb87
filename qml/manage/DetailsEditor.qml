// DetailsEditor: the Manage-mode editor of the picked game. Its fields show the window's editor
// properties and write them back when the user edits them; Enter in a single-line field saves.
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

    Keys.onEscapePressed: editor.back_to_table()

    Loader {
        objectName: "DetailsEditorPlaceholder"
        anchors.fill: parent
        active: !editor.has_game
        sourceComponent: Component { DetailsEditorPlaceholder {} }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: fields.implicitHeight
        clip: true
        visible: editor.has_game

        Column {
            id: fields
            width: parent.width
            spacing: 6

            Text { objectName: "editorHeading"; text: editor.heading; textFormat: Text.PlainText; color: "#f3f4f7"; font.pixelSize: 18; Accessible.role: Accessible.StaticText; Accessible.name: text }

            EditorCaption { text: "Title" }
            TextField { objectName: "editorTitleField"; width: fields.width; text: MainWindow.editor_title_text; onTextEdited: MainWindow.editor_title_text = text; onAccepted: editor.save() }
            EditorCaption { text: "Year" }
            TextField { objectName: "editorYearField"; width: fields.width; text: MainWindow.editor_year_text; onTextEdited: MainWindow.editor_year_text = text; onAccepted: editor.save() }
            EditorCaption { text: "Series" }
            TextField { objectName: "editorSeriesField"; width: fields.width; text: MainWindow.editor_series_text; onTextEdited: MainWindow.editor_series_text = text; onAccepted: editor.save() }
            EditorCaption { text: "Developer" }
            TextField { objectName: "editorDeveloperField"; width: fields.width; text: MainWindow.editor_developer_text; onTextEdited: MainWindow.editor_developer_text = text; onAccepted: editor.save() }
            EditorCaption { text: "Publisher" }
            TextField { objectName: "editorPublisherField"; width: fields.width; text: MainWindow.editor_publisher_text; onTextEdited: MainWindow.editor_publisher_text = text; onAccepted: editor.save() }
            EditorCaption { text: "Tags" }
            TextField { objectName: "editorTagsField"; width: fields.width; text: MainWindow.editor_tags_text; onTextEdited: MainWindow.editor_tags_text = text; onAccepted: editor.save() }
            EditorCaption { text: "Description" }
            // A multi-line field has no edit signal of its own; writing back an unchanged text changes nothing.
            TextArea { objectName: "editorDescriptionField"; width: fields.width; wrapMode: TextEdit.Wrap; text: MainWindow.editor_description_text; onTextChanged: MainWindow.editor_description_text = text }
            EditorCaption { text: "Status" }
            ComboBox { objectName: "editorStatusBox"; width: fields.width; model: ["Not set", "Unplayed", "Playing", "Beaten", "Gave up"]; currentIndex: MainWindow.editor_status_index; onActivated: (index) => { MainWindow.editor_status_index = index } }
            EditorCaption { text: "Your stars" }
            ComboBox { objectName: "editorStarsBox"; width: fields.width; model: ["None", "1 star", "2 stars", "3 stars", "4 stars", "5 stars"]; currentIndex: MainWindow.editor_stars_index; onActivated: (index) => { MainWindow.editor_stars_index = index } }
            EditorCaption { text: "Hours to beat" }
            TextField { objectName: "editorHoursField"; width: fields.width; text: MainWindow.editor_hours_text; onTextEdited: MainWindow.editor_hours_text = text; onAccepted: editor.save() }
            EditorCaption { text: "Notes" }
            TextArea { objectName: "editorNotesField"; width: fields.width; wrapMode: TextEdit.Wrap; text: MainWindow.editor_notes_text; onTextChanged: MainWindow.editor_notes_text = text }
            // Written back on every change of the tick: a click and the accessible default action both toggle
            // it, and the program's own write comes back unchanged, which changes nothing.
            CheckBox { objectName: "editorFavoriteBox"; text: "Favorite"; checked: MainWindow.editor_favorite_checked; onCheckedChanged: MainWindow.editor_favorite_checked = checked; Accessible.name: "Favorite" }

            Text { objectName: "editorStatusLine"; width: fields.width; wrapMode: Text.Wrap; text: editor.status_text; textFormat: Text.PlainText; color: "#a8aebd"; Accessible.role: Accessible.StaticText; Accessible.name: text }

            Row {
                spacing: 8
                WindowButton { objectName: "editorSaveButton"; text: "Save"; onActivated: editor.save() }
                WindowButton { objectName: "editorRevertButton"; text: "Revert"; onActivated: editor.revert() }
                WindowButton { objectName: "editorDetailsButton"; text: "Details and play"; onActivated: editor.details_and_play() }
            }
        }
    }
}
