// The UI side of the database thread: its sink, the continuation of its answers, the query request.
#include "ui/library_results.hpp"

#include "logging/logging.hpp"
#include "ui/ui_proxy.hpp"
#include "ui/ui_state.hpp"

#include <chrono>
#include <variant>

namespace velto::ui {

namespace {

struct Apply {
    UiState& state;

    void operator()(backend::db_result::QueryDone& done) const {
        if (!state.db || done.generation != state.db->generation) return;  // an older query's answer
        state.query_result = QueryResult{std::move(done.ids), std::move(done.initials)};
        state.result_known = true;
        logging::target("velto::ui").info(
            "browse took {} ms", std::chrono::duration_cast<std::chrono::milliseconds>(done.elapsed).count());
    }
    void operator()(backend::db_result::Lists& lists) const {
        state.filter_lists = FilterLists{std::move(lists.platforms), std::move(lists.sources)};
    }
    void operator()(backend::db_result::Page&) const {}
    void operator()(backend::db_result::Details&) const {}
    void operator()(backend::db_result::Error& error) const {
        logging::target("velto::ui").error("library query failed: {}", error.message);
    }
    void operator()(backend::db_result::SettingWriteFailed& failed) const {
        logging::target("velto::ui").error("Couldn't save that setting: {} ({})", failed.message, failed.key);
    }
};

}  // namespace

void post_page_result(backend::DbResult result) {
    post_to_ui([result = std::move(result)]() mutable { library_page_loaded(std::move(result)); });
}

void library_page_loaded(backend::DbResult result) {
    with_ui_state([&](UiState& state) { std::visit(Apply{state}, result); });
}

void request_library_query(UiState& state) {
    if (state.db) backend::db_submit_query(*state.db, state.library_query, state.sort_order);
}

}  // namespace velto::ui
