// The Manage editor: the form filled from the picked game's details, filled again when its record
// changes, read back, saved field by field and undone.
#include "screens/editor/editor.hpp"

#include "backend/db_thread.hpp"
#include "logging/logging.hpp"
#include "screens/editor/editor_jobs.hpp"
#include "screens/library/library_view.hpp"
#include "storage/library.hpp"
#include "ui/jobs.hpp"
#include "ui/ui_state.hpp"

#include <QMetaObject>
#include <QQuickWindow>

namespace velto::screens {

namespace {

using storage::PERSONAL_FIELDS;

// How long shut-down waits for a save under way; a save's own connection waits at most five
// seconds for the write lock.
constexpr auto EXIT_SAVE_WAIT = std::chrono::seconds(30);

QString q(const std::string& text) { return QString::fromStdString(text); }
std::string utf8(const QString& text) { return text.toStdString(); }

spdlog::logger& editor_log() { return logging::target("velto::ui::editor"); }

// The game the form holds, when Save and Revert may act on it: a game is picked and its values,
// not another game's, fill the form.
std::optional<std::int64_t> form_game_ready(UiState& state) {
    const EditorState& editor = editor_state(state);
    if (!state.editor_has_game || !editor.stored || editor.form_game == 0 || editor.form_game != state.editor_game_id)
        return std::nullopt;
    return editor.form_game;
}

// `form` with the values of the game's saves under way, oldest first, that are `profile`'s to see:
// the game's own fields always, the personal ones when they were written for that person.
EditorForm with_saves_under_way(EditorForm form, const EditorState& editor, std::int64_t game, std::int64_t profile) {
    const auto found = editor.saves.find(game);
    if (found == editor.saves.end()) return form;
    const auto apply = [&](const PendingSave& save) {
        GameFields fields = save.edits.fields;
        if (save.edits.profile_id.value_or(profile) != profile) fields &= ~PERSONAL_FIELDS;
        form = with_fields(std::move(form), save.form, fields);
    };
    if (found->second.running) apply(found->second.running->save);
    for (const PendingSave& save : found->second.queued) apply(save);
    return form;
}

// The fields the person has changed and no save has taken yet: those that differ from the record
// as it will be once the saves under way have committed.
GameFields unsaved_fields(const EditorState& editor, const EditorForm& shown) {
    return differing_fields(shown, with_saves_under_way(*editor.stored, editor, editor.form_game, editor.stored_profile));
}

// Checks the form's unsaved fields for a save of the game the form holds, for the person whose
// values it shows.
CheckedFields check_unsaved_fields(const EditorState& editor, const EditorForm& shown) {
    CheckedFields checked = check_editor_fields(shown, unsaved_fields(editor, shown));
    checked.edits.profile_id = editor.stored_profile;
    return checked;
}

// The captions of `fields` for a log line: "Notes, Your stars".
std::string field_captions(GameFields fields) {
    std::string text;
    for (std::size_t n = 0; n < storage::GAME_FIELD_COUNT; ++n) {
        if (!fields.test(n)) continue;
        if (!text.empty()) text += ", ";
        text += field_caption(static_cast<GameField>(n));
    }
    return text;
}

// The unwritten saves of `game` give the form for `profile` the values typed for them: the game's
// own fields always, the personal ones when they were typed for that person. Those leave the list;
// the form holds them as unsaved edits now.
EditorForm with_unwritten_saves(EditorForm form, EditorState& editor, std::int64_t game, std::int64_t profile) {
    std::erase_if(editor.unwritten, [&](UnwrittenSave& unwritten) {
        if (unwritten.game != game) return false;
        GameFields fields = unwritten.save.edits.fields;
        if (unwritten.save.edits.profile_id.value_or(profile) != profile) fields &= ~PERSONAL_FIELDS;
        form = with_fields(std::move(form), unwritten.save.form, fields);
        unwritten.save.edits.fields &= ~fields;
        return unwritten.save.edits.fields.none();
    });
    return form;
}

// The saves that failed after the form had let go of their values are tried again, oldest first.
void submit_unwritten_saves(UiState& state) {
    std::vector<UnwrittenSave> unwritten = std::move(editor_state(state).unwritten);
    editor_state(state).unwritten.clear();
    for (UnwrittenSave& save : unwritten) submit_game_edits(state, save.game, std::move(save.save));
}

// The title the table shows for a game, for a heading when its details can't be read.
std::string table_title(const UiState& state, std::int64_t game_id) {
    if (!state.grid_model) return {};
    const auto index = ui::grid_model::grid_model_index_of(*state.grid_model, game_id);
    if (!index) return {};
    const auto row = ui::grid_model::grid_model_cached_row(*state.grid_model, *index);
    return row ? row->title : std::string();
}

// A record of the form's game (or of the game whose details the form waits for) fills the form.
// While the form holds that game, the fields the person has typed in and no save has taken stay as
// typed; after a profile switch, the leaving person's own fields went to their save, so of those
// only what was refused, or typed since, stays. The saves under way show as they will be stored.
void take_record(UiState& state, const storage::GameDetails& details, std::int64_t game_id) {
    ui::MainWindow* window = state.window.upgrade();
    if (!window) return;
    EditorState& editor = editor_state(state);
    ui::MainWindowState& props = window->state();
    const EditorForm record = editor_form_from_details(details);
    const std::int64_t profile = details.profile_id;
    EditorForm shown = with_unwritten_saves(with_saves_under_way(record, editor, game_id, profile), editor, game_id, profile);
    const bool holding = editor.stored && editor.form_game == game_id;
    if (holding) {
        const EditorForm typed = read_editor_form(props);
        GameFields keep = unsaved_fields(editor, typed);
        if (profile != editor.stored_profile && editor.handed_over) {
            const GameFields still = differing_fields(typed, editor.handed_over->form) | editor.handed_over->refused;
            keep = (keep & ~PERSONAL_FIELDS) | (still & PERSONAL_FIELDS);
        }
        shown = with_fields(std::move(shown), typed, keep);
    }
    editor.form_game = game_id;
    editor.stored = record;
    editor.stored_profile = profile;
    editor.handed_over.reset();
    fill_editor_form(shown, props);
    props.set_editor_game_title(q(details.title));
    props.set_editor_has_game(true);
    props.set_editor_form_loaded(true);
    if (!holding) props.set_editor_status({});
}

// The answer of a fresh read of the record: only the newest read of the picked game counts.
void record_read(UiState& state, std::int64_t game_id, std::uint64_t read,
                 const storage::Result<storage::GameDetails>& details) {
    const EditorState& editor = editor_state(state);
    if (editor.reads != read || !state.editor_has_game || state.editor_game_id != game_id) return;
    if (details) return take_record(state, *details, game_id);
    if (editor.stored && editor.form_game == game_id) {
        editor_log().warn("game {} could not be read again, so the editor keeps what it shows: {}", game_id,
                          details.error().message);
        return;
    }
    editor_details_failed(state, game_id, details.error().message);
}

// Writes one save on the calling thread, at shut-down.
void save_at_exit(const std::filesystem::path& library, std::int64_t game_id, const storage::GameEdits& edits) {
    const auto outcome = save_game_edits_job(library, game_id, edits);
    if (!outcome) {
        editor_log().error("not saved at exit: the {} of game {} for profile {}: {}", field_captions(edits.fields),
                           game_id, edits.profile_id.value_or(0), outcome.error());
    } else if (*outcome == 0) {
        editor_log().warn("the edits of game {} were not saved at exit: it is no longer in the library", game_id);
    } else {
        editor_log().info("saved the edits of game {} at exit", game_id);
    }
}

}  // namespace

void keep_unwritten_save(UiState& state, std::int64_t game_id, const PendingSave& save, const std::string& reason) {
    EditorState& editor = editor_state(state);
    // What the form still holds as typed stays unsaved there, and its next save takes it: the game's
    // own fields while it holds the game, the personal ones while it also shows the same person.
    GameFields held;
    if (editor.form_game == game_id && editor.stored) {
        held = ~PERSONAL_FIELDS;
        if (save.edits.profile_id.value_or(editor.stored_profile) == editor.stored_profile && !editor.handed_over)
            held.set();
    }
    const GameFields lost = save.edits.fields & ~held;
    if (lost.none()) return;
    CheckedFields kept = check_editor_fields(save.form, lost);
    kept.edits.profile_id = save.edits.profile_id;
    editor_log().warn("couldn't save the {} of game {} for profile {}, kept to save again: {}", field_captions(lost),
                      game_id, save.edits.profile_id.value_or(0), reason);
    editor.unwritten.push_back({game_id, PendingSave{save.form, std::move(kept.edits)}, reason});
}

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

void editor_game_bound(UiState& state) {
    EditorState& editor = editor_state(state);
    editor.form_game = 0;
    editor.stored.reset();
    editor.handed_over.reset();
    ++editor.reads;  // a read of the game left behind fills nothing
    ui::MainWindow* window = state.window.upgrade();
    if (!window) return;
    if (!state.editor_has_game) return window->state().set_editor_has_game(false);
    window->state().set_editor_game_title(QStringLiteral("Loading…"));
    window->state().set_editor_form_loaded(false);
}

namespace {

// The game the editor is bound to is read now.
void read_bound_game(UiState& state) {
    if (state.editor_rest_timer) state.editor_rest_timer->stop();
    if (state.editor_has_game && state.db) backend::db_request_details(*state.db, state.editor_game_id);
}

// A read that waits for the repeat to rest is made now: the person acts on the editor's game.
void read_waiting_game(UiState& state) {
    if (state.editor_rest_timer && state.editor_rest_timer->active()) read_bound_game(state);
}

}  // namespace

void read_editor_game(UiState& state) {
    if (!state.input_repeated || !state.editor_rest_timer) return read_bound_game(state);
    state.editor_rest_timer->start(false, ui::SELECTION_REST, [] { ui::with_ui_state(read_bound_game); });
}

void editor_details_arrived(UiState& state, const backend::db_result::Details& details) {
    if (!state.editor_has_game || details.game_id != state.editor_game_id) return;
    const EditorState& editor = editor_state(state);
    if (editor.stored && editor.form_game == details.game_id) return;  // the edits under way stay
    take_record(state, details.details, details.game_id);
}

void editor_details_failed(UiState& state, std::int64_t game_id, const std::string& message) {
    if (!state.editor_has_game || game_id != state.editor_game_id) return;
    const EditorState& editor = editor_state(state);
    if (editor.stored && editor.form_game == game_id) return;  // the form has its record already
    ui::MainWindow* window = state.window.upgrade();
    if (!window) return;
    ui::MainWindowState& props = window->state();
    fill_editor_form(EditorForm{}, props);
    props.set_editor_game_title(q(table_title(state, game_id)));
    props.set_editor_has_game(true);
    props.set_editor_form_loaded(false);
    props.set_editor_status(q("Couldn't read this game's details: " + message));
}

void refresh_editor_record(UiState& state) {
    if (!state.editor_has_game || state.editor_game_id == 0) return;
    const std::uint64_t read = ++editor_state(state).reads;
    const std::int64_t game_id = state.editor_game_id;
    ui::start_job(
        [library = state.library_path(), game_id]() -> storage::Result<storage::GameDetails> {
            auto conn = storage::open_library_read_only(library);
            if (!conn) return std::unexpected(conn.error());
            return storage::load_game_details(*conn, game_id);
        },
        [game_id, read](storage::Result<storage::GameDetails> details) {
            ui::with_ui_state([&](UiState& s) { record_read(s, game_id, read, details); });
        });
}

void save_details_form(UiState& state) {
    const auto game = form_game_ready(state);
    ui::MainWindow* window = state.window.upgrade();
    if (!game || !window) return;
    const EditorForm shown = read_editor_form(window->state());
    CheckedFields checked = check_unsaved_fields(editor_state(state), shown);
    if (!checked.refused.empty()) return window->state().set_editor_status(q(checked.refused.front().message));
    window->state().set_editor_status(QStringLiteral("Saving…"));
    submit_unwritten_saves(state);
    submit_game_edits(state, *game, PendingSave{shown, std::move(checked.edits)});
}

bool save_edits_before_leaving(UiState& state) {
    const auto game = form_game_ready(state);
    ui::MainWindow* window = state.window.upgrade();
    if (!game || !window) return true;
    const EditorForm shown = read_editor_form(window->state());
    CheckedFields checked = check_unsaved_fields(editor_state(state), shown);
    if (!checked.refused.empty()) {
        window->state().set_editor_status(q("Not saved yet: " + checked.refused.front().message));
        return false;
    }
    submit_unwritten_saves(state);
    if (checked.edits.fields.any()) submit_game_edits(state, *game, PendingSave{shown, std::move(checked.edits)});
    return true;
}

void hand_over_editor_edits(UiState& state) {
    const auto game = form_game_ready(state);
    ui::MainWindow* window = state.window.upgrade();
    if (!game || !window) return;
    EditorState& editor = editor_state(state);
    const EditorForm shown = read_editor_form(window->state());
    CheckedFields checked = check_unsaved_fields(editor, shown);
    GameFields refused;
    for (const FieldRefusal& refusal : checked.refused) refused.set(storage::bit(refusal.field));
    if (!checked.refused.empty())
        window->state().set_editor_status(q("Not saved yet: " + checked.refused.front().message));
    submit_unwritten_saves(state);
    if (checked.edits.fields.any()) submit_game_edits(state, *game, PendingSave{shown, std::move(checked.edits)});
    editor.handed_over = HandedOver{shown, refused};
}

void save_editor_edits_before_exit(UiState& state) {
    EditorState& editor = editor_state(state);
    const std::filesystem::path library = state.library_path();
    // Oldest first, so the newest values win: what failed before, the saves under way (once more
    // when they failed), what waited for them.
    for (const UnwrittenSave& unwritten : editor.unwritten) save_at_exit(library, unwritten.game, unwritten.save.edits);
    editor.unwritten.clear();
    for (auto& [game_id, saves] : editor.saves) {
        if (!saves.running) continue;
        if (saves.running->done.wait_for(EXIT_SAVE_WAIT) != std::future_status::ready)
            editor_log().warn("a save of game {} was still running at exit", game_id);
        else if (!saves.running->done.get())
            save_at_exit(library, game_id, saves.running->save.edits);
    }
    for (auto& [game_id, saves] : editor.saves)
        for (const PendingSave& save : saves.queued) save_at_exit(library, game_id, save.edits);

    const auto game = form_game_ready(state);
    ui::MainWindow* window = state.window.upgrade();
    if (game && window) {
        const CheckedFields checked = check_unsaved_fields(editor, read_editor_form(window->state()));
        for (const FieldRefusal& refusal : checked.refused)
            editor_log().warn("not saved at exit: the {} of game {}: {}", field_caption(refusal.field), *game,
                              refusal.message);
        if (checked.edits.fields.any()) save_at_exit(library, *game, checked.edits);
    }
    editor.saves.clear();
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
    refresh_library_view(state);
}

void focus_editor_title(UiState& state) {
    read_waiting_game(state);
    if (ui::MainWindow* window = state.window.upgrade())
        QMetaObject::invokeMethod(&window->quick_window(), "focus_editor_title");
}

}  // namespace velto::screens
