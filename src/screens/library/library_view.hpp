// The library view around the grid: the filter the UI keeps (platform or collection, Show filter,
// sort, search), sending it to the database thread, and the texts of the view (titles, sort mark,
// position and count, empty notices, the Manage footer).
#pragma once

#include "storage/collections.hpp"
#include "storage/games.hpp"
#include "storage/query.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velto::backend::db_result {
struct Details;
}

namespace velto::ui {
struct UiState;
}

namespace velto::screens {

using ui::UiState;

/// A sort order as the view shows it.
struct SortInfo {
    std::string_view name;
    std::string_view arrow;
    int column = -1;  ///< the Manage table column it marks, -1 for none
};

/// The name of the Show filter's current choice; "All games" for a choice past the stores.
std::string show_label(const UiState& state);

/// The sort order of index 0 to 7 (any other index counts as 0).
SortInfo sort_info(std::uint64_t sort_index);

/// The sort order after a click on a Manage table header column (0 Title, 1 Year, 2 Play time,
/// 3 Last played; any other column sorts by last played): a second click on Title or Year reverses.
std::uint64_t sort_after_column_click(int column, std::uint64_t sort_index);

/// Whether the filter narrows nothing.
bool is_default_filter(const storage::LibraryQuery& query);

/// "5 of 1,234" for the 5th of 1,234 games; "0 games" for an empty list.
std::string count_text(std::uint64_t selection, std::uint64_t game_count);

/// The footer: the count alone in Play mode, the count and the key hints in Manage mode.
std::string footer_text(bool play_mode, std::string_view count);

/// The two lines of the empty-list notice; both empty while there is nothing to say.
struct EmptyNotice {
    std::string title;
    std::string hint;
};
EmptyNotice empty_notice(bool library_loaded, std::uint64_t game_count, bool default_filter);

/// The chooser's entries: "All platforms", the platforms, then the collections with their mark.
std::vector<std::string> chooser_labels(std::span<const storage::NamedId> platforms,
                                        std::span<const storage::Collection> collections);

/// The Show filter's index one step forward or back, over "All games", "Installed", "Favorites",
/// "Hidden" and then the stores.
std::uint64_t step_show_index(std::uint64_t show_index, std::uint64_t stores, bool forward);

/// Submits the filter and the sort to the database thread, then updates the home row.
void request_library_query(UiState& state);

/// Lets the Manage editor follow the selection (or the selection stay on the editor's game while its
/// edits can't be saved), rewrites the view's texts in the window and lets the Play hero follow the
/// focus.
void refresh_library_view(UiState& state);

/// Shows a one-off message in the footer in place of the count and the hints, until the selection
/// or the number of games changes.
void show_footer_notice(UiState& state, std::string text);

/// Rebuilds the chooser's entries in the window's filter list.
void refresh_platform_chooser(UiState& state);

/// Chooses chooser entry `index`: a platform, a collection, or all (0, and any index past the end).
void set_platform_filter(UiState& state, std::uint64_t index);

/// Moves the Show filter one step.
void step_show_filter(UiState& state, bool forward);

/// What the view does after a database answer was applied: the chooser and the view's texts.
void library_result_applied(UiState& state);

/// What the screens do with a game's details from the database thread: the Play hero takes its own.
void details_arrived(UiState& state, const backend::db_result::Details& details);

}  // namespace velto::screens
