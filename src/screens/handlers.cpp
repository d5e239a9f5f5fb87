// The callback handlers: command and sort tables, keys and typing, the grid's pointer input, the
// search field, the chooser, and the handlers whose screens complete them.
#include "screens/handlers.hpp"

#include "screens/details/details_actions.hpp"
#include "screens/details/screenshots.hpp"
#include "screens/dispatcher.hpp"
#include "screens/editor/editor.hpp"
#include "screens/found_programs/found_programs.hpp"
#include "screens/keyboard/keyboard.hpp"
#include "screens/library/grid_nav.hpp"
#include "screens/library/library_view.hpp"
#include "screens/library/play_hero.hpp"
#include "screens/menus/menu_overlay.hpp"
#include "screens/screen_entries.hpp"
#include "screens/settings/settings_nav.hpp"
#include "ui/grid_scroll.hpp"
#include "ui/main_view.hpp"
#include "ui/ui_state.hpp"
#include "ui/visible_range.hpp"

#include <algorithm>
#include <cmath>

namespace velto::screens {

namespace {

using ui::OverlayKind;
using ui::UiState;
using ui::with_ui_state;
using ui::WindowCommand;

std::string utf8(const QString& text) { return text.toStdString(); }

// The code points of a UTF-8 text, as far as its lead bytes tell.
std::size_t code_points(std::string_view text) {
    // Counts the bytes that are not continuation bytes (binary 10xxxxxx). "é" is C3 A9: C3 counts,
    // A9 does not, so the result is 1. Malformed text is counted in the same way and not reported.
    std::size_t n = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0U) != 0x80U) ++n;
    return n;
}

// Goes through UCS-4 so that a character outside the 16-bit range comes back whole and not as half
// a surrogate pair. An empty text gives 0.
char32_t first_code_point(std::string_view text) {
    const QString decoded = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const auto points = decoded.toUcs4();
    return points.isEmpty() ? 0 : static_cast<char32_t>(points.front());
}

// Typing into the open text entry; false when the key is not typed.
bool type_key(UiState& state, const std::string& key) {
    // Outside text entry no key is typed, and handle_key_pressed goes on to look the key up as an
    // action.
    if (state.overlay.tag != OverlayKind::Keyboard) return false;
    const TypedKey kind = typed_key(key);
    switch (kind) {
    case TypedKey::NotTyped: return false;
    case TypedKey::Commit: commit_text_entry(state); return true;
    case TypedKey::Cancel: close_overlay(state); return true;
    case TypedKey::Backspace:
    case TypedKey::Character: break;
    }
    if (kind == TypedKey::Backspace) delete_from_entry(state);
    else type_into_entry(state, key);
    return true;
}

// Returns whether the key was used. An open text entry gets the key first, so a letter that is
// also a shortcut is typed and does not run its action. When the state cannot be borrowed, the key
// counts as unused and nothing is dispatched.
bool handle_key_pressed(const QString& key) {
    const std::string text = utf8(key);
    bool typed = false;
    if (!with_ui_state([&](UiState& state) { typed = type_key(state, text); })) return false;
    if (typed) return true;
    const std::optional<input::Action> action = input::key_to_action(text);
    if (!action) return false;
    with_ui_state([&](UiState& state) {
        ui::MainWindow* window = state.window.upgrade();
        state.input_from_controller = false;
        // The repeat flag holds for this one dispatch and is cleared right after it; left set, it
        // would make a later action from a click or a command look like a held key. Without a
        // window the key counts as a first press.
        state.input_repeated = window != nullptr && window->key_auto_repeat();
        dispatch_input_action(state, *action);
        state.input_repeated = false;
    });
    return true;
}

// Most commands take the same route as a key or a controller button, through the dispatcher.
// Close, Play and Mode call their functions directly.
void handle_command(WindowCommand command) {
    with_ui_state([command](UiState& state) {
        switch (command) {
        case WindowCommand::Filter: return dispatch_input_action(state, input::Action::Filter);
        case WindowCommand::Context: return dispatch_input_action(state, input::Action::Context);
        case WindowCommand::Menu: return dispatch_input_action(state, input::Action::Menu);
        case WindowCommand::About: return dispatch_input_action(state, input::Action::About);
        case WindowCommand::Settings: return dispatch_input_action(state, input::Action::Settings);
        case WindowCommand::Close: return close_overlay(state);
        case WindowCommand::Play: return start_or_install_game(state);
        case WindowCommand::Random: return dispatch_input_action(state, input::Action::Random);
        case WindowCommand::Hub: return dispatch_input_action(state, input::Action::Hub);
        case WindowCommand::Mode: return switch_mode(state);
        }
    });
}

void handle_search_edited(const QString& text) {
    with_ui_state([&](UiState& state) {
        // This is the same string the on-screen keyboard types a search into, so both ways of
        // searching continue each other's text.
        state.library_query.search = utf8(text);
        screens::request_library_query(state);
    });
}

// A click on the table or the filter list: the table takes the keyboard from the editor, so the
// shortcut letters pressed next act on the table instead of typing into the field that had the focus.
void take_keyboard_to_table(UiState& state) {
    if (ui::MainWindow* window = state.window.upgrade()) ui::main_view_focus_grid(*window);
}

