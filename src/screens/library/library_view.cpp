// The library view: filter changes, the query request and the view's texts.
#include "screens/library/library_view.hpp"

#include "screens/editor/editor.hpp"
#include "screens/library/play_hero.hpp"
#include "ui/grid_scroll.hpp"
#include "ui/library_results.hpp"
#include "ui/main_view.hpp"
#include "ui/qstring.hpp"
#include "ui/text_formats.hpp"
#include "ui/ui_state.hpp"
#include "ui/visible_range.hpp"

#include <fmt/format.h>

#include <array>

namespace velto::screens {

namespace {

// The position in this table is the numeric value of the sort order, since refresh_library_view
// casts state.sort_order to an index. Reordering rows would mislabel the sort, and would also
// break the indices that sort_after_column_click returns.
constexpr std::array<SortInfo, storage::SORT_ORDER_COUNT> SORTS{{
    {"Title A-Z", "▲", 0},
    {"Title Z-A", "▼", 0},
    {"Newest", "▼", 1},
    {"Oldest", "▲", 1},
    {"Last played", "▼", 3},
    {"Most played", "▼", 2},
    {"Best reviewed", "▼", -1},
    {"Recently added", "▼", -1},
}};

// The positions carry meaning: step_show_filter tests for 1, 2 and 3, and the stores follow from
// SHOW_FIXED on, so index 4 is the first store.
constexpr std::array<std::string_view, 4> SHOW_NAMES{"All games", "Installed", "Favorites", "Hidden"};
constexpr std::uint64_t SHOW_FIXED = SHOW_NAMES.size();

constexpr std::string_view MANAGE_HINTS =
    "Arrows: move · Enter: edit · Esc: back to the table · Ctrl+S: save · I: details and play · R: surprise me · "
    "/: search · F: filter · C: sort · Tab: platform · PgUp PgDn: page · [ ]: letters · M: Play · S: settings · "
    "F1: About";

// Index 0 is no filter, then come the platforms, then the collections. With 3 platforms, index 3
// is the last platform and index 4 is the first collection. The subtraction runs only once the
// index is known to lie past the platforms, so it can't wrap.
std::string chooser_label(const UiState& state) {
    const std::uint64_t index = state.chooser_index;
    const auto& platforms = state.filter_lists.platforms;
    if (index >= 1 && index <= platforms.size()) return platforms[index - 1].name;
    if (index > platforms.size() && index - platforms.size() - 1 < state.collections.size())
        return state.collections[index - platforms.size() - 1].name;
    return "All platforms";
}

// While the editor holds edits it can't save, the table's selection stays on the editor's game (as
// long as the list shows it), so the two never show different games.
void keep_selection_on_editor_game(UiState& state) {
    if (!state.grid_model) return;
    const auto index = ui::grid_model::grid_model_index_of(*state.grid_model, state.editor_game_id);
    // When the list no longer holds the editor's game, there is nothing to go back to and the
    // selection stays where it is.
    if (!index || *index == state.selection) return;
    state.selection = *index;
    ui::scroll_selection_into_view(state);
    ui::update_visible_range(state, false);
}

// The Manage editor follows the selection: the edits of the game it leaves are saved, and a new game
// asks for its details.
void follow_selection_in_editor(UiState& state) {
    // Without a grid model the count is 0, so no selection is valid and the editor ends up without
    // a game.
    const std::uint64_t ids = state.grid_model ? ui::grid_model::grid_model_ids(*state.grid_model).second : 0;
    const bool has = state.selection < ids;
    const std::int64_t id = has ? (*state.grid_model->ids)[state.selection] : 0;
    // With no game selected, it is a change only if the editor still holds one; the placeholder id
    // 0 is not compared.
    const bool changed = has ? !(state.editor_has_game && id == state.editor_game_id) : state.editor_has_game;
    if (!changed) return;
    // Saving comes before the editor's id is replaced below, because keep_selection_on_editor_game
    // looks up the old id to put the selection back.
    if (!save_edits_before_leaving(state)) return keep_selection_on_editor_game(state);
    // The person picked the game the editor held, not the one it goes to now (a save or a change
    // moved that game out of the view): the keyboard goes to the table, so that no key meant for
    // the old game is typed into a field of the new one.
    if (ui::MainWindow* window = state.window.upgrade(); window && ui::main_view_editor_has_focus(*window))
        ui::main_view_focus_grid(*window);
    state.editor_has_game = has;
    state.editor_game_id = id;
    editor_game_bound(state);
    if (has) read_editor_game(state);
}

}  // namespace

std::string show_label(const UiState& state) {
    if (state.show_index < SHOW_FIXED) return std::string(SHOW_NAMES[state.show_index]);
    const std::uint64_t store = state.show_index - SHOW_FIXED;
    if (store < state.filter_lists.sources.size()) return state.filter_lists.sources[store].name;
    return std::string(SHOW_NAMES[0]);
}

SortInfo sort_info(std::uint64_t sort_index) { return SORTS[sort_index < SORTS.size() ? sort_index : 0]; }

// Each column goes to its first order unless that one is already active. Year gives 2, then 3 on a
// second click, then 2 again; coming from any other order it starts at 2. The other columns have a
// single order.
std::uint64_t sort_after_column_click(int column, std::uint64_t sort_index) {
    switch (column) {
    case 0: return sort_index == 0 ? 1 : 0;
    case 1: return sort_index == 2 ? 3 : 2;
    case 2: return 5;
    default: return 4;
    }
}

bool is_default_filter(const storage::LibraryQuery& query) { return query == storage::LibraryQuery{}; }

std::string count_text(std::uint64_t selection, std::uint64_t game_count) {
    if (game_count == 0) return "0 games";
    return fmt::format("{} of {}", ui::format_count(selection + 1), ui::format_count(game_count));
}

std::string footer_text(bool play_mode, std::string_view count) {
    if (play_mode) return std::string(count);
    return fmt::format("{}  ·  {}", count, MANAGE_HINTS);
}

EmptyNotice empty_notice(bool library_loaded, std::uint64_t game_count, bool default_filter) {
    // Before the first result, a count of 0 says nothing about the library, so no notice is given.
    if (!library_loaded || game_count != 0) return {};
    if (default_filter)
        return {"Your library is empty",
                "Press Enter to import your Steam games, or add them any time in Settings > Steam."};
    return {"No games match", "Try a different search, or clear the filter."};
}

std::vector<std::string> chooser_labels(std::span<const storage::NamedId> platforms,
                                        std::span<const storage::Collection> collections) {
    std::vector<std::string> labels{"All platforms"};
    for (const auto& platform : platforms) labels.push_back(platform.name);
    // The entries are pushed in the order that chooser_label and set_platform_filter use to decode
    // an index, so the three must change together. The star marks a collection defined by rules,
    // the dot one without.
    for (const auto& collection : collections)
        labels.push_back(fmt::format("{} {}", collection.rules ? "✦" : "•", collection.name));
    return labels;
}

std::uint64_t step_show_index(std::uint64_t show_index, std::uint64_t stores, bool forward) {
    const std::uint64_t n = stores + SHOW_FIXED;
    // Going back adds n - 1 instead of subtracting 1, which keeps the unsigned value from wrapping
    // below 0. With 2 stores n is 6: back from 0 gives 5, the last store, and forward from 5 gives
    // 0. The first modulo brings an index left from a longer store list into range.
    return (show_index % n + (forward ? 1 : n - 1)) % n;
}

void request_library_query(UiState& state) {
    ui::request_library_query(state);
    refresh_home_rows_visibility(state);
}

void refresh_library_view(UiState& state) {
    ui::MainWindow* window = state.window.upgrade();
    if (!window) return;
    // This runs before the texts are written because it may put the selection back; the index, the
    // count and the footer below must describe the selection that remains.
    if (!state.play_mode) follow_selection_in_editor(state);
    ui::MainWindowState& props = window->state();
    props.set_details_game_index(static_cast<int>(state.selection));
    props.set_view_game_count(static_cast<int>(state.game_count));
    props.set_platform_label(QString::fromStdString(chooser_label(state)));
    props.set_list_title(QString::fromStdString(fmt::format("Show: {}", show_label(state))));
    const SortInfo sort = sort_info(static_cast<std::uint64_t>(state.sort_order));
    props.set_sort_label(QString::fromStdString(fmt::format("Sort: {}", sort.name)));
    props.set_sort_column(sort.column);
    props.set_sort_column_title(ui::to_qstring(sort.arrow));
    // The read error is shown only while no result is known. Once one is, the notice depends on
    // the count and the filter.
    const EmptyNotice notice = !state.result_known && state.library_error
                                   ? EmptyNotice{"Velto could not read this library", *state.library_error}
                                   : empty_notice(state.result_known, state.game_count,
                                                  is_default_filter(state.library_query));
    props.set_empty_title(QString::fromStdString(notice.title));
    props.set_empty_hint(QString::fromStdString(notice.hint));
    auto& footer_notice = state.footer_notice;
    // A notice belongs to the selection and count it was shown with. It is dropped before the
    // footer text is chosen, so the normal text returns in the same refresh.
    if (footer_notice && (footer_notice->selection != state.selection || footer_notice->game_count != state.game_count))
        footer_notice.reset();
    props.set_footer_text(QString::fromStdString(
        footer_notice ? footer_notice->text : footer_text(state.play_mode, count_text(state.selection, state.game_count))));
    refresh_play_hero(state);
}

void show_footer_notice(UiState& state, std::string text) {
    // The current selection and count are stored with the text, as refresh_library_view compares
    // them to decide when the notice ends.
    state.footer_notice = UiState::FooterNotice{std::move(text), state.selection, state.game_count};
    refresh_library_view(state);
}

void refresh_platform_chooser(UiState& state) {
    ui::MainWindow* window = state.window.upgrade();
    if (!window) return;
    const std::vector<std::string> labels = chooser_labels(state.filter_lists.platforms, state.collections);
    QList<ui::LibraryFilterEntry> entries;
    entries.reserve(static_cast<qsizetype>(labels.size()));
    // The chosen mark is part of each entry, so the list has to be rebuilt after a change of
    // chooser_index as well as after a change of the names.
    for (std::size_t i = 0; i < labels.size(); ++i)
        entries.push_back(ui::LibraryFilterEntry{QString::fromStdString(labels[i]), i == state.chooser_index});
    window->state().set_platform_filter_entries(std::move(entries));
}

void set_platform_filter(UiState& state, std::uint64_t index) {
    const auto& platforms = state.filter_lists.platforms;
    // Gives the collection behind a chooser index, or null for the first entry, a platform or an
    // index past the end. With 3 platforms and 2 collections, 4 and 5 give collections 0 and 1,
    // and 6 gives null.
    const auto collection_at = [&](std::uint64_t entry) -> const storage::Collection* {
        if (entry <= platforms.size() || entry - platforms.size() - 1 >= state.collections.size()) return nullptr;
        return &state.collections[entry - platforms.size() - 1];
    };
    // Looked up before chooser_index is overwritten, since the old choice decides whether the
    // query's rules go.
    const storage::Collection* previous = collection_at(state.chooser_index);
    const bool was_smart = previous != nullptr && previous->rules.has_value();

    storage::LibraryQuery& query = state.library_query;
    state.chooser_index = index;
    query.platform_id.reset();
    query.collection_id.reset();
    // Rules that came from a collection leave with it. After a platform or a collection without
    // rules, the query's rules are left as they are.
    if (was_smart) query.rules = {};
    if (index >= 1 && index <= platforms.size()) {
        query.platform_id = platforms[index - 1].id;
    } else if (const storage::Collection* chosen = collection_at(index)) {
        // A collection with rules filters through a copy of those rules in the query, one without
        // through its id; the two are not set together here.
        if (chosen->rules) {
            query.rules = *chosen->rules;
        } else {
            query.collection_id = chosen->id;
        }
    }
    // The chooser and the texts show the new choice at once, without waiting for the database to
    // answer. The query goes last, when its fields are complete.
    refresh_platform_chooser(state);
    refresh_library_view(state);
    // The namespace is spelled out because UiState belongs to velto::ui, so a plain call would
    // also find the function of the same name there through its argument.
    screens::request_library_query(state);
}

void step_show_filter(UiState& state, bool forward) {
    const auto& sources = state.filter_lists.sources;
    state.show_index = step_show_index(state.show_index, sources.size(), forward);
    storage::LibraryQuery& query = state.library_query;
    // The flags are all worked out again from the index, so at most one of them is on, and "All
    // games" or a store turns all three off.
    query.installed_only = state.show_index == 1;
    query.favorites_only = state.show_index == 2;
    query.hidden_view = state.show_index == 3;
    query.source_id.reset();
    // The step was taken over the size of this same list, so the index fits: with 2 stores, index
    // 5 is sources[1].
    if (state.show_index >= SHOW_FIXED) query.source_id = sources[state.show_index - SHOW_FIXED].id;
    refresh_library_view(state);
    screens::request_library_query(state);
}

void library_result_applied(UiState& state) {
    refresh_platform_chooser(state);
    refresh_library_view(state);
}

// Both calls compare the details with the hero's game themselves, so a late answer for a game the
// hero has left changes neither the hero nor its trailer.
void details_arrived(UiState& state, const backend::db_result::Details& details) {
    apply_hero_details(state, details);
    hero_details_arrived(state, details);
}

}  // namespace velto::screens
