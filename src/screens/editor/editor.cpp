// The Manage editor: the form filled from the picked game's details, read back, saved and undone.
#include "screens/editor/editor.hpp"

#include "backend/db_thread.hpp"
#include "screens/editor/editor_jobs.hpp"
#include "ui/ui_state.hpp"

#include <QMetaObject>
#include <QQuickWindow>

namespace velto::screens {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }
std::string utf8(const QString& text) { return text.toStdString(); }

// The game the form holds, when Save and Revert may act on it: a game is picked and its values,
// not another game's, fill the form.
std::optional<std::int64_t> form_game_ready(UiState& state) {
    const EditorState& editor = editor_state(state);
    if (!state.editor_has_game || !editor.stored || editor.form_game != state.editor_game_id) return std::nullopt;
    return editor.form_game;
}

}  // namespace

EditorState& editor_state(UiState& state) {
    if (!state.editor) state.editor = std::make_shared<EditorState>();
    return *state.editor;
}

void fill_editor_form(const EditorForm& form, ui::MainWindowState& window) {
    window.set_editor_title_text(q(form.title));
    window.set_editor_year_text(q(form.year));
    window.set_editor_developer_text(q(form.developer));
    window.set_editor_publisher_text(q(form.publisher));
    window.set_editor_series_text(q(form.series));
    window.set_editor_tags_text(q(form.tags));
    window.set_editor_description_text(q(form.description));
    window.set_editor_favorite_checked(form.favorite);
    window.set_editor_status_index(form.status_index);
    window.set_editor_stars_index(form.stars);
    window.set_editor_hours_text(q(form.hours));
    window.set_editor_notes_text(q(form.notes));
}

EditorForm read_editor_form(const ui::MainWindowState& window) {
    EditorForm form;
    form.title = utf8(window.editor_title_text());
    form.year = utf8(window.editor_year_text());
    form.developer = utf8(window.editor_developer_text());
    form.publisher = utf8(window.editor_publisher_text());
    form.series = utf8(window.editor_series_text());
    form.tags = utf8(window.editor_tags_text());
    form.description = utf8(window.editor_description_text());
    form.favorite = window.editor_favorite_checked();
    form.status_index = window.editor_status_index();
    form.stars = window.editor_stars_index();
    form.hours = utf8(window.editor_hours_text());
    form.notes = utf8(window.editor_notes_text());
    return form;
}

void editor_details_arrived(UiState& state, const backend::db_result::Details& details) {
    if (state.play_mode || !state.editor_has_game || details.game_id != state.editor_game_id) return;
    ui::MainWindow* window = state.window.upgrade();
    if (!window) return;
    EditorState& editor = editor_state(state);
    ui::MainWindowState& props = window->state();
    props.set_editor_game_title(q(details.details.title));
    props.set_editor_has_game(true);
    if (editor.stored && editor.form_game == details.game_id) return;  // the edits under way stay
    const EditorForm form = editor_form_from_details(details.details);
    fill_editor_form(form, props);
    props.set_editor_status({});
    editor.form_game = details.game_id;
    editor.stored = form;
}

void save_details_form(UiState& state) {
    const auto game = form_game_ready(state);
    ui::MainWindow* window = state.window.upgrade();
    if (!game || !window) return;
    const EditorForm form = read_editor_form(window->state());
    auto edits = check_editor_form(form);
    if (!edits) return window->state().set_editor_status(q(edits.error()));
    window->state().set_editor_status(QStringLiteral("Saving…"));
    submit_game_edits(state, *game, PendingSave{form, std::move(*edits)});
}

bool save_edits_before_leaving(UiState& state) {
    const auto game = form_game_ready(state);
    ui::MainWindow* window = state.window.upgrade();
    if (!game || !window) return true;
    const EditorForm form = read_editor_form(window->state());
    if (form == *editor_state(state).stored) return true;
    auto edits = check_editor_form(form);
    if (!edits) {
        window->state().set_editor_status(q("Not saved yet: " + edits.error()));
        return false;
    }
    submit_game_edits(state, *game, PendingSave{form, std::move(*edits)});
    return true;
}

void revert_details_form(UiState& state) {
    const auto game = form_game_ready(state);
    ui::MainWindow* window = state.window.upgrade();
    if (!game || !window) return;
    EditorState& editor = editor_state(state);
    if (const auto saves = editor.saves.find(*game); saves != editor.saves.end() && saves->second.running) {
        saves->second.revert_after = true;
        return;
    }
    fill_editor_form(*editor.stored, window->state());
    window->state().set_editor_status(QStringLiteral("Changes undone."));
}

void focus_editor_title(UiState& state) {
    if (ui::MainWindow* window = state.window.upgrade())
        QMetaObject::invokeMethod(&window->quick_window(), "focus_editor_title");
}

}  // namespace velto::screens
