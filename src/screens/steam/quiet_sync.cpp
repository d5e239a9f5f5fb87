// The quiet Steam sync and its extras thread.
#include "screens/steam/quiet_sync.hpp"

#include "screens/art/art_menu.hpp"
#include "screens/art/art_thread.hpp"

#include "logging/logging.hpp"
#include "platform/long_threads.hpp"
#include "platform/process.hpp"
#include "screens/editor/editor.hpp"
#include "screens/home/recent_games.hpp"
#include "screens/library/library_view.hpp"
#include "screens/screen_entries.hpp"
#include "screens/steam/steam_check.hpp"
#include "screens/steam/steam_panel.hpp"
#include "steam/achievements.hpp"
#include "steam/profile.hpp"
#include "storage/library.hpp"
#include "ui/jobs.hpp"
#include "ui/text_formats.hpp"
#include "ui/ui_proxy.hpp"
#include "ui/ui_state.hpp"

#include <fmt/format.h>
#include <pthread.h>

#include <cstdlib>
#include <string_view>
#include <thread>
#include <variant>

namespace velto::screens {

namespace {

// Holds the replacement starter in a function-local static, created on the first call. It is
// returned by reference so that set_extras_thread_starter can assign to it; while it is empty,
// start_steam_extras falls back to try_spawn_job.
ExtrasThreadStarter& extras_starter() {
    static ExtrasThreadStarter chosen;
    return chosen;
}

// Travels from the job to quiet_steam_sync_done. The start time goes along on success and failure
// alike, so the end handler needs nothing remembered in UiState.
struct SyncResult {
    std::expected<steam::SteamImportCounts, std::string> counts;
    std::int64_t started = 0;
};

// Works from the copies made in start_quiet_steam_sync and doesn't touch UiState. Each step
// returns at its first failure, so the library is opened only once the check has succeeded.
SyncResult quiet_sync(const std::string& profile, const std::filesystem::path& library, bool installed_only,
                      std::int64_t started) {
    // With no typed key, steam_connect reads the stored one and writes nothing to the keychain. A
    // missing profile or key is no failure here: the sync then goes on with what the scan of this
    // computer found.
    SteamCheckOutcome check = steam_connect(profile, std::nullopt);
    if (!check.result) return {std::unexpected(std::move(check.result.error())), started};
    const std::vector<steam::SteamImportEntry> list = steam::steam_import_list(check.result->found, installed_only);
    auto conn = storage::open_library_db(library);
    if (!conn) return {std::unexpected(conn.error().message), started};
    auto written = steam::write_steam_library(*conn, list, steam::NewSteamGames::MarkArtPending,
                                               &platform::program_closing().flag());
    if (!written) return {std::unexpected(written.error().message), started};
    return {*written, started};
}

// A failure ends in the log before anything is changed: the last-sync time stays as it was, and
// neither the extras nor an art run is started.
void quiet_steam_sync_done(SyncResult done) {
    ui::with_ui_state([&](UiState& state) {
        if (!done.counts) {
            logging::target("velto::ui::steam_panel").warn("quiet Steam update skipped: {}", done.counts.error());
            return;
        }
        const std::size_t added = done.counts->new_games;
        logging::target("velto::ui::steam_panel").info("quiet Steam update finished added={}", added);
        // The start of the sync is kept, not its end: one begun at 1000 and finished at 1030
        // stores 1000.
        state.app_settings.steam_synced_at = done.started;
        if (state.db) {
            backend::db_queue_setting(*state.db, "steam_synced_at", fmt::format("{}", done.started));
            backend::db_request_lists(*state.db);
        }
        // These refreshes come before the test for new games because a sync may also have updated
        // games that were already in the library.
        request_library_query(state);
        load_recent_games(state);
        refresh_editor_record(state);
        start_steam_extras(state);
        // The extras are already started at this point, so a sync that adds nothing still brings
        // the wishlist and achievements up to date; it skips just the status line and the art run.
        if (added == 0) return;
        set_steam_panel_status(state, fmt::format("Added {} new games from Steam.", ui::format_count(added)));
        // A check or an import under way keeps the run for later, and so does a run without pictures.
        state.art_run_owed = true;
        start_owed_art_run(state);
    });
}

}  // namespace

// Copies the settings out of the state before the job starts, so a choice changed while the sync
// runs counts from the next one.
void start_quiet_steam_sync(UiState& state, std::int64_t now) {
    ui::start_job([profile = state.app_settings.steam_profile, library = state.library_path(),
                   installed_only = state.app_settings.steam_scope,
                   now] { return quiet_sync(profile, library, installed_only, now); },
                  quiet_steam_sync_done);
}

std::optional<std::string> sale_notice(const std::vector<steam::WishlistItem>& newly_on_sale) {
    // An empty optional makes steam_extras_refresh_job skip both the notification and the status
    // line.
    return steam::wishlist_sale_note(newly_on_sale);
}

void show_toast(const std::string& text) {
    const std::optional<std::filesystem::path> program = platform::find_on_path("notify-send");
    if (!program) {
        logging::target("velto::ui::extras").warn("couldn't show a notification: notify-send is not on PATH");
        return;
    }
    // The text is one argument of its own; no shell sees it.
    if (!platform::capture_program_output({program->string(), "--app-name=Velto", "Velto", text}))
        logging::target("velto::ui::extras").warn("couldn't show a notification: {} could not be started", program->string());
}

void steam_extras_refresh_job(const std::string& profile, const std::filesystem::path& library, bool sale_popups) {
    auto credentials = steam::steam_web_credentials(profile);
    // Both halves below need the client, the key and the Steam id, so without credentials the run
    // ends here and posts nothing to the UI.
    if (!credentials) return;
    // Each step guards the next, and a failure at one of them gives up just the wishlist: the
    // achievements after this block are still read. The connection goes out of scope with the
    // block; refresh_achievements is given the library's path instead.
    if (auto conn = storage::open_library_db(library)) {
        if (auto wishlist = steam::steam_wishlist(*credentials->client, credentials->key, credentials->steamid)) {
            if (auto on_sale = steam::write_wishlist(*conn, *wishlist)) {
                if (std::optional<std::string> notice = sale_notice(*on_sale)) {
                    // The notification has to come before the post below, which moves the text
                    // away. The status line gets the notice whatever the pop-up choice is.
                    if (sale_popups) show_toast(*notice);
                    ui::post_to_ui([notice = std::move(*notice)] {
                        ui::with_ui_state([&](UiState& state) { show_status_message(state, notice); });
                    });
                }
            }
        }
    }
    auto achievements = steam::refresh_achievements(*credentials->client, library, credentials->key, credentials->steamid);
    ui::post_to_ui([achievements = std::move(achievements)] {
        ui::with_ui_state([&](UiState& state) {
            // Three endings are told apart: an error is logged, achievements that aren't public
            // set a flag without a log line, and a finished run logs its count. The error must be
            // ruled out first, since the later branches dereference the result.
            if (!achievements) {
                logging::target("velto::ui::extras").warn("achievements stopped: {}", achievements.error().text());
            } else if (std::holds_alternative<steam::AchievementsStoppedNotPublic>(*achievements)) {
                state.achievements_private = true;
            } else {
                logging::target("velto::ui::extras").info("achievements read count={}",
                                                          std::get<steam::AchievementsDone>(*achievements).written);
            }
        });
    });
}

void set_extras_thread_starter(ExtrasThreadStarter starter) { extras_starter() = std::move(starter); }

void start_steam_extras(UiState& state) {
    // The body owns copies of its values because it runs after this function has returned and must
    // not read `state` from another thread.
    std::function<void()> body = [profile = state.app_settings.steam_profile, library = state.library_path(),
                                  sale_popups = state.app_settings.sale_popups] {
        // The name is cut to the 15 characters a thread name may have here.
        pthread_setname_np(pthread_self(), "velto-steam-ext");
        steam_extras_refresh_job(profile, library, sale_popups);
    };
    // Counted with the jobs, so that the end of the program waits for it as for them.
    auto started = extras_starter() ? extras_starter()(std::move(body)) : ui::detail::try_spawn_job(std::move(body));
    // Both ways of starting give back the same kind of result, so one test covers the replacement
    // and the real one.
    if (!started) logging::target("velto::ui::extras").warn("couldn't start the extras: {}", started.error());
}

}  // namespace velto::screens
