// The Steam page's rows and key fields, the check and import, and the labels they show. Everything
// here runs on the UI thread; the credential store, Steam and the library are reached from jobs.
#include "screens/steam/steam_panel.hpp"

#include "screens/art/art_menu.hpp"
#include "screens/art/art_thread.hpp"

#include "launch/links.hpp"
#include "logging/logging.hpp"
#include "platform/keychain.hpp"
#include "platform/long_threads.hpp"
#include "screens/editor/editor.hpp"
#include "screens/home/recent_games.hpp"
#include "screens/library/library_view.hpp"
#include "screens/screen_entries.hpp"
#include "screens/settings/key_fields.hpp"
#include "steam/art_downloads.hpp"
#include "steam/profile.hpp"
#include "storage/library.hpp"
#include "storage/text.hpp"
#include "ui/jobs.hpp"
#include "ui/main_view.hpp"
#include "ui/text_formats.hpp"
#include "ui/ui_state.hpp"

#include <fmt/format.h>

namespace velto::screens {

namespace {

using ui::MainWindow;
namespace panel = ui::steam_panel;

constexpr std::string_view NOT_A_KEY = "That isn't a Steam Web API key. Keys are 32 letters and numbers.";
constexpr std::string_view CHOICES_CHANGED = "Choices changed. Check again to see what will be imported.";

// Callers change app_settings themselves and use this for the stored copy. Without a database the
// call does nothing, and the change lasts as long as the state does.
void write_setting(UiState& state, std::string key, std::string value) {
    if (state.db) backend::db_queue_setting(*state.db, std::move(key), std::move(value));
}

// Gives the keyboard focus back to the settings dialog's own key handling.
void focus_settings_dialog(UiState& state) {
    // The state holds the window weakly, so each use has to allow for it being gone.
    if (MainWindow* window = state.window.upgrade()) ui::main_view_focus_settings(*window);
}

// Tells which alternative the panel variant holds; the job handlers use it to see whether the
// panel is still in the state they were started for.
template <class State>
bool panel_is(const UiState& state) {
    return std::holds_alternative<State>(state.steam_panel);
}

// --- Key fields ---------------------------------------------------------------------------------

void steam_key_saved(std::expected<void, std::string> saved) {
    ui::with_ui_state([&](UiState& state) {
        // A failed write leaves whatever was stored before, so the flag keeps what it knew.
        if (saved) state.steam_key_stored = true;
        state.steam_panel_status = saved ? "Key saved in this computer's keychain." : "Could not save the key: " + saved.error();
        refresh_art_menu(state);
    });
}

// The trimmed text is stored whether or not it parses; the parse decides just which sentence the
// status line shows.
void submit_steam_profile(UiState& state, std::string text) {
    std::string profile(storage::trim_white_space(text));
    state.app_settings.steam_profile = profile;
    write_setting(state, "steam_profile", profile);
    auto parsed = steam::parse_steam_profile(profile);
    state.steam_panel_status = parsed ? std::string("Profile saved.") : parsed.error();
    refresh_art_menu(state);
}

void submit_steam_key(UiState& state, std::string text) {
    std::string key(storage::trim_white_space(text));
    // Emptied before the test below, so a rejected text doesn't stay in the field either.
    if (MainWindow* window = state.window.upgrade()) window->state().set_steam_key_field_text({});
    if (!is_steam_web_api_key(key)) return set_steam_panel_status(state, std::string(NOT_A_KEY));
    set_steam_panel_status(state, "Saving the key…");
    // The job owns the key, and steam_key_saved replaces the "Saving" line with the outcome once
    // the keychain has answered.
    ui::start_job([key = std::move(key)] { return platform::keychain_set(platform::KeychainEntry::SteamWebApiKey, key); },
                  steam_key_saved);
}

// --- Check and import ---------------------------------------------------------------------------

struct CheckJobResult {
    SteamCheckOutcome outcome;
    storage::ArtKinds kinds;
    bool key_typed = false;
    bool installed_only = false;
};

void steam_connect_done(CheckJobResult done) {
    ui::with_ui_state([&](UiState& state) {
        // Taken over before the panel's state is looked at, and for a failed check too, because
        // what the keychain holds is true either way. An empty optional says nothing about the
        // store, so the flag then stays.
        if (done.outcome.key_stored) state.steam_key_stored = *done.outcome.key_stored;
        // A typed key leaves the field once the check has succeeded; after a failure it stays
        // there for another try.
        if (done.key_typed && done.outcome.result)
            if (MainWindow* window = state.window.upgrade()) window->state().set_steam_key_field_text({});
        // Only the check that is still awaited speaks: a state that moved on (an art run) keeps its own.
        if (!panel_is<panel::Checking>(state)) {
            logging::target("velto::ui::steam_panel").debug("a Steam check ended after the panel moved on; its result is dropped");
            return refresh_art_menu(state);
        }
        if (!done.outcome.result) {
            state.steam_panel = panel::Idle{};
            state.steam_panel_status = std::move(done.outcome.result.error());
            refresh_art_menu(state);
            // An art run that had to wait for the check gets its turn. The panel is set to Idle
            // first because art_run_may_start says no while it is Checking.
            return start_owed_art_run(state);
        } else {
            // The summary must be built before the next line, which moves the list it reads into
            // the panel.
            state.steam_panel_status = steam_check_summary(*done.outcome.result, done.installed_only, done.kinds);
            state.steam_panel = panel::Checked{std::move(done.outcome.result->found)};
        }
        refresh_art_menu(state);
    });
}

struct ImportJobResult {
    storage::Result<steam::SteamImportCounts> counts;
    std::optional<steam::ImportedGames> imported;  ///< what the library held before, with what it made
};

void steam_import_done(ImportJobResult job) {
    ui::with_ui_state([&](UiState& state) {
        const storage::Result<steam::SteamImportCounts>& done = job.counts;
        // The library has changed even if the panel has moved on from this import, so the lists,
        // the query, the recent games and the editor are refreshed before that test.
        if (done) {
            if (state.db) backend::db_request_lists(*state.db);
            request_library_query(state);
            load_recent_games(state);
            refresh_editor_record(state);
        }
        if (!panel_is<panel::Importing>(state)) return refresh_art_menu(state);
        state.steam_panel = panel::Idle{};
        if (!done) {
            state.steam_panel_status = "Import failed, and nothing was lost: " + done.error().message;
            refresh_art_menu(state);
            return start_owed_art_run(state);
        }
        state.steam_panel_status = fmt::format("Added {} games and updated {}.", ui::format_count(done->new_games),
                                               ui::format_count(done->updated));
        // New and updated games count together: 12 added and 30 updated give 42.
        state.import_added = done->new_games + done->updated;
        refresh_art_menu(state);
        // The new games' store information comes next; the pictures wait for the Downloads page.
        start_info_run_after_import(state, std::move(job.imported));
    });
}

// Each chunk marks the art run pending as it commits, so a close or a kill during the import leaves
// what it wrote to the next start. What the library held before is read first: the information run
// after the import then knows which games it may leave without pictures.
ImportJobResult import_steam_games(const std::filesystem::path& path, const std::vector<steam::SteamImportEntry>& list) {
    auto conn = storage::open_library_db(path);
    if (!conn) return {std::unexpected(conn.error()), std::nullopt};
    // If this read fails the job ends before the write, so nothing has been added yet.
    auto before = steam::steam_games_before_import(*conn);
    if (!before) return {std::unexpected(before.error()), std::nullopt};
    auto written = steam::write_steam_library(*conn, list, steam::NewSteamGames::MarkArtPending,
                                              &platform::program_closing().flag(), &before->games);
    // `before` may be moved only now, since the write above was given a pointer to the games
    // inside it. It goes along with a failed write as well, but steam_import_done passes it on
    // just after a success.
    return {std::move(written), std::move(*before)};
}

// The panel becomes Importing before the job starts, because steam_import_done drops its status
// text for a panel in another state. The list is moved into the job after its size has been used
// for the message.
void start_import(UiState& state, std::vector<steam::SteamImportEntry> list) {
    state.steam_panel = panel::Importing{};
    state.steam_panel_status = fmt::format("Adding {} games to your library…", ui::format_count(list.size()));
    refresh_art_menu(state);
    ui::start_job([path = state.library_path(), list = std::move(list)] { return import_steam_games(path, list); },
                  steam_import_done);
}

// One button whose effect follows the panel: Idle starts a check, Checked imports or checks again,
// ArtRunning stops the run, and Checking and Importing ignore the press.
void check_and_import_button(UiState& state) {
    // Taking the state out leaves Idle behind, so the functions called below can set a new one
    // while `checked` still points into `taken`. If connect_steam then turns the input down, the
    // panel stays Idle and the old result is gone.
    ui::SteamPanelState taken = std::exchange(state.steam_panel, panel::Idle{});
    if (std::holds_alternative<panel::Idle>(taken)) return connect_steam(state);
    if (auto* checked = std::get_if<panel::Checked>(&taken)) {
        std::vector<steam::SteamImportEntry> list = steam::steam_import_list(checked->found, state.app_settings.steam_scope);
        // Nothing passes the filter, the case in which steam_check_label reads "Check again".
        if (list.empty()) return connect_steam(state);
        return start_import(state, std::move(list));
    }
    // The busy states have to be put back. Otherwise a press during a check would leave the panel
    // Idle, and steam_connect_done would drop the result when it came.
    state.steam_panel = std::move(taken);
    if (std::holds_alternative<panel::ArtRunning>(state.steam_panel)) stop_art_run(state);
}

}  // namespace

std::string steam_check_label(const UiState& state) {
    // The visitor is compiled once for each state, and `s.found` exists in Checked, so the
    // branches must be `if constexpr`. Idle matches none of them and gets the last label.
    return std::visit(
        [&](const auto& s) -> std::string {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, panel::Checking>) return "Checking…";
            if constexpr (std::is_same_v<S, panel::Importing>) return "Importing…";
            if constexpr (std::is_same_v<S, panel::ArtRunning>) return "Stop downloading art";
            if constexpr (std::is_same_v<S, panel::Checked>) {
                // Filtered with the same list function and choice as the button's press, so
                // "Import 12 games" is what a press would import.
                const std::size_t n = steam::steam_import_list(s.found, state.app_settings.steam_scope).size();
                return n == 0 ? std::string("Check again") : fmt::format("Import {} games", ui::format_count(n));
            }
            return "Check my Steam games";
        },
        state.steam_panel);
}

