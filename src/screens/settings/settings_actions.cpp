// The settings rows of the Appearance, Accessibility, Library, Sound and Controller sections. Every
// change is kept in the live settings and queued to the database thread; whatever touches the disk
// (counting music, the autostart entry, the library) runs in a job, and pickers run outside the
// handler that asked for them, after it has returned.
#include "screens/settings/settings_actions.hpp"

#include "input/gamepad_state.hpp"
#include "logging/logging.hpp"
#include "platform/autostart.hpp"
#include "platform/pickers.hpp"
#include "screens/art/art_menu.hpp"
#include "screens/found_programs/found_programs_jobs.hpp"
#include "screens/home/button_hints.hpp"
#include "screens/home/recent_games.hpp"
#include "screens/library/library_view.hpp"
#include "screens/library/play_hero.hpp"
#include "screens/screen_entries.hpp"
#include "screens/settings/other_stores.hpp"
#include "screens/settings/settings_nav.hpp"
#include "screens/settings/settings_rows.hpp"
#include "screens/steam/steam_panel.hpp"
#include "sound/music_files.hpp"
#include "storage/game_data.hpp"
#include "storage/library.hpp"
#include "ui/jobs.hpp"
#include "ui/qstring.hpp"
#include "ui/ui_state.hpp"
#include "ui/visible_range.hpp"
#include "ui/window_helpers.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <mutex>
#include <set>

