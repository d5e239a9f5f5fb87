// The Other stores rows, their jobs and the status line. The sign-in, the update, the installed scan
// and the sign-out all run in jobs: they reach the network, the drives or the keyring.
#include "screens/settings/other_stores.hpp"

#include "launch/links.hpp"
#include "screens/editor/editor.hpp"
#include "screens/library/library_view.hpp"
#include "screens/settings/key_fields.hpp"
#include "steam/art_files.hpp"
#include "storage/library.hpp"
#include "stores/store_config.hpp"
#include "ui/jobs.hpp"
#include "ui/ui_state.hpp"
#include "ui/visible_range.hpp"

#include <utility>

namespace velto::screens {

namespace {

// Store box art lands where the art run puts it: GOG's product pictures are wide, so they are banners.
std::expected<void, std::string> fetch_store_cover(net::HttpGet& http, const std::filesystem::path& data,
                                                   storage::Connection& conn, std::int64_t game_id,
                                                   const std::string& art_key, bool from_gog, const std::string& address) {
    // The jobs receive this function through store_job_input and call it with their own client,
    // data folder and connection, so it must get everything from its arguments and never reach for
    // the UI state.
    return steam::fetch_art_from_url(http, data, conn, game_id, art_key,
                                     from_gog ? steam::ArtKind::Banner : steam::ArtKind::Cover, address);
}

// Shared ending of the installed scan, the owned update and the sign-in. A job's callback is given
// only the result, so the state is borrowed again here for just as long as the result takes to
// apply.
void store_import_done(stores::StoreJobResult result) {
    ui::with_ui_state([&](UiState& s) { apply_store_import_result(s, std::move(result)); });
}

void open_sign_in_page(UiState& state, stores::Store store) {
    stores::SignInPage page = stores::sign_in_page(store, stores::store_config());
    // A page without an address opens no browser, but its status is still written below, so the
    // person gets an answer either way.
    if (page.address) launch::open_in_browser(*page.address);
    set_stores_status(state, std::move(page.status));
}

void sign_out(UiState&) {
    // Signing out brings no games in, so only the result's line is used, and the lists and the
    // grid are left as they are.
    ui::start_job([] { return stores::store_sign_out(); },
                  [](stores::StoreJobResult result) {
                      ui::with_ui_state([&](UiState& s) { set_stores_status(s, std::move(result.line)); });
                  });
}

}  // namespace

// Called while a job's lambda is being built, so the state is read before the job starts and the
// job works from its own input.
stores::StoreJobInput store_job_input(const UiState& state) {
    return {state.library_path(), state.data_dir, stores::store_config(), &fetch_store_cover};
}

void other_stores_row(UiState& state, std::int64_t row) {
    switch (row) {
    case 0: return open_sign_in_page(state, stores::Store::Epic);
    case 1: return activate_key_field(state, key_field::EPIC_CODE);
    case 2: return open_sign_in_page(state, stores::Store::Gog);
    case 3: return activate_key_field(state, key_field::GOG_ADDRESS);
    case 4:
        // Written before the job starts, because apply_store_import_result later replaces this
        // line with the outcome. In the other order a quick result could be overwritten by the
        // progress text.
        set_stores_status(state, std::string(stores::LOOKING_FOR_INSTALLED));
        return ui::start_job([input = store_job_input(state)] { return stores::installed_games_scan(input); },
                             &store_import_done);
    case 5:
        set_stores_status(state, std::string(stores::UPDATING_OWNED));
        return ui::start_job([input = store_job_input(state)] { return stores::run_store_update_job(input); },
                             &store_import_done);
    case 6: return sign_out(state);
    default: return;
    }
}

void submit_store_code(UiState& state, stores::Store store, std::string pasted) {
    stores::PastedCode read = stores::read_pasted_code(store, pasted);
    // The field is emptied only when a code was read, so a paste that was not understood stays
    // there to be corrected.
    if (read.code) {
        if (ui::MainWindow* window = state.window.upgrade()) {
            if (store == stores::Store::Epic) {
                window->state().set_epic_code_field_text({});
            } else {
                window->state().set_gog_address_field_text({});
            }
        }
    }
    // The status is shown for both outcomes, and before the sign-in starts, so that the job's own
    // line comes after it.
    set_stores_status(state, std::move(read.status));
    if (!read.code) return;
    // The lambda is mutable because it moves the code out of its capture; in a const lambda that
    // move would quietly become a copy. The check above guarantees there is a code to take.
    ui::start_job([input = store_job_input(state), store, code = std::move(*read.code)]() mutable {
        return stores::run_store_sign_in_job(input, store, std::move(code));
    },
                  &store_import_done);
}

void set_stores_status(UiState& state, std::string text) {
    if (ui::MainWindow* window = state.window.upgrade()) window->state().set_stores_status(QString::fromStdString(text));
}

void apply_store_import_result(UiState& state, stores::StoreJobResult result) {
    // A failure before anything was written changes nothing but the line; one after an import
    // still shows what that import brought in.
    if (!result.failed || result.imported) {
        // A successful job gets here even if it imported nothing, and so does a failed one that
        // had already imported; a failure with no import skips to the status line.
        if (state.db) backend::db_request_lists(*state.db);
        request_library_query(state);
        if (state.grid_model) ui::grid_model::grid_model_reset(*state.grid_model, true);
        ui::update_visible_range(state, true);
        refresh_editor_record(state);
    }
    set_stores_status(state, std::move(result.line));
}

}  // namespace velto::screens
