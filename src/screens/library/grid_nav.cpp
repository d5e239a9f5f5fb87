// Grid navigation: the selection over the grid and the Play home row.
#include "screens/library/grid_nav.hpp"

#include "screens/library/library_view.hpp"
#include "screens/library/play_hero.hpp"
#include "ui/ui_state.hpp"

#include <algorithm>

namespace velto::screens {

namespace {

// Steps back in two stages: first to the start of the run the selection is in, and to the run
// before only when it already stands on that start. With runs at 0, 10 and 25, a selection of 30
// goes to 25, and the next call goes to 10. The search relies on the entries being in ascending
// order of position.
bool jump_previous(std::uint64_t& selection, std::span<const storage::Initial> letters) {
    // The last run that starts at or before the selection.
    auto run = std::find_if(letters.rbegin(), letters.rend(), [&](const storage::Initial& entry) {
        return entry.position <= selection;
    });
    if (run == letters.rend()) return false;
    if (selection > run->position) {
        selection = run->position;
        return true;
    }
    if (std::next(run) == letters.rend()) return false;
    selection = std::next(run)->position;
    return true;
}

bool jump_next(std::uint64_t& selection, std::span<const storage::Initial> letters) {
    // The comparison is strict so that a selection standing on a run's start moves to the next run
    // instead of finding itself again.
    auto run = std::find_if(letters.begin(), letters.end(), [&](const storage::Initial& entry) {
        return entry.position > selection;
    });
    if (run == letters.end()) return false;
    selection = run->position;
    return true;
}

}  // namespace

bool grid_nav_step(GridCursor& cursor, Action action, std::span<const storage::Initial> letters) {
    const auto code = static_cast<std::uint8_t>(action);
    // The range check goes by numeric value, so the movement actions must stay the lowest ones,
    // with JumpNext last. An empty list leaves here, before count - 1 below could wrap around.
    if (cursor.count == 0 || code > static_cast<std::uint8_t>(Action::JumpNext)) return false;
    const std::uint64_t columns = std::max<std::uint64_t>(cursor.columns, 1);
    const auto page = static_cast<std::int64_t>(std::max<std::uint64_t>(cursor.visible_rows, 1));
    const auto last_row = static_cast<std::int64_t>((cursor.count - 1) / columns);
    const std::uint64_t old = cursor.selection;
    std::uint64_t moved = old;

    // The row is signed so that a move above the top goes negative and is clamped to 0. With 10
    // games in 4 columns, Down from 7 (row 1, column 3) aims at 11 and lands on 9.
    const auto by_rows = [&](std::int64_t rows) {
        const std::int64_t row = std::clamp(static_cast<std::int64_t>(old / columns) + rows, std::int64_t{0}, last_row);
        return std::min(static_cast<std::uint64_t>(row) * columns + old % columns, cursor.count - 1);
    };
    switch (action) {
    case Action::Up: moved = by_rows(-1); break;
    case Action::Down: moved = by_rows(1); break;
    case Action::PageUp: moved = by_rows(-page); break;
    case Action::PageDown: moved = by_rows(page); break;
    case Action::Left:
        if (old % columns == 0) return false;
        moved = old - 1;
        break;
    case Action::Right:
        if (old + 1 >= cursor.count || (old + 1) % columns == 0) return false;
        moved = old + 1;
        break;
    case Action::First: moved = 0; break;
    case Action::Last: moved = cursor.count - 1; break;
    case Action::JumpPrevious:
        if (!jump_previous(moved, letters)) return false;
        break;
    case Action::JumpNext:
        if (!jump_next(moved, letters)) return false;
        break;
    default: return false;
    }
    cursor.selection = moved;
    return moved != old;
}

bool home_row_shown(const UiState& state) {
    return state.play_mode && !state.recent_games.empty() && is_default_filter(state.library_query);
}

bool home_row_step(UiState& state, Action action) {
    if (!home_row_shown(state)) return false;
    // The row is shown only with recent games present, so the subtraction can't wrap.
    const std::uint64_t last = state.recent_games.size() - 1;
    const auto moved = [&] {
        refresh_home_rows_visibility(state);
        refresh_library_view(state);
        return true;
    };
    if (state.home_focus) {
        switch (action) {
        case Action::Down:
        case Action::PageDown: state.home_focus = false; return moved();
        case Action::Left:
            // Index 0 is tested first because the index is unsigned. The minimum pulls in an index
            // left over from a longer list: 9 with a last card of 4 becomes 4.
            state.home_focus_index = state.home_focus_index == 0 ? 0 : std::min(state.home_focus_index - 1, last);
            return moved();
        case Action::Right: state.home_focus_index = std::min(state.home_focus_index + 1, last); return moved();
        case Action::Up:
        case Action::PageUp:
        case Action::First:
        case Action::Last:
        case Action::JumpPrevious:
        // Taken without moving anything, so the grid doesn't react while the row has the focus.
        case Action::JumpNext: return true;
        default: return false;
        }
    }
    // Only Up from the grid's top row enters the home row; with 5 columns that means selections 0
    // to 4.
    if (action != Action::Up || state.selection >= std::max<std::uint64_t>(state.columns, 1)) return false;
    state.home_focus = true;
    // The focus keeps its column where it can: selection 4 above three recent games lands on card
    // 2.
    state.home_focus_index = std::min(state.selection, last);
    return moved();
}

}  // namespace velto::screens
