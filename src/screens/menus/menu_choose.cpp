// What choosing each kind of menu row does, the Filters menu and the game menu.
#include "screens/menus/menu_choose.hpp"

#include "logging/logging.hpp"
#include "screens/dispatcher.hpp"
#include "screens/editor/editor.hpp"
#include "screens/library/library_view.hpp"
#include "screens/menus/menu_overlay.hpp"
#include "screens/menus/organize_jobs.hpp"
#include "screens/menus/profiles.hpp"
#include "screens/screen_entries.hpp"
#include "ui/main_view.hpp"
#include "ui/ui_state.hpp"

#include <algorithm>

namespace velto::screens {

namespace {

using ui::TextEntryPurpose;
using ui::menus::GameMenuData;

// Carries out the row a person chooses. choose_menu_row copies the row and visits it with Choose,
// whose overload for that row type changes the menu's game data or the library rules, or hands
// over to a job, a text entry or another screen. Rows that change the rules finish in
// apply_rules_change, so the view, the query and the menu follow together. The Filters menu is
// also built here, and its rows depend on where the platform chooser stands. Everything works on
// the shared UiState, so a value must be written there before the menu is refreshed.
constexpr std::array<std::int64_t, 5> STAR_CHOICES{1, 2, 3, 4, 5};
constexpr std::array<std::int64_t, 6> DECADES{1970, 1980, 1990, 2000, 2010, 2020};
// The menu text and the suggested collection name test for "full" and word every other set value
// as the weaker choice, so a third value here needs its own text in both.
const std::array<std::string, 2> CONTROLLER_CHOICES{"any", "full"};
// As with the controller values, only "verified" is tested for where the texts are made.
const std::array<std::string, 2> DECK_CHOICES{"playable", "verified"};

// Lets T be deduced from the array, which a direct call to cycle_choice would not do through a
// span. For the five star choices, no value steps back to 5 ((0 + 5) % 6 = 5) and 5 steps forward
// to no value ((5 + 1) % 6 = 0).
template <class T, std::size_t N>
std::optional<T> step(const std::array<T, N>& choices, const std::optional<T>& current, bool forward) {
    return cycle_choice(std::span<const T>(choices), current, forward);
}

// The text is taken by value, so closing the overlay cannot change it even when it was made from
// menu state.
void open_entry(UiState& state, TextEntryPurpose purpose, std::string text) {
    close_overlay(state);
    open_text_entry(state, purpose, std::move(text));
}

// An id that is not in the list gives an empty name, and the rename entry then starts blank.
std::string collection_name(const UiState& state, std::int64_t id) {
    const auto found = std::ranges::find(state.collections, id, &storage::Collection::id);
    return found == state.collections.end() ? std::string() : found->name;
}

// Visitor with one overload for each row type; std::visit does not compile if a type is left
// without one. The index is kept because the rows that ask for a second press write themselves
// back into the menu. Rows that toggle ignore the direction, so Left and Right do the same to
// them.
struct Choose {
    UiState& state;
    std::uint64_t index;
    bool forward;

    // Points into state.menu, so the pointer must not be used once the menu state has been
    // replaced. Null means that the open menu belongs to no game.
    GameMenuData* game() const { return state.menu.game ? &*state.menu.game : nullptr; }
    storage::Rules& rules() const { return state.library_query.rules; }
    void rules_changed() const { apply_rules_change(state); }