// A held result belongs to the choices it was made with, so it is dropped when they change. A
// check, an import or an art run under way keeps its state and its status text; the menu is
// refreshed in each case.
void forget_steam_check(UiState& state) {
    if (panel_is<panel::Checked>(state)) {
        state.steam_panel = panel::Idle{};
        state.steam_panel_status = std::string(CHOICES_CHANGED);
    }
    refresh_art_menu(state);
}

// Leaves Idle and Checked: a result waiting for its import doesn't hold an art run back.
bool art_run_may_start(const UiState& state) {
    return !panel_is<panel::Checking>(state) && !panel_is<panel::Importing>(state) && !panel_is<panel::ArtRunning>(state);
}

// The row numbers are positions on the Steam page, 0 to 5, matching the six rows SETTINGS_SECTIONS
// gives it. Moving a row there means moving its case here.
void steam_settings_row(UiState& state, std::int64_t row) {
    switch (row) {
    case 0: return activate_key_field(state, key_field::STEAM_PROFILE);
    case 1: return activate_key_field(state, key_field::STEAM_KEY);
    case 2: return launch::open_in_browser(fmt::format("https://{}/dev/apikey", steam::steam_endpoints().community_host));
    case 3:
        // True means installed games only; the stored setting spells that as "installed" and the
        // other choice as "all".
        state.app_settings.steam_scope = !state.app_settings.steam_scope;
        write_setting(state, "steam_scope", state.app_settings.steam_scope ? "installed" : "all");
        return forget_steam_check(state);
    case 4: return check_and_import_button(state);
    case 5:
        // start_steam_extras copies this choice when it starts, so a run already going keeps the
        // old one.
        state.app_settings.sale_popups = !state.app_settings.sale_popups;
        write_setting(state, "sale_popups", state.app_settings.sale_popups ? "true" : "false");
        return refresh_art_menu(state);
    default: return;
    }
}

