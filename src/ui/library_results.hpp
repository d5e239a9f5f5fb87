// Applying the database thread's answers on the UI thread.
#pragma once

#include "backend/db_thread.hpp"

#include <cstdint>
#include <string>

namespace velto::ui {

struct UiState;

/// The database thread's sink: posts each answer to the UI thread, or drops it when no event loop
/// can run it. Never blocks.
void post_page_result(backend::DbResult result);

/// What a person is told when the library could not be read: "Could not read the library: {message}".
std::string library_read_failure(const std::string& message);

/// Applies one answer: a query answer or a page only when it belongs to the newest query, the lists
/// always; errors are logged. Does nothing after shut-down. A query's answer goes to the grid only
/// once the pages of its rows in view have arrived: until then the grid shows the last result. A
/// failed read, of a query or of a game's details, shows in the footer.
void library_page_loaded(backend::DbResult result);

/// Asks for the pages that the incoming result's rows in view still need, if one is held back.
void request_incoming_pages(UiState& state);

/// The window has drawn its first frame, whose layout gave the grid its size (or the wait for it
/// ran out): a result held for it is shown. Only the first call does anything.
void grid_laid_out();

/// Counts `evicted_bytes` of covers that left the grid's cache and, once the state's
/// `collect_after_evicted_bytes` (16 MiB) of them have, posts a collection of the window's script
/// engine's garbage to the UI thread. The views' script values hold copies of the tiles
/// they showed, each with its cover, until the engine collects them, and the engine collects by the
/// growth of its own heap, which the pixels do not count towards: without this, covers the cache has
/// let go stay in memory far past its budget while the grid scrolls.
void release_evicted_covers(UiState& state, std::uint64_t evicted_bytes);

/// The image workers' wake-up: posts `image_results_ready` to the UI thread.
void post_image_results();

/// Moves up to 12 decoded covers into the grid's cache (older cover generations are dropped), posts
/// itself again while more wait, and updates the visible range.
void image_results_ready();

/// Submits the state's filters and sort order as the newest query.
void request_library_query(UiState& state);

}  // namespace velto::ui