// A click in Play mode opens the game's details and leaves the selection alone; otherwise it
// selects the row. The home row loses the focus before the index is checked, so even a click that
// names no game takes it away.
void handle_grid_item_clicked(int index) {
    with_ui_state([index](UiState& state) {
        state.home_focus = false;
        const auto chosen = index_within(index, state.game_count);
        if (!chosen) return;
        if (state.play_mode) return open_game_details(state, *chosen);
        take_keyboard_to_table(state);
        // The selection is stored first because the calls after it get only the state and have to
        // find the new row there. The visible range follows the scroll, since it depends on the
        // new position.
        state.selection = *chosen;
        ui::scroll_selection_into_view(state);
        ui::update_visible_range(state, false);
        refresh_library_view(state);
    });
}

void handle_found_program_toggled(int index) {
    with_ui_state([index](UiState& state) { toggle_found_program(state, index); });
}

void handle_menu_row_chosen(int row) {
    with_ui_state([row](UiState& state) { activate_menu_row(state, row); });
}

void handle_cover_chosen(int index) {
    with_ui_state([index](UiState& state) { choose_cover(state, index); });
}

void handle_open_game_menu(int index) {
    with_ui_state([index](UiState& state) {
        // A request that arrives while an overlay is open is dropped, so the menu cannot replace
        // it.
        if (state.overlay.tag != OverlayKind::None) return;
        const auto chosen = index_within(index, state.game_count);
        if (!chosen) return;
        // The game the menu acts on is the selected one, as a click makes it: the keys and the focus
        // come back to its row or tile when the menu closes, not to the one selected before.
        if (state.selection != *chosen || state.home_focus) {
            state.home_focus = false;
            if (!state.play_mode) take_keyboard_to_table(state);
            state.selection = *chosen;
            ui::scroll_selection_into_view(state);
            ui::update_visible_range(state, false);
            refresh_library_view(state);
        }
        request_game_menu(state, *chosen);
    });
}

void handle_home_row_chosen(int row) {
    with_ui_state([row](UiState& state) {
        const auto chosen = index_within(row, state.recent_games.size());
        if (!chosen) return;
        // Choosing a card is focusing it and then confirming, so a click runs the same code as the
        // controller's Confirm. The focus has to be in place before the dispatch.
        state.home_focus = true;
        state.home_focus_index = *chosen;
        refresh_home_rows_visibility(state);
        dispatch_input_action(state, input::Action::Confirm);
    });
}

void handle_open_selected_details() {
    with_ui_state([](UiState& state) { open_game_details(state, state.selection); });
}

// Only the sign of the step counts: -3 moves one picture back, and 3 or 0 moves one forward.
void handle_screenshot_step(int delta) {
    with_ui_state([delta](UiState& state) { step_screenshot(state, delta < 0 ? -1 : 1); });
}

void handle_keyboard_key_pressed(int key) {
    with_ui_state([key](UiState& state) { press_keyboard_key(state, key); });
}

void handle_save_details() { with_ui_state(save_details_form); }

void handle_revert_details() { with_ui_state(revert_details_form); }

void handle_sort_column_clicked(int column) {
    with_ui_state([column](UiState& state) {
        // The next order depends on the current one as well as the column, so the old value is
        // passed in before it is overwritten. Both calls below then see the new order.
        state.sort_order =
            static_cast<storage::SortOrder>(sort_after_column_click(column, static_cast<std::uint64_t>(state.sort_order)));
        refresh_library_view(state);
        screens::request_library_query(state);
    });
}

void handle_details_action_pressed(int index) {
    with_ui_state([index](UiState& state) {
        // A press that arrives after the details have closed is ignored. The lower bound keeps a
        // negative index from turning into a huge unsigned number; -1 becomes 0.
        if (state.overlay.tag == OverlayKind::Details) press_details_action(state, static_cast<std::uint64_t>(std::max(index, 0)));
    });
}

void handle_settings_section_chosen(int section) {
    with_ui_state([section](UiState& state) { settings_section_chosen(state, section); });
}

void handle_settings_row_activated(int row) {
    with_ui_state([row](UiState& state) { settings_row_activated(state, row); });
}

void handle_key_field_submitted(int field, const QString& text) {
    with_ui_state([&](UiState& state) { submit_key_field(state, field, utf8(text)); });
}

void handle_sidebar_entry_chosen(int index) {
    with_ui_state([index](UiState& state) {
        // The sidebar is numbered as one list: the platforms, the collections and one entry more.
        // With 5 platforms and 2 collections there are 8 entries, so 0 to 7 are accepted and 8 is
        // not.
        const std::uint64_t entries = state.filter_lists.platforms.size() + state.collections.size() + 1;
        const auto chosen = index_within(index, entries);
        if (!chosen) return;
        take_keyboard_to_table(state);
        set_platform_filter(state, *chosen);
    });
}

void handle_grid_geometry_changed() { ui::grid_geometry_changed(); }