// Whatever is not the profile field is handled as the key, so a third field would need a branch of
// its own.
void submit_steam_field(UiState& state, std::uint8_t field, std::string text) {
    if (field == key_field::STEAM_PROFILE) {
        submit_steam_profile(state, std::move(text));
    } else {
        submit_steam_key(state, std::move(text));
    }
    focus_settings_dialog(state);
    // A result still held was found with the earlier profile or key, so it can't be offered for
    // import any longer.
    forget_steam_check(state);
}

// All the input is tested before the panel turns to Checking, so an early return leaves no check
// that nothing would end.
void connect_steam(UiState& state) {
    MainWindow* window = state.window.upgrade();
    if (!window) return;
    // Read from the window's field rather than the settings, so text typed but not yet submitted
    // counts too.
    const std::string profile(storage::trim_white_space(window->state().steam_profile_field_text().toStdString()));
    if (profile != state.app_settings.steam_profile) {
        state.app_settings.steam_profile = profile;
        write_setting(state, "steam_profile", profile);
    }
    std::string key(storage::trim_white_space(window->state().steam_key_field_text().toStdString()));
    // An empty key field is accepted: it stands for the stored key, not for a mistake.
    if (!key.empty() && !is_steam_web_api_key(key)) return set_steam_panel_status(state, std::string(NOT_A_KEY));
    // An empty profile passes as well; the check then covers what is on this computer, and its
    // summary asks for the profile.
    if (!profile.empty())
        if (auto parsed = steam::parse_steam_profile(profile); !parsed) return set_steam_panel_status(state, parsed.error());
    // Set before the job starts, since steam_connect_done listens only to a panel that is
    // Checking.
    state.steam_panel = panel::Checking{};
    set_steam_panel_status(state, "Looking for your Steam games…");
    // Empty text has to become nullopt here: steam_connect saves whatever typed key it is given,
    // so an empty string would be written over the stored key.
    std::optional<std::string> typed = key.empty() ? std::nullopt : std::optional<std::string>(std::move(key));
    ui::start_job(
        [profile, typed = std::move(typed), kinds = state.app_settings.steam_art,
         installed_only = state.app_settings.steam_scope]() mutable {
            // Noted apart from the outcome, whose key_stored is true for a typed key and a stored
            // one alike.
            const bool key_typed = typed.has_value();
            return CheckJobResult{steam_connect(profile, typed), kinds, key_typed, installed_only};
        },
        steam_connect_done);
}

// The state passed in is not used; the answer reaches it later through with_ui_state.
void load_steam_key_state(UiState&) {
    // Only whether a key is there leaves the job; the key itself stays in the credential store.
    ui::start_job(
        []() -> std::expected<bool, std::string> {
            auto stored = platform::keychain_get(platform::KeychainEntry::SteamWebApiKey);
            if (!stored) return std::unexpected(stored.error());
            return stored->has_value();
        },
        [](std::expected<bool, std::string> stored) {
            ui::with_ui_state([&](UiState& state) {
                if (!stored) {
                    logging::target("velto::ui::steam_panel").warn("the credential store could not be read: {}", stored.error());
                    // A store that can't be read says nothing about the key, so the flag stays as
                    // it was.
                    return;
                }
                state.steam_key_stored = *stored;
                refresh_art_menu(state);
            });
        });
}

}  // namespace velto::screens
