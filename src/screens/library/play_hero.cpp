// The home row's visibility and the hero's game.
#include "screens/library/play_hero.hpp"

#include "screens/library/grid_nav.hpp"
#include "screens/trailers/trailers.hpp"
#include "ui/text_formats.hpp"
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

namespace {

void wait_for_rest(UiState& state);

/// Asks for the details of the hero's game at once when the selection was resting, else once it
/// rests: a held key asks for the details (and lays out their texts, badges and pictures) of the game
/// it stops on, not of every game it passes. The hero's timer runs from every move; while it runs the
/// selection is moving.
void ask_hero_details(UiState& state) {
    if (!state.db) return;
    const bool resting = !state.hero_timer || !state.hero_timer->active();
    state.hero_ask_waiting = !resting;
    if (resting) backend::db_request_details_with_art(*state.db, state.hero_game_id);
    if (state.hero_timer) wait_for_rest(state);
}

/// The rest after a move, and the ask that waits for it. The database keeps one details request at a
/// time, so while the hero is not what the window shows (an overlay such as the details screen, or
/// Manage mode's editor, may be waiting for details of its own) it waits on, and asks once the hero
/// shows again.
void wait_for_rest(UiState& state) {
    state.hero_timer->start(false, ui::SELECTION_REST, [] {
        ui::with_ui_state([](UiState& s) {
            if (!s.hero_ask_waiting) return;
            if (!s.db || !s.hero_has_game || s.hero_filled) {
                s.hero_ask_waiting = false;
                return;
            }
            if (!s.play_mode || s.overlay.tag != ui::OverlayKind::None) return wait_for_rest(s);
            s.hero_ask_waiting = false;
            backend::db_request_details_with_art(*s.db, s.hero_game_id);
        });
    });
}

}  // namespace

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
    state.hero_filled = false;
    ui::MainWindow* window = state.window.upgrade();
    if (!window) return;
    ui::MainWindowState& props = window->state();
    if (has) {
        if (row) props.set_hero_title(QString::fromStdString(row->title));
        ask_hero_details(state);
        return;
    }
    if (state.hero_timer) state.hero_timer->stop();
    state.hero_ask_waiting = false;
    props.set_hero_title({});
    props.set_hero_meta({});
    props.set_hero_extra_text({});
    props.set_hero_badges({});
    props.set_has_hero_logo(false);
    props.set_has_backdrop(false);
}

std::string hero_facts(const storage::GameDetails& details, const std::optional<std::string>& platform) {
    std::string facts;
    const auto add = [&facts](const std::string& fact) {
        if (!facts.empty()) facts += "  \u00b7  ";
        facts += fact;
    };
    if (details.release_year) add(std::to_string(*details.release_year));
    if (details.developer) add(*details.developer);
    if (platform) add(*platform);
    return facts;
}

namespace {

/// The row the hero's game was picked from. Only that game's own row counts: the grid selection may
/// be another game while a home card has the focus.
std::optional<storage::GameRow> hero_row(const UiState& state, std::int64_t id) {
    if (state.home_focus && state.home_focus_index < state.recent_games.size() &&
        state.recent_games[state.home_focus_index].id == id)
        return state.recent_games[state.home_focus_index];
    if (state.grid_model)
        if (auto row = ui::grid_model::grid_model_cached_row(*state.grid_model, state.selection); row && row->id == id)
            return row;
    return std::nullopt;
}

std::optional<std::string> hero_platform(const UiState& state, std::int64_t id) {
    auto row = hero_row(state, id);
    return row ? std::optional(std::move(row->platform)) : std::nullopt;
}

}  // namespace

void apply_hero_details(UiState& state, const backend::db_result::Details& arrived) {
    if (!state.play_mode || !state.hero_has_game || state.hero_game_id != arrived.game_id) return;
    state.hero_filled = true;
    ui::MainWindow* window = state.window.upgrade();
    if (!window) return;
    ui::MainWindowState& props = window->state();
    const storage::GameDetails& details = arrived.details;
    props.set_hero_title(QString::fromStdString(details.title));
    props.set_hero_meta(QString::fromStdString(hero_facts(details, hero_platform(state, arrived.game_id))));
    props.set_hero_extra_text(details.summary ? QString::fromStdString(*details.summary) : QString());
    QList<ui::GameBadge> badges;
    for (ui::BadgeItem& badge : ui::game_badges(details)) badges.append(std::move(badge));
    props.set_hero_badges(std::move(badges));
    props.set_has_backdrop(arrived.background.has_value());
    if (arrived.background) props.set_backdrop_image(*arrived.background);
    props.set_has_hero_logo(arrived.logo.has_value());
    if (arrived.logo) props.set_hero_logo(*arrived.logo);
}

void hero_details_failed(UiState& state, std::int64_t game) {
    // A hero filled with its game's details keeps them.
    if (!state.play_mode || !state.hero_has_game || state.hero_game_id != game || state.hero_filled) return;
    ui::MainWindow* window = state.window.upgrade();
    if (!window) return;
    // The facts and pictures still shown are the previous game's: the hero keeps only what the row says.
    ui::MainWindowState& props = window->state();
    const std::optional<storage::GameRow> row = hero_row(state, game);
    props.set_hero_title(row ? QString::fromStdString(row->title) : QString());
    props.set_hero_meta({});
    props.set_hero_extra_text({});
    props.set_hero_badges({});
    props.set_has_backdrop(false);
    props.set_has_hero_logo(false);
}

}  // namespace velto::screens
