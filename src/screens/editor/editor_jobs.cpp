// The editor's save job and its continuation. One save of a game runs at a time, so two quick saves
// commit in the order they were asked for; the newest form asked for meanwhile waits for its turn.
#include "screens/editor/editor_jobs.hpp"

#include "screens/editor/editor.hpp"
#include "screens/library/library_view.hpp"
#include "storage/library.hpp"
#include "ui/jobs.hpp"
#include "ui/ui_state.hpp"
#include "ui/visible_range.hpp"

#include <fmt/format.h>

#include <future>
#include <memory>

namespace velto::screens {

namespace {

using storage::PERSONAL_FIELDS;

void game_edits_saved(std::int64_t game_id, const std::expected<int, std::string>& outcome);

void start_save(UiState& state, std::int64_t game_id, PendingSave save) {
    const std::filesystem::path library = state.library_path();
    storage::GameEdits edits = save.edits;  // the job's own copy, taken before `save` moves on
    auto written = std::make_shared<std::promise<std::expected<int, std::string>>>();
    editor_state(state).saves[game_id].running = RunningSave{std::move(save), written->get_future().share()};
    ui::start_job(
        [library, game_id, edits = std::move(edits), written] {
            auto outcome = save_game_edits_job(library, game_id, edits);
            written->set_value(outcome);
            return outcome;
        },
        [game_id](std::expected<int, std::string> outcome) { game_edits_saved(game_id, outcome); });
}

void game_edits_saved(std::int64_t game_id, const std::expected<int, std::string>& outcome) {
    ui::with_ui_state([&](UiState& state) {
        EditorState& editor = editor_state(state);
        GameSaves& saves = editor.saves[game_id];
        if (!saves.running) return;
        const PendingSave save = std::move(saves.running->save);
        saves.running.reset();
        const bool saved = outcome && *outcome == 1;
        if (!outcome) keep_unwritten_save(state, game_id, save, outcome.error());
        // Only a save that committed makes its values the stored ones; a failed one leaves the form
        // unsaved, so Revert and the next save still see the difference. The personal fields count
        // only while the form shows the person they were saved for.
        if (saved && editor.form_game == game_id && editor.stored) {
            GameFields fields = save.edits.fields;
            if (save.edits.profile_id.value_or(editor.stored_profile) != editor.stored_profile) fields &= ~PERSONAL_FIELDS;
            editor.stored = with_fields(*editor.stored, save.form, fields);
        }
        if (saved && state.grid_model) {
            ui::grid_model::grid_model_reset(*state.grid_model, false);
            ui::update_visible_range(state, true);
            screens::request_library_query(state);
        }
        ui::MainWindow* window = state.window.upgrade();
        const bool showing = window && state.editor_has_game && state.editor_game_id == game_id;
        if (showing) {
            window->state().set_editor_status(QString::fromStdString(save_outcome_message(outcome)));
            if (saved && save.edits.fields.test(storage::bit(GameField::Title)))
                window->state().set_editor_game_title(QString::fromStdString(save.edits.title));
        }
        // Details read for the picked game before this commit may be on their way to an empty form.
        if (saved && showing && editor.form_game != game_id) refresh_editor_record(state);

        if (!saves.queued.empty()) {
            PendingSave next = std::move(saves.queued.front());
            saves.queued.erase(saves.queued.begin());
            if (showing) window->state().set_editor_status(QStringLiteral("Saving…"));
            return start_save(state, game_id, std::move(next));
        }
        const bool revert = saves.revert_after;
        editor.saves.erase(game_id);
        if (revert && showing && editor.form_game == game_id && editor.stored) revert_details_form(state);
    });
}

}  // namespace

std::expected<int, std::string> save_game_edits_job(const std::filesystem::path& library, std::int64_t game_id,
                                                    const storage::GameEdits& edits) {
    auto conn = storage::open_library_db(library);
    if (!conn) return std::unexpected(conn.error().message);
    auto saved = storage::save_game_edits(*conn, game_id, edits);
    if (!saved) return std::unexpected(saved.error().message);
    return *saved;
}

void submit_game_edits(UiState& state, std::int64_t game_id, PendingSave save) {
    GameSaves& saves = editor_state(state).saves[game_id];
    if (saves.running) {
        // The newer form holds the older one's values in the fields it did not change, so checking
        // both forms' fields on it gives the two saves as one.
        if (!saves.queued.empty() && saves.queued.back().edits.profile_id == save.edits.profile_id) {
            PendingSave& waiting = saves.queued.back();
            CheckedFields joined = check_editor_fields(save.form, waiting.edits.fields | save.edits.fields);
            joined.edits.profile_id = save.edits.profile_id;
            waiting = PendingSave{std::move(save.form), std::move(joined.edits)};
            return;
        }
        saves.queued.push_back(std::move(save));
        return;
    }
    start_save(state, game_id, std::move(save));
}

std::string save_outcome_message(const std::expected<int, std::string>& outcome) {
    if (!outcome) return fmt::format("Couldn't save, and nothing was changed: {}", outcome.error());
    if (*outcome == 0) return "That game is no longer in the library.";
    return "Saved.";
}

}  // namespace velto::screens
