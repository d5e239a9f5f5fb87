// The art pages' state on the window, their rows, and the jobs behind the counts and the keys.
// Everything here runs on the UI thread; the keychain and the library are reached in jobs only,
// and the SteamGridDB key travels by value into its job and is never kept or shown.
#include "screens/art/art_menu.hpp"

#include "launch/links.hpp"
#include "logging/logging.hpp"
#include "platform/keychain.hpp"
#include "screens/art/art_thread.hpp"
#include "screens/screen_entries.hpp"
#include "screens/settings/key_fields.hpp"
#include "screens/steam/steam_panel.hpp"
#include "steam/art_run.hpp"
#include "steam/art_sources.hpp"
#include "steam/import.hpp"
#include "steam/shots.hpp"
#include "storage/library.hpp"
#include "ui/jobs.hpp"
#include "ui/main_view.hpp"
#include "ui/qstring.hpp"
#include "ui/text_formats.hpp"
#include "ui/ui_state.hpp"

#include <fmt/format.h>

#include <QString>

#include <algorithm>
#include <span>

namespace velto::screens {

namespace {

using ui::MainWindow;

// With no database open the change lives only in `state.app_settings`, which the callers update
// before they queue the write here.
void write_setting(UiState& state, std::string key, std::string value) {
    if (state.db) backend::db_queue_setting(*state.db, std::move(key), std::move(value));
}

bool any_art_kind(const storage::ArtKinds& kinds) { return kinds.cover || kinds.banner || kinds.background || kinds.logo; }

// `row` indexes the switches unchecked, so it must be 0 to 3, as downloads_row makes sure. The
// switches stand in the order of the page's rows and of art_ticks. All four are stored under one
// setting, so flipping one writes the whole set again.
void toggle_art_kind(UiState& state, std::int64_t row) {
    storage::ArtKinds& kinds = state.app_settings.steam_art;
    bool* const switches[] = {&kinds.cover, &kinds.banner, &kinds.background, &kinds.logo};
    bool& on = *switches[row];
    on = !on;
    write_setting(state, "steam_art", steam::art_kinds_setting_value(kinds));
}

// One button starts and stops. The stop comes first so that a run can be stopped even after every
// kind has been unticked.
void download_or_stop(UiState& state) {
    if (stop_art_run(state)) return;
    const storage::AppSettings& settings = state.app_settings;
    if (!any_art_kind(settings.steam_art) && !settings.steam_shots)
        return set_steam_panel_status(state, "Tick at least one kind of picture first.");
    // A known count of zero for the ticked kinds turns the press into a recount. The old counts
    // are dropped before the refresh, so the page shows its counting text until the job answers.
    // When there are no counts yet, nothing proves there is nothing to fetch, and the run starts.
    if (state.art_counts && art_kind_rows(*state.art_counts, art_ticks(state)).ticked_total == 0) {
        state.art_counts.reset();
        refresh_art_menu(state);
        return refresh_art_counts(state);
    }
    start_art_thread(state, true);
}

// A key still sitting in the field is saved first, and the search then follows only if the save
// succeeds. With an empty field, or no window left, the search starts at once.
void find_art_or_stop(UiState& state) {
    if (stop_art_run(state)) return;
    std::string typed;
    if (MainWindow* window = state.window.upgrade()) typed = window->state().steamgriddb_key_field_text().trimmed().toStdString();
    if (!typed.empty()) return save_steamgriddb_key(state, std::move(typed), true);
    start_missing_art_search(state);
}

}  // namespace

// The pointer is borrowed from the panel's ArtRunning state, so use it at once and don't keep it
// past a change of `state.steam_panel`.
steam::ArtProgress* running_art(const UiState& state) {
    const auto* running = std::get_if<ui::steam_panel::ArtRunning>(&state.steam_panel);
    return running ? running->progress.get() : nullptr;
}

// The order is shared with ArtCounts and the page's lines, which are matched by index alone: the
// four art kinds, then the screenshots. Reordering it here would put ticks beside the wrong
// counts.
ArtTicks art_ticks(const UiState& state) {
    const storage::AppSettings& s = state.app_settings;
    return {s.steam_art.cover, s.steam_art.banner, s.steam_art.background, s.steam_art.logo, s.steam_shots};
}

// Writes the page's properties again from `state` on each call, so change the state first and then
// call this. When the window is gone it does nothing and the state keeps its values.
void refresh_art_menu(UiState& state) {
    MainWindow* window = state.window.upgrade();
    if (!window) return;
    ui::MainWindowState& props = window->state();
    const bool running = running_art(state) != nullptr;
    props.set_sale_popups_on(state.app_settings.sale_popups);
    props.set_steam_check_label(ui::to_qstring(steam_check_label(state)));
    props.set_art_button_label(running ? QStringLiteral("Stop downloading art") : QStringLiteral("Find missing art"));
    props.set_steamgriddb_key_stored(state.steamgriddb_key_stored);
    props.set_steam_local_art_found(state.steam_art_cache_found);
    props.set_steam_status_text(ui::to_qstring(state.steam_panel_status));
    props.set_steam_key_stored(state.steam_key_stored);
    props.set_steam_installed_only(state.app_settings.steam_scope);

    const ArtTicks ticks = art_ticks(state);
    QList<ui::TickRow> tick_rows;
    for (bool ticked : ticks) tick_rows.push_back({ticked});
    props.set_art_kind_ticks(tick_rows);
    // Until a count has arrived the lines give a size per game instead of totals.
    const ArtKindRows rows = state.art_counts ? art_kind_rows(*state.art_counts, ticks) : art_kind_rows_uncounted();
    QList<ui::TextRow> lines;
    for (const std::string& line : rows.lines) lines.push_back({ui::to_qstring(line)});
    props.set_art_kind_texts(lines);
    props.set_art_progress_text(ui::to_qstring(rows.summary));
    // A run under way decides the label whatever the counts say. Otherwise 40 files ticked gives
    // "Download 40 files", and a total of zero leaves "Check again", which is the case
    // download_or_stop answers with a recount.
    QString label = QStringLiteral("Check again");
    if (running) label = QStringLiteral("Stop downloading");
    else if (rows.ticked_total > 0)
        label = ui::to_qstring(fmt::format("Download {} files", ui::format_count(rows.ticked_total)));
    props.set_downloads_button_label(label);
}

// The refresh covers the whole page, so state changed just before this call is shown along with
// the new text.
void set_steam_panel_status(UiState& state, std::string text) {
    state.steam_panel_status = std::move(text);
    refresh_art_menu(state);
}

// Only asks the run to stop. The panel stays in ArtRunning here, so running_art still finds the
// run, the buttons still offer to stop, and a second press merely sets the flag again.
bool stop_art_run(UiState& state) {
    steam::ArtProgress* progress = running_art(state);
    if (!progress) return false;
    progress->stop.store(true);
    set_steam_panel_status(state, "Stopping after the downloads already running…");
    return true;
}

// Both ends count: 16 and 128 characters pass. An empty text, an inner space, a hyphen or a byte
// outside ASCII fails, so callers trim first and need no test for empty.
bool steamgriddb_key_acceptable(std::string_view key) {
    if (key.size() < 16 || key.size() > 128) return false;
    return std::ranges::all_of(key, [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
}

// The field is emptied before the key is checked, so a refused key has to be pasted again.
void save_steamgriddb_key(UiState& state, std::string text, bool then_search) {
    std::string key = QString::fromStdString(text).trimmed().toStdString();
    text.clear();
    if (MainWindow* window = state.window.upgrade()) window->state().set_steamgriddb_key_field_text({});
    if (!steamgriddb_key_acceptable(key))
        return set_steam_panel_status(state, "That doesn't look like a SteamGridDB key. Copy it again from their API page.");
    set_steam_panel_status(state, "Saving the SteamGridDB key…");
    // The key is moved into the job and can't be used here afterwards. The second function runs
    // after this one has returned, so it captures no reference to `state` and gets it through
    // with_ui_state.
    ui::start_job([key = std::move(key)] { return platform::keychain_set(platform::KeychainEntry::SteamGridDbApiKey, key); },
                  [then_search](std::expected<void, std::string> saved) {
                      ui::with_ui_state([&](UiState& s) {
                          if (!saved) return set_steam_panel_status(s, "Could not save the SteamGridDB key: " + saved.error());
                          // Set before the status call, whose refresh then shows the key as
                          // stored.
                          s.steamgriddb_key_stored = true;
                          set_steam_panel_status(s, "SteamGridDB key saved in this computer's keychain.");
                          if (then_search) start_missing_art_search(s);
                      });
                  });
}

// Unlike download_or_stop, a tick on screenshots alone isn't enough here: one of the four art
// kinds must be ticked.
void start_missing_art_search(UiState& state) {
    if (!any_art_kind(state.app_settings.steam_art))
        return set_steam_panel_status(state, "Tick at least one kind of picture under Downloads first.");
    set_steam_panel_status(state, "Looking for missing art…");
    ui::start_job(
        [path = state.library_path()]() -> storage::Status {
            auto conn = storage::open_library_db(path);
            if (!conn) return std::unexpected(conn.error());
            // Rows without a path record pictures that were looked for and not found. Deleting
            // them lets those games be searched again, while rows that have a path stay.
            return conn->execute_batch("DELETE FROM media_assets WHERE path IS NULL");
        },
        [](storage::Status reset) {
            ui::with_ui_state([&](UiState& s) {
                // The run starts only once the misses are gone; started alongside the delete, it
                // could still see them and pass those games over.
                if (!reset) return set_steam_panel_status(s, "Could not read the library: " + reset.error().message);
                start_art_thread(s, true);
            });
        });
}

// Opens a read-only connection of its own, so it can run in a job away from the UI's state. The
// first failure is returned as its message, with no partial counts.
std::expected<ArtCounts, std::string> count_missing_art(const std::filesystem::path& library) {
    auto conn = storage::open_library_read_only(library);
    if (!conn) return std::unexpected(conn.error().message);
    ArtCounts counts{};
    for (std::size_t i = 0; i < steam::ART_KINDS.size(); ++i) {
        const steam::ArtKind kind = steam::ART_KINDS[i];
        // Asked for one kind at a time, so a game lacking both a cover and a logo adds one to each
        // of those counts.
        auto jobs = steam::games_missing_art(*conn, std::span(&kind, 1));
        if (!jobs) return std::unexpected(jobs.error().message);
        counts[i] = jobs->size();
    }
    auto shots = steam::pending_screenshots(*conn);
    if (!shots) return std::unexpected(shots.error().message);
    counts[ui::SCREENSHOT_KIND] = shots->size();
    return counts;
}

// The job gets a copy of the library path, not the state.
void refresh_art_counts(UiState& state) {
    ui::start_job([path = state.library_path()] { return count_missing_art(path); },
                  [](std::expected<ArtCounts, std::string> counted) {
                      ui::with_ui_state([&](UiState& s) {
                          if (counted) {
                              s.art_counts = *counted;
                          } else {
                              // Earlier counts are kept when a count fails. The status is set
                              // directly because the refresh below serves both outcomes.
                              s.steam_panel_status = "Could not count downloads: " + counted.error();
                          }
                          refresh_art_menu(s);
                      });
                  });
}

// Takes the state only for its signature: the results reach it through with_ui_state when the job
// is done.
void start_read_art_keys(UiState&) {
    struct Found {
        bool steam_key = false;
        bool steamgriddb_key = false;
        bool art_cache = false;
    };
    ui::start_job(
        [] {
            auto steam_key = platform::keychain_get(platform::KeychainEntry::SteamWebApiKey);
            const steam::LocalArtSources sources = steam::local_art_sources();
            // Only whether each exists leaves the job; the keys themselves stay here.
            return Found{steam_key && steam_key->has_value(), sources.steamgriddb_key.has_value(),
                         sources.steam_art_cache.has_value()};
        },
        [](Found found) {
            ui::with_ui_state([&](UiState& s) {
                s.steam_key_stored = found.steam_key;
                s.steamgriddb_key_stored = found.steamgriddb_key;
                s.steam_art_cache_found = found.art_cache;
                refresh_art_menu(s);
            });
        });
}

std::string steamgriddb_key_page() { return steam::steamgriddb_base() + "/profile/preferences/api"; }

// Rows 0 to 3 are the art kinds, 4 the screenshots and 5 the button; other rows are ignored. A
// tick needs no recount, since the totals are added up again from the counts already held: with
// 100 covers and 20 logos ticked, unticking logos takes the label from 120 files to 100.
void downloads_row(UiState& state, std::int64_t row) {
    if (row >= 0 && row <= 3) {
        toggle_art_kind(state, row);
        return refresh_art_menu(state);
    }
    if (row == 4) {
        state.app_settings.steam_shots = !state.app_settings.steam_shots;
        write_setting(state, "steam_shots", state.app_settings.steam_shots ? "true" : "false");
        return refresh_art_menu(state);
    }
    if (row == 5) download_or_stop(state);
}

void more_art_row(UiState& state, std::int64_t row) {
    switch (row) {
    case 0: return activate_key_field(state, key_field::STEAMGRIDDB_KEY);
    case 1: return launch::open_in_browser(steamgriddb_key_page());
    case 2: return find_art_or_stop(state);
    default: return;
    }
}

}  // namespace velto::screens