    void operator()(const row::ToggleFavorite&) const {
        GameMenuData* g = game();
        if (!g) return;
        g->favorite = !g->favorite;
        // The flag is already flipped here, so negating it gives the value from before: going from
        // false to true passes true first and false second.
        write_menu_game_flag(state, g->game_id, {storage::ProfileGameChange::Favorite{g->favorite}},
                             {storage::ProfileGameChange::Favorite{!g->favorite}});
        refresh_menu_overlay(state);
    }
    void operator()(const row::ToggleHidden&) const {
        GameMenuData* g = game();
        if (!g) return;
        g->hidden = !g->hidden;
        write_menu_game_flag(state, g->game_id, {storage::ProfileGameChange::Hidden{g->hidden}},
                             {storage::ProfileGameChange::Hidden{!g->hidden}});
        // The game may leave the list that is shown, so the menu closes rather than refreshes.
        close_overlay(state);
    }
    void operator()(const row::GameStatus&) const {
        GameMenuData* g = game();
        if (!g) return;
        // Held in a named variable because the span below only refers to the strings and does not
        // own them.
        const std::vector<std::string> keys = status_choice_values();
        // Copied before the step, which overwrites the only other record of the old status.
        const std::optional<std::string> before = g->status;
        g->status = cycle_choice(std::span<const std::string>(keys), g->status, forward);
        write_menu_game_flag(state, g->game_id, {storage::ProfileGameChange::Status{g->status}},
                             {storage::ProfileGameChange::Status{before}});
        refresh_menu_overlay(state);
    }
    void operator()(const row::CollectionMember& r) const {
        GameMenuData* g = game();
        if (!g) return;
        const auto found = std::ranges::find(g->collections, r.collection);
        // True when the game is about to join, so it is the membership after the press. With
        // collections 3 and 8, choosing 5 finds nothing and adds it (true), while choosing 8
        // erases it (false). The job receives this same value.
        const bool member = found == g->collections.end();
        if (member) {
            g->collections.push_back(r.collection);
        } else {
            g->collections.erase(found);
        }
        refresh_menu_overlay(state);
        start_collection_membership_job(state, r.collection, g->game_id, member);
    }
    void operator()(const row::NewCollection&) const {
        TextEntryPurpose::NewCollection purpose;
        // The row also works without a game; the purpose then keeps its default of no game to add.
        if (const GameMenuData* g = game()) {
            purpose.add_game = true;
            purpose.game_id = g->game_id;
        }
        open_entry(state, purpose, {});
    }
    void operator()(const row::DetailsAndPlay&) const {
        const GameMenuData* g = game();
        std::optional<std::uint64_t> position;
        // Looked up before the overlay closes, because g points into the menu state. A game that
        // is not in the grid has no position, and then the menu just closes.
        if (g && state.grid_model) position = ui::grid_model::grid_model_index_of(*state.grid_model, g->game_id);
        close_overlay(state);
        if (position) open_game_details(state, *position);
    }
    void operator()(const row::Show&) const {
        step_show_filter(state, forward);
        refresh_menu_overlay(state);
    }
    void operator()(const row::Sort&) const {
        const auto n = static_cast<std::uint8_t>(storage::SORT_ORDER_COUNT);
        const auto sort = static_cast<std::uint8_t>(state.sort_order);
        // Stepping back adds n - 1 rather than taking one away, so the remainder cannot be
        // negative: with n = 4, order 0 goes to (0 + 3) % 4 = 3. Unlike a rule, the sort order has
        // no empty position. The cast back needs the orders to be numbered from 0 without gaps.
        state.sort_order = static_cast<storage::SortOrder>((sort + (forward ? 1 : n - 1)) % n);
        refresh_library_view(state);
        request_library_query(state);
        refresh_menu_overlay(state);
    }
    void operator()(const row::RuleStatus&) const {
        const std::vector<std::string> keys = status_choice_values();
        rules().status = cycle_choice(std::span<const std::string>(keys), rules().status, forward);
        rules_changed();
    }
    void operator()(const row::RuleStars&) const {
        rules().min_stars = step(STAR_CHOICES, rules().min_stars, forward);
        rules_changed();
    }
    void operator()(const row::RuleTag&) const {
        rules().tag = cycle_choice(std::span<const std::string>(state.menu.choices), rules().tag, forward);
        rules_changed();
    }
    void operator()(const row::RuleDeveloper&) const {
        // Holds at most one name, so the rule switches between that developer and none in either
        // direction. A rule set to some other developer counts as empty and moves to this one: (0
        // + 1) % 2 = 1. Without a name the step can only give no value.
        std::vector<std::string> known;
        if (state.menu.made_by) known.push_back(*state.menu.made_by);
        rules().developer = cycle_choice(std::span<const std::string>(known), rules().developer, forward);
        rules_changed();
    }
    void operator()(const row::RuleYears&) const {
        rules().year_from = step(DECADES, rules().year_from, forward);
        // Cleared first so that stepping to the empty position removes both ends of the range, not
        // just the start.
        rules().year_to.reset();
        // Both ends are included in the decade: 1990 gives 1990 to 1999.
        if (rules().year_from) rules().year_to = *rules().year_from + 9;
        rules_changed();
    }
    void operator()(const row::RuleController&) const {
        rules().controller = step(CONTROLLER_CHOICES, rules().controller, forward);
        rules_changed();
    }
    void operator()(const row::RuleDeck&) const {
        rules().deck = step(DECK_CHOICES, rules().deck, forward);
        rules_changed();
    }
    void operator()(const row::RuleNeverPlayed&) const {
        rules().never_played = !rules().never_played;
        rules_changed();
    }
    void operator()(const row::ClearRules&) const {
        // Assigns through the reference into library_query, so every rule goes at once. The sort
        // order is kept outside the rules and stays as it is.
        rules() = storage::Rules{};
        rules_changed();
    }
    void operator()(const row::SaveSmartCollection&) const {
        open_entry(state, TextEntryPurpose::SmartCollection{}, smart_collection_name(rules()));
    }
    void operator()(const row::RenameCollection& r) const {
        open_entry(state, TextEntryPurpose::RenameCollection{r.collection},
                   collection_name(state, r.collection));
    }
    // Does not close the menu itself, since choose_main_menu_entry does that first.
    void operator()(const row::MainMenuEntry& r) const { choose_main_menu_entry(state, r.entry); }
    void operator()(const row::Info&) const {}
    void operator()(const row::PanelItem& r) const { open_store_page(state, r.app_id); }
    void operator()(const row::EditField& r) const { edit_game_field_text(state, r.field, editor_field_text(state, r.field)); }
    // Five positions: not set and the four statuses. The number must match the length of
    // EDIT_STATUS_TEXTS, which turns the same index into words.
    void operator()(const row::EditStatus&) const { step_editor_choice(5, &ui::MainWindowState::editor_status_index,
                                                                       &ui::MainWindowState::set_editor_status_index); }
    // Six positions: none, then one to five stars.
    void operator()(const row::EditStars&) const { step_editor_choice(6, &ui::MainWindowState::editor_stars_index,
                                                                      &ui::MainWindowState::set_editor_stars_index); }
    void operator()(const row::Profile& r) const { start_switch_profile_job(state, r.id); }
    void operator()(const row::AddProfile&) const { open_entry(state, TextEntryPurpose::AddProfile{}, {}); }
    void operator()(const row::RenameProfile&) const {
        open_entry(state, TextEntryPurpose::RenameProfile{state.current_profile_id},
                   current_profile_name(state));
    }
    void operator()(const row::RemoveProfile& r) const {
        if (r.armed) return start_remove_profile_job(state, state.current_profile_id);
        // The first press only arms the row in place, and its text then asks for a second press.
        // The row r refers to is the copy made in choose_menu_row, so this assignment leaves r
        // intact.
        state.menu.rows[index] = row::RemoveProfile{true};
        refresh_menu_overlay(state);
    }
    void operator()(const row::DeleteCollection& r) const {
        if (!r.armed) {
            state.menu.rows[index] = row::DeleteCollection{r.collection, true};
            return refresh_menu_overlay(state);
        }
        close_overlay(state);
        // The row is offered while the chooser stands on this collection, so the filter is moved
        // away before the deletion starts. Reading r.collection after the overlay has closed works
        // because r is a copy held by the caller.
        set_platform_filter(state, 0);
        start_delete_collection_job(state, r.collection);
    }

