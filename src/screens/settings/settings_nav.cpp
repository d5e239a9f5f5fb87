// The settings navigation and the settings view's opening, closing and refresh.
#include "screens/settings/settings_nav.hpp"

#include "screens/screen_entries.hpp"
#include "screens/settings/settings_actions.hpp"
#include "screens/settings/settings_rows.hpp"
#include "screens/steam/steam_panel.hpp"
#include "ui/main_view.hpp"
#include "ui/ui_state.hpp"

#include <algorithm>

namespace velto::screens {

namespace {

using input::Action;

constexpr int TAB_LINES = 9;

// settings_step works on this copy, so the state changes only when store_nav writes the copy back.
SettingsNav nav_of(const UiState& state) {
    return {state.settings_section, state.settings_row, state.settings_in_section};
}

void store_nav(UiState& state, const SettingsNav& nav) {
    state.settings_section = nav.section;
    state.settings_row = nav.row;
    state.settings_in_section = nav.in_section;
}

// An unknown section counts as having no rows, so Down inside it goes nowhere instead of reading
// past the table.
std::uint64_t row_count(std::uint8_t section) {
    return section < SETTINGS_SECTIONS.size() ? SETTINGS_SECTIONS[section].rows : 0;
}

}  // namespace

SettingsStep settings_step(SettingsNav& nav, Action action) {
    if (!nav.in_section) {
        switch (action) {
        case Action::Up:
            if (nav.section == 0) return SettingsStep::Nothing;
            --nav.section;
            return SettingsStep::Moved;
        case Action::Down:
            // Stops on the last tab: with nine sections, section 8 gives 9 >= 9 and the cursor
            // stays.
            if (nav.section + 1U >= SETTINGS_SECTIONS.size()) return SettingsStep::Nothing;
            ++nav.section;
            return SettingsStep::Moved;
        case Action::Right:
        case Action::Confirm:
            nav.in_section = true;
            // Entering starts at the top every time; the row left behind by Back is not returned
            // to.
            nav.row = 0;
            return SettingsStep::Moved;
        case Action::Back:
        case Action::Settings: return SettingsStep::Close;
        default: return SettingsStep::Nothing;
        }
    }
    switch (action) {
    case Action::Up:
    case Action::Left:
        // The row is unsigned, so going below 0 would wrap to a huge number; row 0 leads out to
        // the tabs instead.
        if (nav.row == 0) {
            nav.in_section = false;
        } else {
            --nav.row;
        }
        return SettingsStep::Moved;
    case Action::Down:
    case Action::Right:
        // Adding to the row rather than subtracting from the count keeps an empty section right: 1
        // >= 0 stops, where 0 - 1 would wrap. With 3 rows, row 2 is the last, as 3 >= 3.
        if (nav.row + 1 >= row_count(nav.section)) return SettingsStep::Nothing;
        ++nav.row;
        return SettingsStep::Moved;
    case Action::Confirm: return SettingsStep::Activate;
    case Action::Back:
        nav.in_section = false;
        return SettingsStep::Moved;
    default: return SettingsStep::Nothing;
    }
}

int settings_focus_line(const SettingsNav& nav) {
    return nav.in_section ? static_cast<int>(nav.row) + TAB_LINES : nav.section;
}

void settings_navigate(UiState& state, Action action) {
    SettingsNav nav = nav_of(state);
    switch (settings_step(nav, action)) {
    case SettingsStep::Nothing: return;
    case SettingsStep::Moved:
        // Stored before the sync, which reads the cursor back from the state.
        store_nav(state, nav);
        return sync_settings_view(state);
    // Activating leaves the cursor where it is, so nothing is stored; the row's own handler
    // refreshes what it changed.
    case SettingsStep::Activate: return activate_settings_row(state, nav.section, static_cast<std::int64_t>(nav.row));
    case SettingsStep::Close: return close_overlay(state);
    }
}

void sync_settings_view(UiState& state) {
    if (ui::MainWindow* window = state.window.upgrade()) {
        ui::MainWindowState& props = window->state();
        const SettingsNav nav = nav_of(state);
        props.set_settings_section(nav.section);
        props.set_settings_in_section(nav.in_section);
        props.set_settings_row(static_cast<int>(nav.row));
        props.set_settings_focus_line(settings_focus_line(nav));
        const storage::AppSettings& settings = state.app_settings;
        // Held to the three icons the page offers, 0 to 2, so a higher stored number marks the
        // last one.
        props.set_app_icon_choice(std::min<int>(settings.app_icon, 2));
        props.set_reduced_motion_on(settings.reduced_motion);
        props.set_grid_art_choice(settings.grid_art);
        props.set_cover_fit_on(settings.cover_fit);
        props.set_trailers_on(settings.trailers);
    }
    refresh_art_menu(state);
    refresh_play_options_rows(state);
}

void settings_section_chosen(UiState& state, int section) {
    // Checked before the narrowing to eight bits, which would turn 256 into section 0.
    if (section < 0 || static_cast<std::size_t>(section) >= SETTINGS_SECTIONS.size()) return;
    store_nav(state, {static_cast<std::uint8_t>(section), 0, false});
    sync_settings_view(state);
}

void settings_row_activated(UiState& state, int row) {
    if (row < 0) return;
    // The cursor moves before the row runs, so a refresh inside the handler already shows it in
    // the right place.
    state.settings_in_section = true;
    state.settings_row = static_cast<std::uint64_t>(row);
    activate_settings_row(state, state.settings_section, row);
    // Some handlers, such as the Sound rows, never sync the cursor themselves, so it is pushed
    // here for all of them.
    sync_settings_view(state);
}

void settings_closed(UiState& state) {
    ui::MainWindow* window = state.window.upgrade();
    if (!window) return;
    ui::MainWindowState& props = window->state();
    // Only the window's fields are emptied here; the cursor stays in the state until
    // open_settings_at sets it afresh.
    props.set_steam_key_field_text({});
    props.set_steamgriddb_key_field_text({});
    props.set_epic_code_field_text({});
    props.set_gog_address_field_text({});
    ui::main_view_focus_grid(*window);
}

std::uint8_t settings_section_of(std::string_view name) {
    // Section 1 is reached by its tab only: no request names it.
    for (std::size_t i = 0; i < SETTINGS_SECTIONS.size(); ++i)
        if (i != section::ACCESSIBILITY && SETTINGS_SECTIONS[i].name == name) return static_cast<std::uint8_t>(i);
    // A name that matches nothing opens the first section instead of failing.
    return 0;
}

void open_play_settings(UiState& state) { open_settings_at(state, SETTINGS_SECTIONS[0].name); }

void open_settings_at(UiState& state, std::string_view section_name) {
    // The overlay and the cursor are set before the sync, so the window has the right section by
    // the time it is told to open.
    state.overlay = {ui::OverlayKind::Settings, 0};
    store_nav(state, {settings_section_of(section_name), 0, false});
    // Counted again at each opening; the dialog does not wait, and the note changes when the job
    // is done.
    start_non_games_count(state);
    sync_settings_view(state);
    if (ui::MainWindow* window = state.window.upgrade()) {
        window->state().set_settings_open(true);
        ui::main_view_focus_settings(*window);
    }
}

}  // namespace velto::screens