namespace velto::screens {

namespace {

using ui::MainWindow;

// Sent once by controller_row when rumble is switched on, so the person feels the choice at once.
constexpr input::RumbleRequest CONFIRM_RUMBLE_MS = 120;

// Built on the first call and then shared by pick_then and set_settings_pickers. Both members
// start empty, which pick_then takes to mean the desktop's own picker.
SettingsPickers& pickers() {
    static SettingsPickers chosen;
    return chosen;
}

std::string bool_text(bool on) { return on ? "true" : "false"; }

// Callers change the live settings themselves, and this only queues the value to be kept. A write
// that fails comes back later through setting_write_failed; without a database the change lasts
// only in the live settings.
void write_setting(UiState& state, std::string key, std::string value) {
    if (state.db) backend::db_queue_setting(*state.db, std::move(key), std::move(value));
}

// Shows the picker once the current handler has returned (a modal dialog runs its own event loop,
// which must not find the UI state borrowed), then hands the choice to `chosen` with the state.
void pick_then(bool folder, std::string title, std::function<void(UiState&, std::filesystem::path)> chosen) {
    // Without the proxy nothing can be posted to the UI, so the request ends here and `chosen` is
    // never called.
    if (!ui::ui_proxy_ready()) return;
    ui::post_to_ui([folder, title = std::move(title), chosen = std::move(chosen)] {
        // Looked up when the posted step runs, not when the row was pressed, so pickers replaced
        // in between are the ones used. An empty one falls through to the platform's file or
        // folder dialog.
        const SettingsPicker& own = folder ? pickers().folder : pickers().file;
        std::optional<std::filesystem::path> path =
            own ? own(title) : folder ? platform::pick_folder(title) : platform::pick_file(title);
        // Cancelling stops here, so the callbacks never have to handle a missing path.
        if (!path) return;
        // The state is borrowed only after the dialog has closed, for the same reason the dialog
        // was posted in the first place.
        ui::with_ui_state([&](UiState& state) { chosen(state, std::move(*path)); });
    });
}

// The grid art style the live settings hold, everywhere it shows: the database thread's thumbnails,
// the window and the grid, whose covers are dropped since their kind may change.
void show_grid_art(UiState& state) {
    // Read from the live settings, so a caller must store the new style before calling. The
    // database thread hears of it before the grid is reset, so covers asked for afterwards are of
    // the new kind.
    const std::uint8_t style = state.app_settings.grid_art;
    if (state.db) backend::db_set_thumb_kind(*state.db, style);
    if (MainWindow* window = state.window.upgrade()) window->state().set_grid_art_choice(style);
    ui::relayout_grid(state);
    if (state.grid_model) ui::grid_model::grid_model_reset(*state.grid_model, true);
    // Comes last, so the range is worked out from the new layout and the emptied grid.
    ui::update_visible_range(state, true);
}

void show_reduced_motion(UiState& state) {
    // The state keeps its own copy beside the saved setting, and the window is given that copy;
    // changing app_settings alone would leave both behind.
    state.reduced_motion = state.app_settings.reduced_motion;
    if (MainWindow* window = state.window.upgrade()) window->globals().set_reduced_motion(state.reduced_motion);
}

void show_trailers(UiState& state) {
    // Switching off has to end a trailer that may be running. Switching on starts none here, it
    // only tells the window.
    if (!state.app_settings.trailers) stop_trailer(state);
    if (MainWindow* window = state.window.upgrade()) window->state().set_trailers_on(state.app_settings.trailers);
}

// --- Appearance ---------------------------------------------------------------------------------

void appearance_row(UiState& state, std::int64_t row) {
    // The row numbers cover the whole page: 0 to 2 pick an icon, 3 to 10 a grid style, 11 and 12
    // are switches. Another number falls through every test and changes nothing.
    storage::AppSettings& settings = state.app_settings;
    if (row >= 0 && row <= 2) {
        const auto icon = static_cast<std::uint8_t>(row);
        settings.app_icon = icon;
        write_setting(state, "app_icon", std::string(storage::APP_ICON_NAMES[icon]));
        if (MainWindow* window = state.window.upgrade()) ui::set_app_icon(*window, icon);
        return sync_settings_view(state);
    }
    if (row >= 3 && row <= 10) {
        // The styles begin at row 3, so row 7 is style 4, which is also the index of its stored
        // name in GRID_ART_NAMES.
        const auto style = static_cast<std::uint8_t>(row - 3);
        // Choosing the style already in use stops here; going on would drop every cover and load
        // the same ones again.
        if (style == settings.grid_art) return;
        settings.grid_art = style;
        write_setting(state, "grid_art", std::string(storage::GRID_ART_NAMES[style]));
        show_grid_art(state);
        return sync_settings_view(state);
    }
    if (row == 11) {
        settings.cover_fit = !settings.cover_fit;
        write_setting(state, "cover_fit", bool_text(settings.cover_fit));
        if (MainWindow* window = state.window.upgrade()) window->state().set_cover_fit_on(settings.cover_fit);
        return sync_settings_view(state);
    }
    if (row == 12) {
        settings.trailers = !settings.trailers;
        write_setting(state, "trailers", bool_text(settings.trailers));
        show_trailers(state);
        return sync_settings_view(state);
    }
}

void accessibility_row(UiState& state, std::int64_t row) {
    if (row != 0) return;
    state.app_settings.reduced_motion = !state.app_settings.reduced_motion;
    // Reads the value flipped on the line above, so the two cannot change places.
    show_reduced_motion(state);
    write_setting(state, "reduced_motion", bool_text(state.app_settings.reduced_motion));
    sync_settings_view(state);
}

// --- Library ------------------------------------------------------------------------------------

// The list stays until the write has succeeded, so a failed write leaves it to hide again.
void hide_non_games(UiState& state) {
    // One hide runs at a time, and an empty list would give the job nothing to write.
    if (state.hiding_non_games || state.non_game_ids.empty()) return;
    // Also tells start_non_games_count to leave the list alone. The job's callback must clear it
    // on success and on failure, or the row would stay dead and later counts would be ignored.
    state.hiding_non_games = true;
    // The job gets its own copy of the ids and hands it back with the result, so the callback
    // knows exactly which games were written whatever the state holds by then.
    ui::start_job(
        [path = state.library_path(),
         ids = state.non_game_ids]() -> std::pair<std::vector<std::int64_t>, storage::Result<std::int64_t>> {
            auto conn = storage::open_library_db(path);
            if (!conn) return {ids, std::unexpected(conn.error())};
            return {ids, storage::set_profile_game_flag(*conn, ids, {storage::ProfileGameChange::Hidden{true}})};
        },
        [](std::pair<std::vector<std::int64_t>, storage::Result<std::int64_t>> done) {
            ui::with_ui_state([&](UiState& s) {
                // Cleared before the result is looked at, so the early return on failure leaves
                // the row usable.
                s.hiding_non_games = false;
                if (!done.second) {
                    ui::show_notice(s, "Couldn't save that change, and nothing was changed: " + done.second.error().message);
                    return refresh_hide_non_games_label(s);
                }
                // Only the ids that were written are taken out, not the whole list. If 4 and 9
                // were written and the list held 4, 9 and 12, then 12 would remain and the note
                // would count one.
                const std::set<std::int64_t> hidden(done.first.begin(), done.first.end());
                std::erase_if(s.non_game_ids, [&](std::int64_t id) { return hidden.contains(id); });
                refresh_hide_non_games_label(s);
                // Hiding changes which games show but not the kind of their covers, so this passes
                // false where show_grid_art passes true.
                if (s.grid_model) ui::grid_model::grid_model_reset(*s.grid_model, false);
                ui::update_visible_range(s, true);
                request_library_query(s);
                load_recent_games(s);
                ui::show_notice(s, non_games_hidden_note(done.first.size()));
            });
        });
}

// The first two rows return at once; add_chosen_program or scan_folder runs later, and only if a
// path was chosen.
void library_row(UiState& state, std::int64_t row) {
    switch (row) {
    case 0: return pick_then(false, "Choose a game to add to Velto", add_chosen_program);
    case 1: return pick_then(true, "Choose a folder to look for games in", scan_folder);
    case 2: return hide_non_games(state);
    default: return;
    }
}

// --- Sound --------------------------------------------------------------------------------------

void count_music(UiState&, std::filesystem::path folder) {
    // The folder travels through the job with its count, because nothing is stored until the count
    // arrives and the callback needs both.
    ui::start_job(
        [folder] {
            std::vector<std::filesystem::path> files;
            sound::collect_music_files(folder, 0, files);
            return std::pair(folder, files.size());
        },
        [](std::pair<std::filesystem::path, std::size_t> counted) {
            ui::with_ui_state([&](UiState& s) {
                // The folder is kept even when no music was found, but then music goes off: 0
                // files store the folder with music false, 12 files store it with music true.
                storage::AppSettings& settings = s.app_settings;
                settings.music_folder = counted.first.string();
                settings.music = counted.second > 0;
                write_setting(s, "music_folder", *settings.music_folder);
                write_setting(s, "music", bool_text(settings.music));
                show_status_message(s, music_found_message(counted.second));
                // Comes after both live settings are changed, since it reads them to tell the
                // sound thread and the page.
                apply_sound_settings(s);
            });
        });
}

// The switches and the volume break out to the shared apply at the end. The folder row returns
// instead, because count_music applies the settings itself once the folder is counted.
void sound_row(UiState& state, std::int64_t row) {
    storage::AppSettings& settings = state.app_settings;
    switch (row) {
    case 0:
        settings.sounds = !settings.sounds;
        write_setting(state, "sounds", bool_text(settings.sounds));
        break;
    case 1:
        settings.music = !settings.music;
        write_setting(state, "music", bool_text(settings.music));
        break;
    case 2: return pick_then(true, "Choose a folder of music for Velto to play", count_music);
    case 3:
        settings.volume = next_volume(settings.volume);
        write_setting(state, "volume", fmt::format("{}", settings.volume));
        break;
    default: return;
    }
    // This also updates the Sound page, whose values sync_settings_view does not push.
    apply_sound_settings(state);
}

// --- Controller ---------------------------------------------------------------------------------

void change_autostart(UiState& state) {
    // A second press while the job runs is dropped. The target is worked out from autostart_on,
    // which changes only when the job succeeds, so that press would just ask for the same thing
    // again.
    if (state.autostart_changing) return;
    state.autostart_changing = true;
    const bool enable = !state.autostart_on;
    ui::start_job(
        [enable]() -> std::expected<void, std::string> {
            // The entry has to name the running program, so failing to find its path ends the job
            // with that error before anything is changed.
            auto program = platform::running_program_path();
            if (!program) return std::unexpected(program.error());
            return platform::set_autostart(enable, *program);
        },
        [enable](std::expected<void, std::string> done) {
            ui::with_ui_state([&](UiState& s) {
                s.autostart_changing = false;
                // autostart_on moves only on success, so after a failure the row still shows the
                // earlier value and the next press tries the same change again.
                if (done) {
                    s.autostart_on = enable;
                } else {
                    show_status_message(s, "Couldn't change that: " + done.error());
                }
                refresh_play_options_rows(s);
            });
        });
}

// Without a button map there is nothing to reset or store, and only the hints are refreshed.
void reset_button_map(UiState& state) {
    if (state.button_map) {
        // Held until the block ends, so the text queued for storage is formatted from the very map
        // just set. It is released before the hints are refreshed.
        std::lock_guard guard(state.button_map->lock);
        state.button_map->map = input::DEFAULT_BUTTON_MAP;
        write_setting(state, "button_map", input::format_button_map(state.button_map->map));
    }
    refresh_button_hints(state);
}

void controller_row(UiState& state, std::int64_t row) {
    storage::AppSettings& settings = state.app_settings;
    // The remap rows come first, in table order, and the fixed rows below start at 10. The table
    // may not grow past ten entries: an eleventh would catch row 10 here and the rumble switch
    // could not be reached.
    if (row >= 0 && row < static_cast<std::int64_t>(REMAP_TABLE.size())) {
        // The new button has to be pressed on a controller, so a row activated any other way shows
        // the message and starts no capture.
        if (!state.input_from_controller) {
            return show_status_message(state, "Remapping needs a controller: press A on this row with one.");
        }
        // The action is recorded before capturing is switched on, so a captured button has an
        // action to belong to. The refresh then passes it on as the awaited one.
        state.remap_action = static_cast<std::uint8_t>(REMAP_TABLE[static_cast<std::size_t>(row)].action);
        if (state.remap_capture) state.remap_capture->store(true);
        return refresh_play_options_rows(state);
    }
    switch (row) {
    case 10:
        settings.rumble = !settings.rumble;
        write_setting(state, "rumble", bool_text(settings.rumble));
        if (settings.rumble && state.rumble_sender) (void)state.rumble_sender->send(CONFIRM_RUMBLE_MS);
        break;
    case 11:
        settings.saver_minutes = next_saver_minutes(settings.saver_minutes);
        write_setting(state, "saver_minutes", fmt::format("{}", settings.saver_minutes));
        break;
    // The refresh after the switch still shows the old autostart value, as the job has only just
    // started; its callback refreshes the rows again.
    case 12: change_autostart(state); break;
    case 13: reset_button_map(state); break;
    default: return;
    }
    refresh_play_options_rows(state);
}

}  // namespace

// Sections are matched by name, so reordering SETTINGS_SECTIONS keeps each page on its handler,
// but renaming one there means changing its name here too. The row number is passed on unchecked,
// so every handler has to deal with rows it does not know.
void activate_settings_row(UiState& state, std::int64_t section_number, std::int64_t row) {
    // The negative test must come before the cast, which would turn -1 into a huge index.
    if (section_number < 0 || static_cast<std::size_t>(section_number) >= SETTINGS_SECTIONS.size()) return;
    const std::string_view name = SETTINGS_SECTIONS[static_cast<std::size_t>(section_number)].name;
    if (name == "Appearance") return appearance_row(state, row);
    if (name == "Accessibility") return accessibility_row(state, row);
    if (name == "Library") return library_row(state, row);
    if (name == "Sound") return sound_row(state, row);
    if (name == "Controller") return controller_row(state, row);
    if (name == "Other stores") return other_stores_row(state, row);
    if (name == "Steam") return steam_settings_row(state, row);
    if (name == "Downloads") return downloads_row(state, row);
    if (name == "More art") return more_art_row(state, row);
    logging::target("velto::ui").debug("the {} settings rows are not part of Velto yet", name);
}

// Rebuilds the whole list from the state each time, so whoever changes the button map, the awaited
// action, rumble, the saver time or autostart calls this afterwards.
void refresh_play_options_rows(UiState& state) {
    MainWindow* window = state.window.upgrade();
    if (!window) return;
    // The map is taken as a snapshot, so the labels are built without holding its lock; with no
    // map at all the rows show the default buttons.
    const input::ButtonMap map = state.button_map ? input::button_map_snapshot(*state.button_map) : input::DEFAULT_BUTTON_MAP;
    const std::vector<ControllerRow> rows = controller_rows(map, {.family = state.controller_type,
                                                                  .awaiting = state.remap_action,
                                                                  .rumble = state.app_settings.rumble,
                                                                  .saver_minutes = state.app_settings.saver_minutes,
                                                                  .autostart = state.autostart_on});
    QList<ui::ControllerRowEntry> entries;
    entries.reserve(static_cast<qsizetype>(rows.size()));
    for (const ControllerRow& row : rows) entries.push_back({ui::to_qstring(row.label), ui::to_qstring(row.value)});
    window->state().set_controller_rows(entries);
}

// Reads only the live settings, so they must be changed first. The sound thread and the window are
// served separately, and either may be absent.
void apply_sound_settings(UiState& state) {
    const storage::AppSettings& settings = state.app_settings;
    if (state.sound_sender) {
        // The thread gets the volume as a fraction, so 75 becomes 0.75, while the page shows 75%.
        // It is told to play music only if music is on and a folder is known; the page gets the
        // plain setting.
        state.sound_sender->send(sound::Configure{
            .music_folder = settings.music_folder ? std::optional<std::filesystem::path>(*settings.music_folder) : std::nullopt,
            .volume = static_cast<float>(settings.volume) / 100.0F,
            .sounds_on = settings.sounds,
            .music_on = settings.music && settings.music_folder.has_value(),
        });
    }
    if (MainWindow* window = state.window.upgrade()) {
        ui::MainWindowState& props = window->state();
        props.set_menu_sounds_on(settings.sounds);
        props.set_music_on(settings.music);
        props.set_music_folder_path(ui::to_qstring(settings.music_folder.value_or(std::string())));
        props.set_music_volume_text(ui::to_qstring(fmt::format("{}%", settings.volume)));
    }
}

// Uses the list already in the state and reads no database, so it is cheap to call after each
// change to non_game_ids.
void refresh_hide_non_games_label(UiState& state) {
    if (MainWindow* window = state.window.upgrade())
        window->state().set_non_games_note(ui::to_qstring(hide_non_games_label(state.non_game_ids.size())));
}

// The ids found here are also the list hide_non_games will write, not just a number for the note.
// Counting needs only a read-only connection.
void start_non_games_count(UiState& state) {
    ui::start_job(
        [path = state.library_path()]() -> storage::Result<std::vector<std::int64_t>> {
            auto conn = storage::open_library_read_only(path);
            if (!conn) return std::unexpected(conn.error());
            return storage::non_game_ids(*conn);
        },
        [](storage::Result<std::vector<std::int64_t>> ids) {
            ui::with_ui_state([&](UiState& s) {
                // While a hide is being written its list stays as it was taken.
                if (s.hiding_non_games) return;
                // A failed count empties the list, so the hide row does nothing rather than act on
                // ids from an earlier count.
                s.non_game_ids = ids ? std::move(*ids) : std::vector<std::int64_t>{};
                // Still tells success from failure after the move above: moving the vector out
                // empties it but leaves the result holding a value.
                if (ids) return refresh_hide_non_games_label(s);
                logging::target("velto::ui").warn("couldn't count the soundtracks, tools and demos: {}",
                                                  ids.error().message);
                if (MainWindow* window = s.window.upgrade())
                    window->state().set_non_games_note(
                        ui::to_qstring("Couldn't count the soundtracks, tools and demos: " + ids.error().message));
            });
        });
}

// Only the live settings and the screens are put back; nothing is queued, so a failing database is
// not sent another write for each failure.
void setting_write_failed(UiState& state, const backend::db_result::SettingWriteFailed& failed) {
    show_status_message(state, "Couldn't save that setting: " + failed.message);
    // Without a known stored value there is nothing to go back to, so the live setting keeps the
    // person's choice and only the message is shown.
    if (!failed.stored_known) return;
    // Kept to compare with after the stored value is applied. If the two are equal, the live
    // settings already match the database and no screen needs redrawing, which spares the grid a
    // reset.
    const storage::AppSettings before = state.app_settings;
    storage::apply_setting(state.app_settings, failed.key, failed.stored);
    if (state.app_settings == before) return;
    const std::string_view key = failed.key;
    // Each test repeats what its row does to show a change, since sync_settings_view alone would
    // not reset the grid, stop a trailer or change the icon. A new setting with such an effect
    // needs a test here too.
    if (key == "grid_art") show_grid_art(state);
    if (key == "reduced_motion") show_reduced_motion(state);
    if (key == "trailers") show_trailers(state);
    if (key == "cover_fit")
        if (MainWindow* window = state.window.upgrade()) window->state().set_cover_fit_on(state.app_settings.cover_fit);
    if (key == "app_icon")
        if (MainWindow* window = state.window.upgrade()) ui::set_app_icon(*window, state.app_settings.app_icon);
    // The map in use is separate from the setting's text, so it has to be parsed again from the
    // restored value. The inner braces release the lock before the hints are refreshed.
    if (key == "button_map" && state.button_map) {
        {
            std::lock_guard guard(state.button_map->lock);
            state.button_map->map = input::parse_button_map(state.app_settings.button_map);
        }
        refresh_button_hints(state);
    }
    // The four sound settings reach the thread in one message, so any of them sends them all.
    if (key == "sounds" || key == "music" || key == "music_folder" || key == "volume") apply_sound_settings(state);
    sync_settings_view(state);
}

void set_settings_pickers(SettingsPickers chosen) { pickers() = std::move(chosen); }

}  // namespace velto::screens