// An open menu fits its rows to the resized card around its focus, so its hint stays inside the card.
// The card follows the window, not the grid: a Play hero that gives way leaves the grid as it was.
void handle_window_resized() {
    with_ui_state([](UiState& state) {
        if (state.overlay.tag == ui::OverlayKind::Menu) refresh_menu_overlay(state);
    });
}

void handle_grid_scrolled(float y) {
    with_ui_state([y](UiState& state) {
        // While target and position are at least half a unit apart, reports from the grid are left
        // out, or they would cut the glide short. With a target of 400 and a position of 120, a
        // report of 130 changes nothing.
        if (std::abs(state.scroll_target - state.scroll_y) >= 0.5) return;  // a glide is under way
        const double to = y;
        // A report within half a unit of the known position is no real movement and costs no new
        // visible range.
        if (std::abs(to - state.scroll_y) <= 0.5) return;
        // The direction has to be taken before the position is overwritten two lines down.
        state.scroll_forward = to >= state.scroll_y;
        // The furthest position still fills the viewport. Content of 3000 in a viewport of 800
        // gives 2200, so a report of 2500 ends at 2200 and one of -20 at 0. Content shorter than
        // the viewport gives 0.
        const double limit = std::max(state.content_height - state.viewport_height, 0.0);
        // Position and target move together; if only the position changed, the next report would
        // look like a glide under way and be dropped.
        state.scroll_y = state.scroll_target = std::min(limit, std::max(to, 0.0));
        ui::update_visible_range(state, false);
    });
}

int animation_tick_hook(qint64) { return 0; }

}  // namespace

TypedKey typed_key(std::string_view key) {
    // Names of several letters and empty texts stop here, so the tests below deal with exactly one
    // character.
    if (key.empty() || code_points(key) != 1) return TypedKey::NotTyped;
    const char32_t c = first_code_point(key);
    // The three control characters with a meaning are picked out before the range test, which
    // would turn them down as lying below the space.
    if (c == U'\b') return TypedKey::Backspace;
    if (c == U'\n') return TypedKey::Commit;
    if (c == U'\x1b') return TypedKey::Cancel;
    // Typed are the characters from the space up to U+F6FF, except U+007F to U+009F. So "é"
    // (U+00E9) is typed, while a tab (U+0009) and U+0085 are not.
    if (c >= U' ' && !(c >= 0x7F && c <= 0x9F) && c < 0xF700) return TypedKey::Character;
    return TypedKey::NotTyped;
}

std::string drop_last_character(std::string text) {
    // Takes bytes off the end up to and including a lead byte. "aé" is 61 C3 A9: A9 is a
    // continuation byte, so the loop goes on, C3 ends it, and "a" is left. Removing one byte alone
    // would leave broken UTF-8.
    while (!text.empty()) {
        const auto byte = static_cast<unsigned char>(text.back());
        text.pop_back();
        if ((byte & 0xC0U) != 0x80U) break;  // the lead byte ends the character
    }
    return text;
}

std::optional<std::uint64_t> index_within(int index, std::uint64_t count) {
    // The sign is tested before the cast, which would turn -1 into a very large number. With a
    // count of 0 every index is refused.
    if (index < 0 || static_cast<std::uint64_t>(index) >= count) return std::nullopt;
    return static_cast<std::uint64_t>(index);
}

// The handlers are plain functions that capture nothing, so the table can be copied freely and
// outlive this call. A new callback needs its line here as well as its function above.
ui::MainWindowHandlers callback_handlers() {
    ui::MainWindowHandlers handlers;
    handlers.key_pressed = &handle_key_pressed;
    handlers.command = &handle_command;
    handlers.search_edited = &handle_search_edited;
    handlers.grid_item_clicked = &handle_grid_item_clicked;
    handlers.found_program_toggled = &handle_found_program_toggled;
    handlers.menu_row_chosen = &handle_menu_row_chosen;
    handlers.cover_chosen = &handle_cover_chosen;
    handlers.open_game_menu = &handle_open_game_menu;
    handlers.home_row_chosen = &handle_home_row_chosen;
    handlers.open_selected_details = &handle_open_selected_details;
    handlers.screenshot_step = &handle_screenshot_step;
    handlers.keyboard_key_pressed = &handle_keyboard_key_pressed;
    handlers.save_details = &handle_save_details;
    handlers.revert_details = &handle_revert_details;
    handlers.sort_column_clicked = &handle_sort_column_clicked;
    handlers.details_action_pressed = &handle_details_action_pressed;
    handlers.settings_section_chosen = &handle_settings_section_chosen;
    handlers.settings_row_activated = &handle_settings_row_activated;
    handlers.key_field_submitted = &handle_key_field_submitted;
    handlers.sidebar_entry_chosen = &handle_sidebar_entry_chosen;
    handlers.grid_geometry_changed = &handle_grid_geometry_changed;
    handlers.grid_scrolled = &handle_grid_scrolled;
    handlers.window_resized = &handle_window_resized;
    handlers.animation_tick_hook = &animation_tick_hook;
    return handlers;
}

}  // namespace velto::screens
