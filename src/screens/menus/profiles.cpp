// The people menu and the profile jobs with their continuations.
#include "screens/menus/profiles.hpp"

#include "logging/logging.hpp"
#include "screens/editor/editor.hpp"
#include "screens/home/recent_games.hpp"
#include "screens/library/library_view.hpp"
#include "screens/menus/menu_overlay.hpp"
#include "screens/menus/menu_rows.hpp"
#include "screens/screen_entries.hpp"
#include "storage/library.hpp"
#include "ui/jobs.hpp"
#include "ui/ui_state.hpp"
#include "ui/visible_range.hpp"

#include <fmt/format.h>

namespace velto::screens {

namespace {

using storage::Connection;
using storage::Result;

// Reads and changes the household's people on jobs and brings the menu, the greeting and the
// personal views into line with the result. Changes run through start_change, which hands over the
// editor's edits first, then refreshes the lists, grid, recent games and editor record. After that
// it either loads the people again and reopens the menu, or closes it and greets the current
// person. Plain reads run through start_load, whose continuation decides whether a menu opens. The
// state's people list and current id are set together, from one reading.
constexpr std::string_view PEOPLE_TITLE = "Who's playing?";
// The two texts say the same for two ways of input: the first names controller buttons, the second
// keyboard keys.
constexpr MenuHint PEOPLE_HINT{
    "Each person has their own favorites, hidden games, status, stars, notes and collections. A chooses. B closes.",
    "Each person has their own favorites, hidden games, status, stars, notes and collections. Enter chooses. "
    "Escape closes."};

/// What a change continuation does after it succeeded: show the menu again, or close it and greet.
enum class After { Reopen, Greet };

// Before the household changes, the editor saves what was typed for the person whose values it
// shows; once it has changed, the editor shows the current person's.
template <class Work>
void start_change(UiState& state, After after, Work work) {
    // Has to come before the job starts, because after a switch the typed values would belong to
    // someone who is no longer the current person.
    hand_over_editor_edits(state);
    ui::start_job(
        [path = state.library_path(), work = std::move(work)]() -> Result<Household> {
            auto conn = storage::open_library_db(path);
            if (!conn) return std::unexpected(conn.error());
            return work(*conn);
        },
        [after](Result<Household> outcome) {
            ui::with_ui_state([&](UiState& s) {
                // A failed change leaves here before any refresh, so the views and the open menu
                // stay as they were.
                if (!outcome) return show_status_message(s, "Couldn't change that: " + outcome.error().message);
                // Collections, flags and play lists are personal, so each view that shows them is
                // asked to refresh, even when the change was only a new name.
                if (s.db) backend::db_request_lists(*s.db);
                set_platform_filter(s, 0);
                refresh_editor_record(s);
                // The grid drops what it holds before the visible range is updated, the same order
                // as in reload_after_personal_change.
                if (s.grid_model) ui::grid_model::grid_model_reset(*s.grid_model, false);
                ui::update_visible_range(s, true);
                load_recent_games(s);
                // The people in `outcome` aren't used on this path, because the load job reads
                // them again. That is why the rename and remove work can return an empty
                // Household.
                if (after == After::Reopen) return start_profiles_load_job(s);
                close_overlay(s);
                // The greeting needs a person with the current id in the list just read. Without
                // one the menu is closed, but the state's people stay unchanged and nobody is
                // greeted.
                auto current = find_profile(outcome->people, outcome->current);
                if (!current) return;
                s.profiles = std::move(outcome->people);
                s.current_profile_id = current->id;
                show_status_message(s, fmt::format("Hi, {}.", current->name));
            });
        });
}

// The shared reading behind the menu and the start-up check. It passes failures on as well, so
// each continuation has to test the result before using it.
template <class Continuation>
void start_load(UiState& state, Continuation continuation) {
    ui::start_job(
        [path = state.library_path()]() -> Result<Household> {
            auto conn = storage::open_library_read_only(path);
            if (!conn) return std::unexpected(conn.error());
            return read_household(*conn);
        },
        [continuation](Result<Household> household) {
            ui::with_ui_state([&](UiState& s) { continuation(s, std::move(household)); });
        });
}

}  // namespace

// Both reads must succeed. A list without a current id, or an id without the list, would leave the
// menu unable to mark anyone.
Result<Household> read_household(Connection& conn) {
    auto people = storage::list_profiles(conn);
    if (!people) return std::unexpected(people.error());
    auto current = storage::current_profile_id(conn);
    if (!current) return std::unexpected(current.error());
    return Household{std::move(*people), *current};
}

// Reads the household after the switch, so `current` in the result is the id the library now
// holds.
Result<Household> switch_profile(Connection& conn, std::int64_t id) {
    if (auto set = storage::set_current_profile(conn, id); !set) return std::unexpected(set.error());
    return read_household(conn);
}

// The new person's id is known only after the insert, so the switch follows it and also provides
// the household to return.
Result<Household> add_and_switch_profile(Connection& conn, std::string_view name) {
    auto added = storage::add_profile(conn, name);
    if (!added) return std::unexpected(added.error());
    return switch_profile(conn, added->id);
}

// The rows are built and the people counted before the vector moves into the state. The people and
// the current id are both in place by the time open_menu runs.
void open_profile_menu(UiState& state, std::vector<storage::Profile> people, std::int64_t current) {
    state.current_profile_id = current;
    std::vector<MenuRow> rows = profile_rows(people);
    rows.emplace_back(row::AddProfile{});
    rows.emplace_back(row::RenameProfile{});
    // The row to remove someone appears from two people on, so the menu doesn't offer to remove
    // the last one.
    if (people.size() > 1) rows.emplace_back(row::RemoveProfile{false});
    state.profiles = std::move(people);
    open_menu(state, std::string(PEOPLE_TITLE), PEOPLE_HINT, std::move(rows));
}

// Also the second half of a rename or removal, where it replaces the menu's rows with the people
// as they are now stored.
void start_profiles_load_job(UiState& state) {
    start_load(state, [](UiState& s, Result<Household> household) {
        if (!household) return show_status_message(s, "Couldn't read the people list: " + household.error().message);
        open_profile_menu(s, std::move(household->people), household->current);
    });
}

// Unlike the load for the menu, this one runs without a press, so a failure is logged as well as
// shown.
void start_startup_profiles_load(UiState& state) {
    start_load(state, [](UiState& s, Result<Household> household) {
        if (!household) {
            logging::target("velto::ui").warn("couldn't read the people list: {}", household.error().message);
            return show_status_message(s, "Couldn't read the people list: " + household.error().message);
        }
        // All three conditions matter: one person leaves nothing to choose, the question belongs
        // to Play mode, and an overlay that is already open must not be replaced.
        if (household->people.size() >= 2 && s.play_mode && s.overlay.tag == ui::OverlayKind::None)
            return open_profile_menu(s, std::move(household->people), household->current);
        // When no menu opens, the people still have to be stored here, since open_profile_menu
        // would otherwise have done it.
        s.profiles = std::move(household->people);
        s.current_profile_id = household->current;
    });
}

// Greets by the household that switch_profile read back, so the work must return a full one.
void start_switch_profile_job(UiState& state, std::int64_t id) {
    start_change(state, After::Greet, [id](Connection& conn) { return switch_profile(conn, id); });
}

// Returns an empty household on purpose: After::Reopen looks only at whether the work succeeded
// and then reads the people again.
void start_remove_profile_job(UiState& state, std::int64_t id) {
    start_change(state, After::Reopen, [id](Connection& conn) -> Result<Household> {
        if (auto removed = storage::remove_profile(conn, id); !removed) return std::unexpected(removed.error());
        return Household{};
    });
}

// Adding someone also makes them the current person, so it ends with the greeting and not with the
// menu.
void start_add_profile_job(UiState& state, std::string name) {
    start_change(state, After::Greet,
                 [name = std::move(name)](Connection& conn) { return add_and_switch_profile(conn, name); });
}

// The empty household is enough here too, because the reopened menu reads the new name from the
// library.
void start_rename_profile_job(UiState& state, std::int64_t id, std::string name) {
    start_change(state, After::Reopen, [id, name = std::move(name)](Connection& conn) -> Result<Household> {
        if (auto renamed = storage::rename_profile(conn, id, name); !renamed) return std::unexpected(renamed.error());
        return Household{};
    });
}

void add_profile_job(UiState& state, std::string name) { start_add_profile_job(state, std::move(name)); }

void rename_profile_job(UiState& state, std::int64_t profile_id, std::string name) {
    start_rename_profile_job(state, profile_id, std::move(name));
}

}  // namespace velto::screens
