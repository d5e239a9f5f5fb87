// The dispatcher and its tables, one function per overlay kind.
#include "screens/dispatcher.hpp"

#include "logging/logging.hpp"
#include "screens/art/cover_picker.hpp"
#include "screens/details/details_actions.hpp"
#include "screens/details/screenshots.hpp"
#include "screens/editor/editor.hpp"
#include "screens/found_programs/found_programs.hpp"
#include "screens/home/recent_games.hpp"
#include "screens/keyboard/keyboard.hpp"
#include "screens/library/grid_nav.hpp"
#include "screens/library/library_view.hpp"
#include "screens/library/play_hero.hpp"
#include "screens/menus/menu_overlay.hpp"
#include "screens/screen_entries.hpp"
#include "screens/settings/settings_nav.hpp"
#include "screens/screensaver/screensaver.hpp"
#include "ui/feedback.hpp"
#include "ui/grid_scroll.hpp"
#include "ui/main_view.hpp"
#include "ui/ui_state.hpp"
#include "ui/visible_range.hpp"

#include <random>

namespace velto::screens {

namespace {

using ui::OverlayKind;

// The four single steps alone: feedback() rumbles for these, while paging and jumping, which
// is_movement also accepts, stay still.
bool is_direction(Action action) {
    return action == Action::Up || action == Action::Down || action == Action::Left || action == Action::Right;
}

// Rests on the order of the Action enumerators: whatever has a value up to JumpNext counts as
// movement. An action inserted before JumpNext would be sent to move_focus by on_library and never
// reach its switch.
bool is_movement(Action action) { return static_cast<std::uint8_t>(action) <= static_cast<std::uint8_t>(Action::JumpNext); }

// Paging shares the sound of a single step. Actions that fall to the default return nullopt, and
// feedback() then plays nothing.
std::optional<sound::UiSound> sound_of(Action action) {
    switch (action) {
    case Action::Up:
    case Action::Down:
    case Action::Left:
    case Action::Right:
    case Action::PageUp:
    case Action::PageDown: return sound::UiSound::Move;
    case Action::Confirm: return sound::UiSound::Confirm;
    case Action::Back: return sound::UiSound::Back;
    default: return std::nullopt;
    }
}

// Only Back is taken here, and only while a capture waits; other actions pass through. Returning
// true keeps dispatch_input_action from handing the same Back to the open overlay as well.
bool cancel_button_capture(UiState& state, Action action) {
    if (state.remap_action == input::NO_ACTION || action != Action::Back) return false;
    // The waiting action and the shared capture flag are cleared together, and before the rows are
    // refreshed, so the refresh already sees that no capture is waiting.
    state.remap_action = input::NO_ACTION;
    if (state.remap_capture) state.remap_capture->store(false);
    refresh_play_options_rows(state);
    return true;
}

// True means the action was used up by hiding the launch overlay. The timer is stopped as well, so
// it can't fire later for an overlay that has already gone.
bool hide_launch_overlay(UiState& state) {
    ui::MainWindow* window = state.window.upgrade();
    if (!window || !window->state().launch_overlay_on()) return false;
    if (state.launch_overlay_timer) state.launch_overlay_timer->stop();
    window->state().set_launch_overlay_on(false);
    return true;
}

void move_focus(UiState& state, Action action) {
    // The home row gets the first chance; when it takes the step, the grid selection stays as it
    // is.
    if (home_row_step(state, action)) return;
    // The step is worked out on a copy, so when grid_nav_step returns false nothing in the state
    // has changed and no refresh runs.
    GridCursor cursor{state.game_count, state.columns, state.visible_rows, state.selection};
    const std::uint64_t old = state.selection;
    const auto& initials = state.query_result.initials;
    if (!grid_nav_step(cursor, action, initials ? std::span<const storage::Initial>(*initials)
                                                : std::span<const storage::Initial>()))
        return;
    state.selection = cursor.selection;
    // Compared with the position saved before the step: going from 12 to 18 is forward, from 18 to
    // 12 is not.
    state.scroll_forward = state.selection > old;
    ui::scroll_selection_into_view(state);
    ui::update_visible_range(state, false);
    refresh_library_view(state);
    std::string title;
    if (state.grid_model)
        if (auto row = ui::grid_model::grid_model_cached_row(*state.grid_model, state.selection)) title = row->title;
    // The title comes from the model's cached rows only, so it is logged empty when the selected
    // row isn't cached.
    logging::target("velto::ui").debug("focused title={}", title);
}

// open_game_details takes a grid position, so a focused recent game is first looked up by its id.
// One that the grid model has no position for opens nothing.
void open_focused_details(UiState& state) {
    if (!state.home_focus) return open_game_details(state, state.selection);
    if (state.home_focus_index >= state.recent_games.size() || !state.grid_model) return;
    if (auto index = ui::grid_model::grid_model_index_of(*state.grid_model, state.recent_games[state.home_focus_index].id))
        open_game_details(state, *index);
}

// Uses the grid selection whenever the home row has no usable focus, including an index past the
// end of the recent games.
void open_focused_game_menu(UiState& state) {
    if (!state.home_focus || state.home_focus_index >= state.recent_games.size() || !state.grid_model)
        return request_game_menu(state, state.selection);
    if (auto index = ui::grid_model::grid_model_index_of(*state.grid_model, state.recent_games[state.home_focus_index].id))
        request_game_menu(state, *index);
}

// The ring holds the platforms, the collections and one more entry. Going back adds n - 1 instead
// of subtracting 1, because the index is unsigned. With 3 platforms and 2 collections n is 6:
// forward from 5 gives 0, back from 0 gives 5.
void next_platform(UiState& state, bool forward) {
    const std::uint64_t n = state.filter_lists.platforms.size() + state.collections.size() + 1;
    set_platform_filter(state, (state.chooser_index % n + (forward ? 1 : n - 1)) % n);
}

// No overlay: the grid with the Play home row above it, or the Manage table.
void on_library(UiState& state, Action action) {
    if (is_movement(action)) return move_focus(state, action);
    switch (action) {
    case Action::Confirm:
        // result_known tells a library that is really empty from a query still unanswered, and the
        // default filter rules out a count of zero caused by filtering.
        if (state.result_known && state.game_count == 0 && is_default_filter(state.library_query))
            return open_settings_at(state, "Steam");
        // In Manage mode Confirm edits the picked game: through a menu for a controller, in the
        // title field otherwise. Without a game in the editor it opens the details as in Play
        // mode.
        if (!state.play_mode && state.editor_has_game) {
            if (state.input_from_controller) return open_edit_menu(state);
            return focus_editor_title(state);
        }
        return open_focused_details(state);
    case Action::Back:
        if (state.library_query.search.empty()) return;
        // The search is emptied before the new query is requested, and the field's text is cleared
        // with it so that both agree.
        state.library_query.search.clear();
        if (ui::MainWindow* window = state.window.upgrade()) window->state().set_search_field_text({});
        return screens::request_library_query(state);
    case Action::Search:
        if (state.play_mode) return open_text_entry(state, TextEntryPurpose::Search{}, {});
        return focus_search_field(state);
    case Action::Filter: return open_filters_menu(state);
    case Action::Details: return open_focused_details(state);
    case Action::Context:
        // Steps to the next sort order and wraps from the last to the first, which needs the
        // enumerators to run from 0 without gaps up to SORT_ORDER_COUNT - 1.
        state.sort_order = static_cast<storage::SortOrder>((static_cast<std::uint8_t>(state.sort_order) + 1) %
                                                           storage::SORT_ORDER_COUNT);
        refresh_library_view(state);
        return screens::request_library_query(state);
    case Action::NextTab: return next_platform(state, true);
    case Action::PreviousTab: return next_platform(state, false);
    case Action::Menu:
        if (state.play_mode) return open_main_menu(state);
        // In Manage mode Menu leads back to Play; Hub opens the main menu in either mode.
        return set_play_mode(state, true);
    case Action::About: return open_about(state);
    case Action::Settings: return open_play_settings(state);
    case Action::Random: return surprise_me(state);
    case Action::Quick: return open_focused_game_menu(state);
    case Action::Hub: return open_main_menu(state);
    default: return;
    }
}

void on_about(UiState& state, Action action) {
    if (action == Action::Confirm || action == Action::Back) close_overlay(state);
}

void run_for_overlay(UiState& state, Action action) {
    switch (state.overlay.tag) {
    case OverlayKind::None: return on_library(state, action);
    case OverlayKind::Details: return details_screen_action(state, action);
    case OverlayKind::Screenshots: return screenshot_viewer_action(state, action);
    case OverlayKind::Keyboard: return on_screen_keyboard_action(state, action);
    case OverlayKind::About: return on_about(state, action);
    case OverlayKind::Settings: return settings_navigate(state, action);
    case OverlayKind::FoundPrograms: return found_programs_action(state, action);
    case OverlayKind::Menu: return menu_action(state, action);
    case OverlayKind::CoverPicker: return cover_picker_action(state, action);
    }
}

// Runs before the action is carried out, so a move at the edge of the grid, or an action that
// merely hides the launch overlay, still gives its feedback.
void feedback(UiState& state, Action action) {
    if (state.play_mode && state.app_settings.rumble && state.input_from_controller && is_direction(action) &&
        state.rumble_sender)
        state.rumble_sender->send(MOVE_RUMBLE_MS);
    if (!state.play_mode) return;
    if (auto sound = sound_of(action)) ui::play_ui_sound(state, *sound);
}

}  // namespace

void dispatch_input_action(UiState& state, Action action) {
    logging::target("velto::ui").debug("action action={} focus={}", input::action_name(action), state.selection);
    state.last_input = std::chrono::steady_clock::now();
    // The order matters: an action that ends the screensaver doesn't also cancel a capture, and
    // one used up by either gives no feedback and reaches no overlay.
    if (!end_screensaver(state) && !cancel_button_capture(state, action)) {
        feedback(state, action);
        if (!hide_launch_overlay(state)) run_for_overlay(state, action);
    }
    // A trailer plays on only while Play mode shows no overlay.
    if (state.overlay.tag == OverlayKind::None && state.play_mode) return;
    // Decided after the action has run, so the action that opens an overlay is also the one that
    // stops the trailer.
    stop_trailer(state);
}

void switch_mode(UiState& state) {
    state.last_input = std::chrono::steady_clock::now();
    // Every overlay covers the top bar; only assistive technology still reaches the button there.
    if (state.overlay.tag != OverlayKind::None) return;
    set_play_mode(state, !state.play_mode);
    // play_mode already holds the new mode here, so the trailer stops on the way into Manage.
    if (!state.play_mode) stop_trailer(state);
}

void set_play_mode(UiState& state, bool play) {
    // Set before the refreshes below and even when the window is gone; only the steps that need
    // the window are skipped then.
    state.play_mode = play;
    ui::MainWindow* window = state.window.upgrade();
    if (window) {
        window->state().set_play_mode(play);
        // The keys go to the grid of the new mode, wherever they went before: a field of the editor
        // or the search field that had them is hidden in Play mode, which would swallow the first key.
        ui::main_view_focus_grid(*window);
    }
    // The home row takes its room first, and the grid's rows are laid out for the size that leaves,
    // so the new mode's first frame already shows the selected game's row.
    refresh_home_rows_visibility(state);
    if (window) ui::main_view_lay_out_now(*window);
    ui::relayout_grid(state);
    refresh_library_view(state);
    if (play) load_recent_games(state);
}

void surprise_me(UiState& state) {
    // Seeded once per thread and kept, so later draws continue the same sequence.
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    // The upper bound is inclusive, hence count - 1. A count of 0 would wrap to the largest value,
    // but the overload below returns before drawing in that case.
    surprise_me(state, [](std::uint64_t count) { return std::uniform_int_distribution<std::uint64_t>(0, count - 1)(generator); });
}

void surprise_me(UiState& state, const std::function<std::uint64_t(std::uint64_t)>& draw) {
    if (state.game_count == 0) return;
    // Keeps a draw outside the range on the last game: with 10 games, a drawn 10 becomes 9.
    const std::uint64_t r = std::min(draw(state.game_count), state.game_count - 1);
    // Focus leaves the home row before anything is refreshed, so later actions apply to the drawn
    // game in the grid and not to a recent one.
    state.home_focus = false;
    state.selection = r;
    refresh_home_rows_visibility(state);
    ui::scroll_selection_into_view(state);
    ui::update_visible_range(state, false);
    refresh_library_view(state);
    open_game_details(state, r);
}

}  // namespace velto::screens
