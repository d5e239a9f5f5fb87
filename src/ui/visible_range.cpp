// The visible range. Row arithmetic is signed: the scroll position and the game count can be out of
// step for a moment (a new result before the next layout), and must not wrap around.
#include "ui/visible_range.hpp"

#include "ui/grid_scroll.hpp"
#include "ui/image_view.hpp"
#include "ui/library_results.hpp"
#include "ui/ready.hpp"
#include "ui/ui_state.hpp"

#include <QQuickWindow>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace velto::ui {

namespace {

using grid_model::GridModel;

std::int64_t saturate(double value) {
    if (!(value > 0)) return 0;
    if (value >= 9.2e18) return std::numeric_limits<std::int64_t>::max() / 4;
    return static_cast<std::int64_t>(value);
}

double row_height(UiState& state) {
    MainWindow* window = state.window.upgrade();
    return window ? std::max<double>(window->state().grid_row_height(), 1.0) : 1.0;
}

/// What one walk over the rows asks for, and the box the covers are drawn in.
struct Needs {
    std::vector<std::uint64_t> pages;
    std::vector<ImageRequest> covers;
    std::uint32_t cover_width = 0;
    std::uint32_t cover_height = 0;
    /// The covers of the rows in view come with the form the renderer draws them in.
    bool drawn_form = false;
};

/// The selected tile is drawn this much larger than the others.
constexpr double SELECTED_TILE_ZOOM = 1.04;

/// The grid's cover box in device pixels, at the selected tile's zoom; zeros before the window is laid out.
void measure_cover_box(UiState& state, Needs& needs) {
    MainWindow* window = state.window.upgrade();
    if (!window) return;
    const double ratio = std::max(window->quick_window().effectiveDevicePixelRatio(), 1.0) * SELECTED_TILE_ZOOM;
    const double width = window->state().grid_tile_width() * ratio;
    const double height = window->state().grid_tile_height() * ratio;
    if (!(width >= 1) || !(height >= 1) || width > 1e6 || height > 1e6) return;
    needs.cover_width = static_cast<std::uint32_t>(std::ceil(width));
    needs.cover_height = static_cast<std::uint32_t>(std::ceil(height));
}

void walk_row(UiState& state, GridModel& model, std::int64_t row, bool visible, std::uint64_t c, Needs& needs) {
    const std::uint64_t columns = state.columns;
    const std::uint64_t from = std::min(c, static_cast<std::uint64_t>(row) * columns);
    const std::uint64_t to = std::min(c, (static_cast<std::uint64_t>(row) + 1) * columns);
    for (std::uint64_t index = from; index < to; ++index) {
        const std::optional<storage::GameRow> game = grid_model::grid_model_cached_row(model, index);
        if (!game) {
            const std::uint64_t page = index / storage::PAGE;
            if (std::ranges::find(needs.pages, page) == needs.pages.end()) needs.pages.push_back(page);
            continue;
        }
        if (visible) grid_model::grid_model_touch_cover(model, game->id);
        if (game->thumb && state.play_mode && !model.covers.contains(game->id))
            needs.covers.push_back({*game->thumb, game->id, model.cover_generation, needs.cover_width, needs.cover_height,
                                    visible && needs.drawn_form});
    }
}

}  // namespace

RowMargin row_margin(bool scroll_forward) { return scroll_forward ? RowMargin{1, 3} : RowMargin{3, 1}; }

