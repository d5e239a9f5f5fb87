// The art run on the UI side. The run itself (store information, pictures, screenshots) happens on
// the "velto-steam-art" thread, which shares only the progress record with the UI thread and posts
// its one result back; the UI thread reads the record's counters every half second.
#include "screens/art/art_thread.hpp"

#include "logging/logging.hpp"
#include "platform/long_threads.hpp"
#include "screens/art/art_menu.hpp"
#include "screens/art/art_texts.hpp"
#include "screens/editor/editor.hpp"
#include "screens/home/recent_games.hpp"
#include "screens/library/library_view.hpp"
#include "screens/settings/settings_nav.hpp"
#include "screens/steam/steam_panel.hpp"
#include "steam/art_downloads.hpp"
#include "steam/art_sources.hpp"
#include "storage/library.hpp"
#include "ui/ui_proxy.hpp"
#include "ui/ui_state.hpp"
#include "ui/visible_range.hpp"


namespace velto::screens {

namespace {

constexpr std::uint8_t DOWNLOADS_SECTION = 4;
constexpr std::uint64_t DOWNLOADS_START_ROW = 5;

ArtThreadStarter& starter() {
    static ArtThreadStarter chosen;
    return chosen;
}

// The thread is one of the program's long threads: closing Velto stops the run (requests and waits
// in progress end at once, results already in are committed) and joins it before anything it
// reaches goes.
std::expected<void, std::string> start_long_art_thread(std::function<void()> body,
                                                       const std::shared_ptr<steam::ArtProgress>& progress) {
    auto started = platform::long_threads().start("velto-steam-art", std::move(body), [progress] {
        progress->stop.store(true);
        progress->closing.request();
    });
    if (!started) return std::unexpected(std::move(started.error()));
    return {};
}

// What shows pictures follows the run: the grid drops its pages and rows but keeps the decoded
// covers, so only new pictures decode, the Play home row reads its games again, and the Manage
// editor takes the store information the run filled in.
void refresh_pictures(UiState& state) {
    if (state.grid_model) ui::grid_model::grid_model_reset(*state.grid_model, false);
    ui::update_visible_range(state, true);
    refresh_library_view(state);
    load_recent_games(state);
    refresh_editor_record(state);
}


}  // namespace

void set_art_thread_starter(ArtThreadStarter chosen) { starter() = std::move(chosen); }

namespace {

void start_art_run(UiState& state, bool with_downloads, std::optional<steam::ImportedGames> after_import) {
    steam::ArtRunOrder order{state.data_dir, state.library_path(), {}, false, std::move(after_import)};
    if (with_downloads) {
        order.kinds = steam::selected_art_kinds(state.app_settings.steam_art);
        order.screenshots = state.app_settings.steam_shots;
    }
    // Never beside a Steam check or import, whose ends expect the state they started from, nor twice.
    if (!art_run_may_start(state)) return;

    auto progress = std::make_shared<steam::ArtProgress>();
    ui::SteamPanelState before = std::exchange(state.steam_panel, ui::steam_panel::ArtRunning{progress});
    state.art_refreshed_at = std::chrono::steady_clock::now();
    state.art_refreshed_saved = 0;
    // The run itself writes "steam_art_pending" at its start and its end, on its own connection, so
    // the two writes and a sync's mark land in the order they happen.
    state.app_settings.steam_art_pending = true;

    auto body = [order = std::move(order), progress] {
        auto result = steam::run_art_downloads(order, *progress);
        ui::post_to_ui([progress, result = std::move(result)]() mutable {
            ui::with_ui_state([&](UiState& s) { art_downloads_done(s, progress, std::move(result)); });
        });
    };
    auto started = starter() ? starter()(std::move(body)) : start_long_art_thread(std::move(body), progress);
    if (!started) {
        // The panel goes back to what it was; the run stays pending, so the next start tries again.
        logging::target("velto::ui").error("could not start the art thread: {}", started.error());
        if (state.db) backend::db_queue_setting(*state.db, "steam_art_pending", "true");
        state.steam_panel = std::move(before);
        state.steam_panel_status = "Couldn't start the downloads: " + started.error();
        return refresh_art_menu(state);
    }
    if (with_downloads) state.art_run_owed = false;
    state.art_timer->start(true, ART_TICK, [] { ui::with_ui_state(art_progress_tick); });
    refresh_art_menu(state);
}

}  // namespace

void start_art_thread(UiState& state, bool with_downloads) { start_art_run(state, with_downloads, std::nullopt); }

void start_info_run_after_import(UiState& state, std::optional<steam::ImportedGames> imported) {
    start_art_run(state, false, std::move(imported));
}

void start_owed_art_run(UiState& state) {
    if (state.art_run_owed && art_run_may_start(state)) start_art_thread(state, true);
}

void art_progress_tick(UiState& state) {
    const steam::ArtProgress* progress = running_art(state);
    if (!progress) return;
    state.steam_panel_status = art_progress_line(*progress);
    const std::uint64_t saved = progress->saved.load();
    const auto now = std::chrono::steady_clock::now();
    if (saved > state.art_refreshed_saved && now - state.art_refreshed_at >= ART_GRID_REFRESH) {
        state.art_refreshed_saved = saved;
        state.art_refreshed_at = now;
        refresh_pictures(state);
    }
    refresh_art_menu(state);
}

void art_downloads_done(UiState& state, const std::shared_ptr<steam::ArtProgress>& progress,
                        std::expected<steam::ArtRunEnding, std::string> result) {
    // Only the run the panel shows ends it; a run that another one replaced leaves it alone.
    if (running_art(state) != progress.get()) return;
    state.art_timer->stop();
    state.steam_panel = ui::steam_panel::Idle{};
    refresh_pictures(state);
    // Games that a sync added while the run went on get a run of their own, with downloads on as
    // the sync's end asks; the flag is still set in the library until that one finishes. So do a
    // sync's games that the run after an import found there before the import.
    if (result && *result == steam::ArtRunEnding::GamesAdded && !progress->stop.load())
        return start_art_thread(state, true);
    if (result && *result == steam::ArtRunEnding::PendingKept && state.art_run_owed && !progress->stop.load())
        return start_art_thread(state, true);
    if (result && *result == steam::ArtRunEnding::Finished) {
        state.app_settings.steam_art_pending = false;
        state.art_run_owed = false;
    }
    state.art_counts.reset();
    refresh_art_counts(state);

    const ArtClosing closing = art_closing_message(
        *progress, {result ? std::nullopt : std::optional<std::string>(result.error()), std::exchange(state.import_added, {})});
    state.steam_panel_status = closing.message;
    if (closing.show_downloads && state.overlay.tag == ui::OverlayKind::Settings) {
        state.settings_section = DOWNLOADS_SECTION;
        state.settings_row = DOWNLOADS_START_ROW;
        state.settings_in_section = true;
        sync_settings_view(state);
    }
    refresh_art_menu(state);
}

}  // namespace velto::screens
