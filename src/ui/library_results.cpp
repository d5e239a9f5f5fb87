// The UI side of the database thread: its sink, the continuation of its answers, the query request.
#include "ui/library_results.hpp"

#include "logging/logging.hpp"
#include "ui/main_window.hpp"
#include "ui/table_cell_texts.hpp"
#include "ui/ui_proxy.hpp"
#include "ui/ui_state.hpp"
#include "ui/visible_range.hpp"

#include <QQmlEngine>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <variant>

namespace velto::ui {

namespace {

double grid_row_height(const UiState& state) {
    MainWindow* window = state.window.upgrade();
    return window ? std::max<double>(window->state().grid_row_height(), 1.0) : 1.0;
}

/// Where the selected game is in `new_ids`; the first game when it is not there.
std::uint64_t kept_selection(const UiState& state, const std::vector<std::int64_t>& new_ids) {
    const auto& old_ids = *state.grid_model->ids;
    if (state.selection < state.grid_model->count && state.selection < old_ids.size()) {
        const auto found = std::ranges::find(new_ids, old_ids[state.selection]);
        if (found != new_ids.end()) return static_cast<std::uint64_t>(found - new_ids.begin());
    }
    return 0;
}

/// The scroll position that makes the row of game `selection` the top row, as far as `count` games allow.
double selection_at_top(const UiState& state, std::uint64_t selection, std::uint64_t count) {
    const double h = grid_row_height(state);
    const std::uint64_t columns = std::max<std::uint64_t>(state.columns, 1);
    const double content = static_cast<double>((count + columns - 1) / columns) * h;
    return std::min(std::max(content - std::max(state.viewport_height, 1.0), 0.0),
                    static_cast<double>(selection / columns) * h);
}

/// The pages that the rows in view of the incoming result need and that have not arrived.
std::vector<std::uint64_t> incoming_pages_missing(const UiState& state) {
    const IncomingResult& incoming = *state.incoming_result;
    const std::vector<std::int64_t>& ids = *incoming.done.ids;
    const std::uint64_t count = ids.size();
    const std::uint64_t columns = std::max<std::uint64_t>(state.columns, 1);
    const double h = grid_row_height(state);
    const double top = selection_at_top(state, kept_selection(state, ids), count);
    const auto first = static_cast<std::uint64_t>(std::floor(top / h));
    const auto end = static_cast<std::uint64_t>(std::ceil((top + std::max(state.viewport_height, 1.0)) / h));
    std::vector<std::uint64_t> missing;
    for (std::uint64_t index = first * columns; index < std::min(count, end * columns); index += storage::PAGE) {
        const std::uint64_t page = index / storage::PAGE;
        if (!incoming.pages.contains(page) && std::ranges::find(missing, page) == missing.end()) missing.push_back(page);
    }
    // The last row in view may reach into one page more than the steps above met.
    if (const std::uint64_t last = std::min(count, end * columns); last > first * columns) {
        const std::uint64_t page = (last - 1) / storage::PAGE;
        if (!incoming.pages.contains(page) && std::ranges::find(missing, page) == missing.end()) missing.push_back(page);
    }
    return missing;
}

/// Scrolls so that the selected game's row is the top row, as far as the content allows.
void place_selection_at_top(UiState& state) {
    const std::uint64_t columns = std::max<std::uint64_t>(state.columns, 1);
    state.viewport_height = std::max(state.viewport_height, 1.0);
    state.content_height = static_cast<double>((state.game_count + columns - 1) / columns) * grid_row_height(state);
    const double position = selection_at_top(state, state.selection, state.game_count);
    state.scroll_y = state.scroll_target = position;
    if (MainWindow* window = state.window.upgrade()) window->state().set_grid_viewport_y(-position);
}

/// Shows the incoming result once its rows in view have their games, in one reset of the grid.
bool show_incoming_when_ready(UiState& state) {
    if (state.grid_model && !state.grid_laid_out && !state.incoming_result->done.ids->empty()) return false;
    if (state.grid_model && !incoming_pages_missing(state).empty()) return false;
    IncomingResult incoming = std::move(*state.incoming_result);
    state.incoming_result.reset();
    backend::db_result::QueryDone& done = incoming.done;
    const std::uint64_t count = done.ids->size();
    if (state.grid_model) {
        state.selection = kept_selection(state, *done.ids);
        grid_model::grid_model_set_ids(*state.grid_model, done.ids, count, done.generation, state.columns,
                                       std::move(incoming.pages));
    }
    state.query_result = QueryResult{std::move(done.ids), std::move(done.initials)};
    state.result_known = true;
    if (state.footer_notice && state.footer_notice->read_error) state.footer_notice.reset();
    state.scroll_y = state.scroll_target = 0;
    relayout_grid(state);
    state.game_count = count;
    place_selection_at_top(state);
    update_visible_range(state, false);
    update_visible_range(state, true);
    return true;
}

struct Apply {
    UiState& state;

