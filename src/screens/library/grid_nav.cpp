// Grid navigation and the glide of the grid's scroll position.
#include "screens/library/grid_nav.hpp"

#include "screens/library/library_view.hpp"
#include "screens/library/play_hero.hpp"
#include "ui/ui_state.hpp"
#include "ui/visible_range.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace velto::screens {

namespace {

constexpr auto GLIDE_TICK = std::chrono::milliseconds(8);
constexpr double GLIDE_RATE = 18.0;
constexpr double LONGEST_STEP = 0.05;
constexpr double SNAP = 0.5;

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
    if (cursor.count == 0 || code > static_cast<std::uint8_t>(Action::JumpNext)) return false;
    const std::uint64_t columns = std::max<std::uint64_t>(cursor.columns, 1);
    const auto page = static_cast<std::int64_t>(std::max<std::uint64_t>(cursor.visible_rows, 1));
    const auto last_row = static_cast<std::int64_t>((cursor.count - 1) / columns);
    const std::uint64_t old = cursor.selection;
    std::uint64_t moved = old;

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
            state.home_focus_index = state.home_focus_index == 0 ? 0 : std::min(state.home_focus_index - 1, last);
            return moved();
        case Action::Right: state.home_focus_index = std::min(state.home_focus_index + 1, last); return moved();
        case Action::Up:
        case Action::PageUp:
        case Action::First:
        case Action::Last:
        case Action::JumpPrevious:
        case Action::JumpNext: return true;
        default: return false;
        }
    }
    if (action != Action::Up || state.selection >= std::max<std::uint64_t>(state.columns, 1)) return false;
    state.home_focus = true;
    state.home_focus_index = std::min(state.selection, last);
    return moved();
}

void scroll_selection_into_view(UiState& state) {
    ui::MainWindow* window = state.window.upgrade();
    const double h = window ? std::max<double>(window->state().grid_row_height(), 1.0) : 1.0;
    const double v = state.viewport_height;
    const double top = static_cast<double>(state.selection / std::max<std::uint64_t>(state.columns, 1)) * h;
    double target = state.scroll_target;
    if (target > top) {
        target = top;
    } else if (top + h > target + v) {
        target = top + h - v;
    }
    target = std::min(std::max(target, 0.0), std::max(state.content_height - v, 0.0));
    state.scroll_target = target;
    if (state.reduced_motion || std::abs(target - state.scroll_y) > 3 * v) state.scroll_y = target;
    // The selected row shows at least half its height in every frame, so its focus frame is always
    // drawn: a scroll further behind (a held key outruns the glide) comes that close at once and
    // glides the rest of the way.
    const double caught_up = std::clamp(state.scroll_y, std::min(top + h / 2 - v, target), std::max(top + h / 2, target));
    const bool jumped = caught_up != state.scroll_y;
    state.scroll_y = caught_up;
    if (jumped || std::abs(target - state.scroll_y) < SNAP) {
        if (window) window->state().set_grid_viewport_y(static_cast<float>(-state.scroll_y));
        ui::update_visible_range(state, false);
    }
    if (std::abs(target - state.scroll_y) < SNAP) return;
    if (!state.scroll_timer || state.scroll_timer->active()) return;  // the running glide takes the new target
    state.scroll_started = std::chrono::steady_clock::now();
    state.scroll_timer->start(true, GLIDE_TICK, [] { ui::with_ui_state(grid_scroll_animation_tick); });
}

double glide_step(double from, double target, double viewport_height, double dt_seconds) {
    const double distance = target - from;
    if (std::abs(distance) < SNAP) return target;
    const double dt = std::clamp(dt_seconds, 0.0, LONGEST_STEP);
    const double max_step = viewport_height * 0.9 * dt * 60.0;
    const double step = std::clamp((1 - std::exp(-GLIDE_RATE * dt)) * distance, -max_step, max_step);
    return from + step;
}

void grid_scroll_animation_tick(UiState& state) {
    const auto now = std::chrono::steady_clock::now();
    const double dt = std::chrono::duration<double>(now - state.scroll_started).count();
    state.scroll_started = now;
    const double old = state.scroll_y;
    state.scroll_y = glide_step(old, state.scroll_target, state.viewport_height, std::isfinite(dt) ? dt : 0.0);
    state.scroll_forward = state.scroll_y >= old;
    if (ui::MainWindow* window = state.window.upgrade())
        window->state().set_grid_viewport_y(static_cast<float>(-state.scroll_y));
    ui::update_visible_range(state, false);
    if (std::abs(state.scroll_target - state.scroll_y) < SNAP && state.scroll_timer) state.scroll_timer->stop();
}

}  // namespace velto::screens
