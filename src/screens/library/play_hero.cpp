// The home row's visibility and the hero's game.
#include "screens/library/play_hero.hpp"

#include "screens/library/grid_nav.hpp"
#include "screens/trailers/trailers.hpp"
#include "ui/ui_state.hpp"

namespace velto::screens {

void refresh_home_rows_visibility(UiState& state) {
    const bool shown = home_row_shown(state);
    if (!shown) state.home_focus = false;
    if (ui::MainWindow* window = state.window.upgrade()) {
        window->state().set_home_rows_visible(shown);
        window->state().set_home_row_focus(state.home_focus ? static_cast<int>(state.home_focus_index) : -1);
    }
    refresh_play_hero(state);
}

void stop_trailer(UiState& state) {
    if (state.trailer_timer) state.trailer_timer->stop();
    if (state.trailer_generation) state.trailer_generation->fetch_add(1);
    if (ui::MainWindow* window = state.window.upgrade()) window->state().set_trailer_playing(false);
}

void hero_details_arrived(UiState& state, const backend::db_result::Details& details) {
    if (state.hero_has_game && details.game_id == state.hero_game_id)
        schedule_trailer(state, details.game_id, details.details.launch_targets);
}

void refresh_play_hero(UiState& state) {
    if (!state.play_mode || state.overlay.tag != ui::OverlayKind::None) return;
    bool has = false;
    std::int64_t id = 0;
    std::optional<storage::GameRow> row;
    if (state.home_focus && state.home_focus_index < state.recent_games.size()) {
        row = state.recent_games[state.home_focus_index];
        has = true;
        id = row->id;
    } else if (state.grid_model && state.selection < ui::grid_model::grid_model_ids(*state.grid_model).second) {
        has = true;
        id = (*state.grid_model->ids)[state.selection];
        row = ui::grid_model::grid_model_cached_row(*state.grid_model, state.selection);
    } else if (!state.hero_has_game) {
        return;
    }
    if (has && state.hero_has_game && state.hero_game_id == id) return;

    stop_trailer(state);
    state.hero_has_game = has;
    state.hero_game_id = id;
    ui::MainWindow* window = state.window.upgrade();
    if (!window) return;
    ui::MainWindowState& props = window->state();
    if (has) {
        if (row) props.set_hero_title(QString::fromStdString(row->title));
        if (state.db) backend::db_request_details_with_art(*state.db, id);
        return;
    }
    props.set_hero_title({});
    props.set_hero_meta({});
    props.set_hero_extra_text({});
    props.set_hero_badges({});
    props.set_has_hero_logo(false);
    props.set_has_backdrop(false);
}

}  // namespace velto::screens