    void operator()(backend::db_result::QueryDone& done) const {
        if (!state.db || done.generation != state.db->generation) return;  // an older query's answer
        if (!done.ids) done.ids = std::make_shared<const std::vector<std::int64_t>>();
        logging::target("velto::ui").info(
            "browse took {} ms", std::chrono::duration_cast<std::chrono::milliseconds>(done.elapsed).count());
        state.incoming_result = IncomingResult{std::move(done), {}};
        if (auto& first = state.incoming_result->done.first_page) {
            state.incoming_result->pages.emplace(0, std::move(*first));
            first.reset();
        }
        if (!show_incoming_when_ready(state)) request_incoming_pages(state);
    }
    void operator()(backend::db_result::Page& page) const {
        if (state.incoming_result && page.generation == state.incoming_result->done.generation) {
            state.incoming_result->pages.emplace(page.page, std::move(page.rows));
            show_incoming_when_ready(state);
            return;
        }
        // A page belongs to the ids the model holds, which until the newest query's answer is
        // shown are still an older result's.
        if (!state.grid_model || page.generation != state.grid_model->generation) return;
        if (state.grid_model->pages.contains(page.page)) return;
        grid_model::grid_model_apply_page(*state.grid_model, page.page, std::move(page.rows), state.keep_pages);
        update_visible_range(state, true);
    }