    // The editor's choice steps on the window's own integer; the editor saves it as it saves a typed field.
    template <class Get, class Set>
    void step_editor_choice(int modulus, Get get, Set set) const {
        if (ui::MainWindow* window = state.window.upgrade()) {
            ui::MainWindowState& props = window->state();
            // Both branches wrap round within 0 to modulus - 1: for status, 4 goes forward to 0,
            // and 0 goes back to (0 + 5 - 1) % 5 = 4.
            const int s = (props.*get)();
            (props.*set)(forward ? (s + 1) % modulus : (s + modulus - 1) % modulus);
        }
        save_details_form(state);
        // The menu reads status and stars back from the window's properties, so this has to follow
        // the setter above.
        refresh_menu_overlay(state);
    }
};

}  // namespace

void choose_menu_row(UiState& state, std::uint64_t index, bool forward) {
    // Also covers an empty menu, where the focus is 0 but there is no row to run.
    if (index >= state.menu.rows.size()) return;
    const MenuRow chosen = state.menu.rows[index];  // some actions replace the rows
    std::visit(Choose{state, index, forward}, chosen);
}

// Call this after the rules are written, because the menu texts are made from the rules as they
// stand at that moment.
void apply_rules_change(UiState& state) {
    refresh_library_view(state);
    request_library_query(state);
    refresh_menu_overlay(state);
}

void edit_game_field_text(UiState& state, std::uint8_t field, std::string text) {
    open_entry(state, TextEntryPurpose::EditField{TextEntryPurpose::Field::Editor, field}, std::move(text));
}

std::vector<MenuRow> filters_menu_rows(const UiState& state) {
    std::vector<MenuRow> rows{row::Show{},          row::Sort{},           row::RuleStatus{},     row::RuleStars{},
                              row::RuleTag{},       row::RuleDeveloper{},  row::RuleYears{},      row::RuleController{},
                              row::RuleDeck{},      row::RuleNeverPlayed{}, row::ClearRules{},    row::SaveSmartCollection{}};
    const std::uint64_t p = state.chooser_index;
    const std::uint64_t platforms = state.filter_lists.platforms.size();
    // Collections follow the platforms in the chooser, which begins with one position of its own.
    // With 3 platforms and 2 collections, positions 4 and 5 are collections 0 and 1, and 0 to 3
    // and 6 add no rows. The first test must stay first, as it keeps the unsigned subtraction from
    // wrapping round.
    if (p > platforms && p - platforms - 1 < state.collections.size()) {
        const std::int64_t id = state.collections[p - platforms - 1].id;
        rows.emplace_back(row::RenameCollection{id});
        rows.emplace_back(row::DeleteCollection{id, false});
    }
    return rows;
}

void open_filters_menu(UiState& state) {
    std::optional<storage::GameRow> selected;
    if (state.grid_model) selected = ui::grid_model::grid_model_cached_row(*state.grid_model, state.selection);
    // Clears the title and game of an earlier menu; heading_of shows "Filters" only when both are
    // absent.
    state.menu = {};
    state.menu.rows = filters_menu_rows(state);
    // Must come after the reset, which would discard it. Without a cached row for the selection,
    // the developer rule has no name to offer.
    if (selected) state.menu.made_by = selected->developer;
    state.overlay = {ui::OverlayKind::Menu, 0};
    refresh_menu_overlay(state);
    if (ui::MainWindow* window = state.window.upgrade()) ui::main_view_focus_menu(*window);
    start_filter_choices_job(state, selected ? std::optional<std::int64_t>(selected->id) : std::nullopt);
}

void request_game_menu(UiState& state, std::uint64_t index) {
    if (!state.grid_model) return;
    const auto [ids, count] = ui::grid_model::grid_model_ids(*state.grid_model);
    // The index must lie within both the reported count and the list itself, so one past either
    // end does nothing.
    if (!ids || index >= count || index >= ids->size()) return;
    start_game_menu_data_job(state, (*ids)[index]);
}

}  // namespace velto::screens
