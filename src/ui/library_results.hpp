// Applying the database thread's answers on the UI thread.
#pragma once

#include "backend/db_thread.hpp"

namespace velto::ui {

struct UiState;

/// The database thread's sink: posts each answer to the UI thread, or drops it when no event loop
/// can run it. Never blocks.
void post_page_result(backend::DbResult result);

/// Applies one answer: a query answer only when it answers the newest query, the lists always;
/// errors are logged. Does nothing after shut-down.
void library_page_loaded(backend::DbResult result);

/// Submits the state's filters and sort order as the newest query.
void request_library_query(UiState& state);

}  // namespace velto::ui