    void operator()(backend::db_result::Lists& lists) const {
        const std::uint64_t platforms = state.filter_lists.platforms.size();
        const storage::Collection* shown = nullptr;
        if (state.chooser_index > platforms && state.chooser_index - platforms - 1 < state.collections.size())
            shown = &state.collections[state.chooser_index - platforms - 1];
        const std::optional<std::int64_t> shown_id = shown ? std::optional(shown->id) : std::nullopt;
        const bool shown_smart = shown && shown->rules;
        state.filter_lists = FilterLists{std::move(lists.platforms), std::move(lists.sources)};
        state.collections = std::move(lists.collections);
        if (!shown_id) return;
        // The chooser follows the collection it shows to its new place (a rename can move it); when the
        // collection is gone, the view goes back to all platforms.
        const auto found = std::ranges::find(state.collections, *shown_id, &storage::Collection::id);
        if (found != state.collections.end()) {
            state.chooser_index = state.filter_lists.platforms.size() + 1 +
                                  static_cast<std::uint64_t>(found - state.collections.begin());
            return;
        }
        state.chooser_index = 0;
        state.library_query.platform_id.reset();
        state.library_query.collection_id.reset();
        if (shown_smart) state.library_query.rules = {};
        request_library_query(state);
    }
    void operator()(backend::db_result::Details& details) const {
        if (state.details_arrived) state.details_arrived(state, details);
    }
    void operator()(backend::db_result::Error& error) const {
        // What showed stays; the footer says why nothing new came.
        state.footer_notice = UiState::FooterNotice{library_read_failure(error.message), state.selection,
                                                    state.game_count, true};
        if (error.details_game_id) {
            logging::target("velto::ui").error("details of game {} could not be read: {}", *error.details_game_id,
                                               error.message);
            // Each screen that waits for the record stops waiting.
            if (state.details_failed) state.details_failed(state, *error.details_game_id, error.message);
            return;
        }
        logging::target("velto::ui").error("library query failed: {}", error.message);
        // A library that never answered says so in place of the empty notice.
        if (!state.result_known) state.library_error = std::move(error.message);
    }
    void operator()(backend::db_result::SettingWriteFailed& failed) const {
        logging::target("velto::ui").error("Couldn't save that setting: {} ({})", failed.message, failed.key);
        if (state.setting_write_failed) state.setting_write_failed(state, failed);
    }
};

}  // namespace

std::string library_read_failure(const std::string& message) { return "Could not read the library: " + message; }

void post_page_result(backend::DbResult result) {
    // The titles of a page are laid out here, on the database thread, rather than on the interface
    // thread as the page's rows scroll into view.
    std::shared_ptr<const TableCellTexts::PreparedTitles> titles;
    if (const auto* page = std::get_if<backend::db_result::Page>(&result)) titles = TableCellTexts::prepare_titles(page->rows);
    if (const auto* done = std::get_if<backend::db_result::QueryDone>(&result); done && done->first_page)
        titles = TableCellTexts::prepare_titles(*done->first_page);
    post_to_ui([result = std::move(result), titles = std::move(titles)]() mutable {
        TableCellTexts::keep_prepared_titles(titles);
        library_page_loaded(std::move(result));
    });
}

void library_page_loaded(backend::DbResult result) {
    with_ui_state([&](UiState& state) {
        std::visit(Apply{state}, result);
        if (state.library_result_applied) state.library_result_applied(state);
    });
}

void release_evicted_covers(UiState& state, std::uint64_t evicted_bytes) {
    state.covers_evicted_since_collection += evicted_bytes;
    if (state.covers_evicted_since_collection < state.collect_after_evicted_bytes) return;
    state.covers_evicted_since_collection = 0;
    // Run on its own turn of the event loop, with the state not borrowed, in case what the engine
    // releases runs a handler.
    if (!ui_proxy_ready()) return;
    post_to_ui([window = state.window] {
        if (MainWindow* shown = window.upgrade()) shown->engine().collectGarbage();
    });
}

void post_image_results() {
    if (ui_proxy_ready()) post_to_ui(&image_results_ready);
}

void image_results_ready() {
    with_ui_state([](UiState& state) {
        if (!state.image_workers || !state.grid_model) return;
        ImageQueue& queue = *state.image_workers->queue;
        std::vector<ImageResult> results = image_queue_take_results(queue, RESULTS_PER_TURN);
        if (results.empty()) return;
        grid_model::GridModel& model = *state.grid_model;
        const std::uint64_t cached_before = model.cover_bytes;
        std::uint64_t stored = 0;
        for (ImageResult& result : results) {
            // Asked for before the covers were dropped: the picture may be the one that was replaced.
            if (result.generation != model.cover_generation) continue;
            // A picture without its drawn form never takes the place of a better form of the same
            // cover: one stored already, or one still on its way for this generation (a row asked for
            // ahead of the view and again once in view is decoded twice, and the first decode may
            // finish last). Storing it would show the tiles in view a picture that the renderer
            // converts on the UI thread.
            if (result.outcome && result.drawn.isNull() &&
                (grid_model::grid_model_has_cover(model, result.game_id) ||
                 image_queue_drawn_form_coming(queue, result.game_id, result.generation)))
                continue;
            if (result.outcome) {
                const auto& pixels = *result.outcome;
                const std::uint64_t bytes = std::uint64_t{pixels.width} * pixels.height * 3;
                grid_model::grid_model_apply_cover(model, result.game_id, pixels.to_image(), bytes, std::move(result.drawn));
                stored += bytes;
            } else {
                logging::target("velto::ui").warn("cover for game {} could not be read: {}", result.game_id,
                                                  result.outcome.error());
                grid_model::grid_model_apply_cover(model, result.game_id, std::nullopt, grid_model::FAILED_COVER_BYTES);
            }
        }
        release_evicted_covers(state, cached_before + stored - std::min(cached_before + stored, model.cover_bytes));
        if (image_queue_has_results(queue) && ui_proxy_ready()) post_to_ui(&image_results_ready);
        update_visible_range(state, true);
    });
}

void grid_laid_out() {
    with_ui_state([](UiState& state) {
        if (state.grid_laid_out) return;
        state.grid_laid_out = true;
        if (!state.incoming_result) return;
        if (show_incoming_when_ready(state)) {
            if (state.library_result_applied) state.library_result_applied(state);
        } else {
            request_incoming_pages(state);
        }
    });
}

void request_incoming_pages(UiState& state) {
    // Which pages are in view is known once the grid is laid out.
    if (!state.db || !state.incoming_result || !state.grid_laid_out) return;
    const backend::db_result::QueryDone& done = state.incoming_result->done;
    if (done.generation != state.db->generation) return;  // a newer query's answer takes its place
    backend::db_request_pages(*state.db, done.generation,
                              grid_model::build_page_jobs(incoming_pages_missing(state), *done.ids));
}

void request_library_query(UiState& state) {
    if (state.db) backend::db_submit_query(*state.db, state.library_query, state.sort_order);
}

}  // namespace velto::ui
