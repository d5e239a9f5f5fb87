// The grid's scroll towards the selected row, and its glide.
#include "ui/grid_scroll.hpp"

#include "ui/ui_state.hpp"
#include "ui/visible_range.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace velto::ui {

namespace {

constexpr auto GLIDE_TICK = std::chrono::milliseconds(8);
constexpr double GLIDE_RATE = 18.0;
constexpr double LONGEST_STEP = 0.05;
constexpr double SNAP = 0.5;

}  // namespace

void scroll_selection_into_view(UiState& state) {
    MainWindow* window = state.window.upgrade();
    const double h = window ? std::max<double>(window->state().grid_row_height(), 1.0) : 1.0;
    const double v = state.viewport_height;
    const double top = static_cast<double>(state.selection / std::max<std::uint64_t>(state.columns, 1)) * h;
    const double bottom = std::max(state.content_height - v, 0.0);
    double target = state.scroll_target;
    // A row taller than the view shows its top.
    if (target > top || h > v) {
        target = top;
    } else if (top + h > target + v) {
        target = top + h - v;
    }
    target = std::min(std::max(target, 0.0), bottom);
    state.scroll_target = target;
    const bool gliding = state.scroll_timer && state.scroll_timer->active();
    if (state.reduced_motion || std::abs(target - state.scroll_y) > 3 * v) state.scroll_y = target;
    const double before = state.scroll_y;
    if (state.input_repeated || gliding) {
        // A held key, or moves faster than the glide closes the distance, would leave the selected row
        // below or above the view: the row shows now, and only the rest glides.
        const double shows_row_from = std::min(std::max(top + h - v, 0.0), bottom);
        const double shows_row_to = std::max(std::min(top, bottom), shows_row_from);
        state.scroll_y = std::clamp(state.scroll_y, shows_row_from, shows_row_to);
    } else {
        // A single move shows at least half the selected row at once, so its focus frame is drawn in
        // every frame, and glides the rest of the way.
        state.scroll_y = std::clamp(state.scroll_y, std::min(top + h / 2 - v, target), std::max(top + h / 2, target));
    }
    const bool snapped = std::abs(target - state.scroll_y) < SNAP;
    if (snapped || state.scroll_y != before) {
        if (window) window->state().set_grid_viewport_y(static_cast<float>(-state.scroll_y));
        update_visible_range(state, false);
    }
    if (snapped || !state.scroll_timer || gliding) return;  // the running glide takes the new target
    state.scroll_started = std::chrono::steady_clock::now();
    state.scroll_timer->start(true, GLIDE_TICK, [] { with_ui_state(grid_scroll_animation_tick); });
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
    if (MainWindow* window = state.window.upgrade()) window->state().set_grid_viewport_y(static_cast<float>(-state.scroll_y));
    update_visible_range(state, false);
    if (std::abs(state.scroll_target - state.scroll_y) < SNAP && state.scroll_timer) state.scroll_timer->stop();
}

}  // namespace velto::ui