void update_visible_range(UiState& state, bool force) {
    if (!state.grid_model) return;
    GridModel& model = *state.grid_model;
    const double h = row_height(state);
    const auto columns = static_cast<std::int64_t>(std::max<std::uint64_t>(state.columns, 1));
    const auto rows = (static_cast<std::int64_t>(state.game_count) + columns - 1) / columns;
    if (rows == 0) {
        // An empty result that has arrived is fully shown.
        if (state.result_known) maybe_print_ready(state);
        return;
    }
    const std::int64_t end = std::min(rows, saturate(std::ceil((state.scroll_y + state.viewport_height) / h)));
    const std::int64_t first = std::min(saturate(std::floor(state.scroll_y / h)), end);
    if (MainWindow* window = state.window.upgrade())
        window->state().set_grid_first_visible_index(
            static_cast<int>(std::max<std::int64_t>(static_cast<std::int64_t>(state.selection) - first * columns, 0)));
    if (!force && static_cast<std::uint64_t>(first) == state.range_first && static_cast<std::uint64_t>(end) == state.range_end)
        return;
    state.range_first = static_cast<std::uint64_t>(first);
    state.range_end = static_cast<std::uint64_t>(end);

    const RowMargin margin = row_margin(state.scroll_forward);
    const std::int64_t lo = std::max<std::int64_t>(first - margin.behind, 0);
    const std::int64_t hi = std::min(rows, end + margin.ahead);
    const auto [ids, count] = grid_model::grid_model_ids(model);
    const std::uint64_t c = std::min<std::uint64_t>(count, ids->size());
    const auto ucolumns = static_cast<std::uint64_t>(columns);
    const std::uint64_t keep_from = std::min(c, static_cast<std::uint64_t>(lo) * ucolumns);
    const std::uint64_t keep_to = std::min(c, static_cast<std::uint64_t>(hi) * ucolumns);
    state.keep_pages = {keep_from / storage::PAGE, (keep_to + storage::PAGE - 1) / storage::PAGE};

    Needs needs;
    measure_cover_box(state, needs);
    needs.drawn_form = ImageView::software_renderer();
    // In the order they are needed: the rows in view from the side the scroll brings in (the rows
    // leaving on the other side are shown the shortest), then the rows it brings next, nearest
    // first, then the ones behind.
    const auto walk_below = [&] {
        for (std::int64_t row = end; row < hi; ++row) walk_row(state, model, row, false, c, needs);
    };
    const auto walk_above = [&] {
        for (std::int64_t row = first - 1; row >= lo; --row) walk_row(state, model, row, false, c, needs);
    };
    if (state.scroll_forward) {
        for (std::int64_t row = end - 1; row >= first; --row) walk_row(state, model, row, true, c, needs);
        walk_below();
        walk_above();
    } else {
        for (std::int64_t row = first; row < end; ++row) walk_row(state, model, row, true, c, needs);
        walk_above();
        walk_below();
    }

    bool ready = needs.pages.empty();
    if (ready && !needs.covers.empty()) {
        std::unordered_set<std::int64_t> wanted;
        for (const ImageRequest& request : needs.covers) wanted.insert(request.game_id);
        const std::uint64_t to = std::min(c, static_cast<std::uint64_t>(end) * ucolumns);
        for (std::uint64_t i = std::min(c, static_cast<std::uint64_t>(first) * ucolumns); i < to && ready; ++i)
            ready = !wanted.contains((*ids)[i]);
    }
    // The database thread loads one result's pages at a time: a result waiting to be shown comes first.
    if (state.incoming_result) request_incoming_pages(state);
    else if (state.db)
        backend::db_request_pages(*state.db, model.generation, grid_model::build_page_jobs(needs.pages, *ids));
    if (state.image_workers) image_queue_set_requests(*state.image_workers->queue, std::move(needs.covers));

    const std::int64_t n = end - first;
    grid_model::grid_model_prune_row_models(model, static_cast<std::uint64_t>(std::max<std::int64_t>(first - 2 * n, 0)),
                                            static_cast<std::uint64_t>(end + 2 * n));
    if (ready) maybe_print_ready(state);
}

void relayout_grid(UiState& state) {
    MainWindow* window = state.window.upgrade();
    if (!window || !state.grid_model) return;
    const MainWindowState& props = window->state();
    const double w = props.grid_viewport_width();
    const double v = props.grid_viewport_height();
    const double t = props.grid_tile_width();
    const double g = props.grid_tile_gap();
    const double p = props.grid_margin();
    const double h = std::max<double>(props.grid_row_height(), 1.0);
    const auto columns = static_cast<std::uint64_t>(std::max<std::int64_t>(saturate(std::floor((w - 2 * p + g) / (t + g))), 1));
    const auto visible_rows = static_cast<std::uint64_t>(std::max<std::int64_t>(saturate(std::floor(v / h)), 1));

    state.game_count = state.grid_model->count;
    state.columns = columns;
    state.visible_rows = visible_rows;
    state.selection = state.game_count == 0 ? 0 : std::min(state.selection, state.game_count - 1);
    grid_model::grid_model_set_columns(*state.grid_model, columns);
    state.viewport_height = std::max(v, 1.0);
    state.content_height = h * static_cast<double>((state.game_count + columns - 1) / columns);
    const double bottom = std::max(state.content_height - state.viewport_height, 0.0);
    state.scroll_y = std::clamp(state.scroll_y, 0.0, bottom);
    state.scroll_target = std::clamp(state.scroll_target, 0.0, bottom);
    scroll_selection_into_view(state);
    update_visible_range(state, true);
}

void grid_geometry_changed() {
    with_ui_state([](UiState& state) { relayout_grid(state); });
}

}  // namespace velto::ui
