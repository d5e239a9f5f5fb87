// UiState: the UI thread's record of screen state and the handles of the run's machinery, the
// thread-local slot that holds it, and the one way handlers borrow it.
#pragma once

#include "backend/db_thread.hpp"
#include "input/gamepad.hpp"
#include "launch/start.hpp"
#include "sound/sound.hpp"
#include "steam/art_progress.hpp"
#include "steam/import.hpp"
#include "storage/collections.hpp"
#include "storage/library.hpp"
#include "storage/profiles.hpp"
#include "storage/query.hpp"
#include "storage/settings.hpp"
#include "ui/details_state.hpp"
#include "ui/grid_model.hpp"
#include "ui/image_queue.hpp"
#include "ui/main_window.hpp"
#include "ui/menu_state.hpp"
#include "ui/overlays.hpp"
#include "ui/ready.hpp"
#include "ui/steam_panel.hpp"
#include "ui/text_entry.hpp"

#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velto::screens {
struct EditorState;
}

namespace velto::ui {

using Instant = std::chrono::steady_clock::time_point;

/// The platforms and stores of the last lists answer.
struct FilterLists {
    std::vector<storage::NamedId> platforms;
    std::vector<storage::NamedId> sources;
};

/// The ids and initials of the last applied query answer.
struct QueryResult {
    std::shared_ptr<const std::vector<std::int64_t>> ids;
    std::shared_ptr<const std::vector<storage::Initial>> initials;
};

/// The newest query's answer, held back while the pages of its first rows in view load: the grid
/// keeps showing the last result until then, and goes over to the new one in one step.
struct IncomingResult {
    backend::db_result::QueryDone done;
    std::map<std::uint64_t, std::vector<storage::GameRow>> pages;
};

/// One program of the found-programs checklist, ticked for adding or not.
struct FoundProgramChoice {
    std::string title;
    std::filesystem::path path;
    bool ticked = true;
    std::optional<std::string_view> start_problem{};  ///< why it could not start: listed with it, never ticked
    bool operator==(const FoundProgramChoice&) const = default;
};

/// What the Steam page's check and import button stands for: nothing running, a check running, a
/// check's found games waiting to be imported, an import running, or the art run with its progress.
namespace steam_panel {
struct Idle {
    bool operator==(const Idle&) const = default;
};
struct Checking {
    bool operator==(const Checking&) const = default;
};
struct Checked {
    std::vector<steam::SteamImportEntry> found;
    bool operator==(const Checked&) const = default;
};
struct Importing {
    bool operator==(const Importing&) const = default;
};
struct ArtRunning {
    std::shared_ptr<steam::ArtProgress> progress;
    bool operator==(const ArtRunning&) const = default;
};
}  // namespace steam_panel
using SteamPanelState = std::variant<steam_panel::Idle, steam_panel::Checking, steam_panel::Checked,
                                     steam_panel::Importing, steam_panel::ArtRunning>;

/// A UI-thread timer: starting it again replaces its interval and tick; destroying it stops it.
class UiTimer {
public:
    UiTimer();
    UiTimer(const UiTimer&) = delete;
    UiTimer& operator=(const UiTimer&) = delete;
    ~UiTimer();

    void start(bool repeating, std::chrono::milliseconds interval, std::function<void()> tick);
    void stop();
    bool active() const;

private:
    std::unique_ptr<QTimer> timer_;
};

/// How long the selection must rest before the details of its game are read (for the editor and the
/// Play hero): longer than the gap between two repeats of a held key (25 to 50 a second, mostly), so
/// that a held key reads only the game it stops on.
inline constexpr std::chrono::milliseconds SELECTION_REST{150};

/// Everything the UI thread keeps between events. Fields are released in the order they are
/// declared (the destructor says so explicitly): the window first, then the database thread
/// (which writes the settings still queued and is joined), then the timers and the rest.
struct UiState {
    MainWindowWeak window;
    std::unique_ptr<grid_model::GridModel> grid_model;
    std::unique_ptr<backend::DbHandle> db;
    std::unique_ptr<ImageWorkers> image_workers;
    std::shared_ptr<UiTimer> scroll_timer = std::make_shared<UiTimer>();
    storage::LibraryQuery library_query;
    storage::SortOrder sort_order = storage::SortOrder::TitleAscending;
    FilterLists filter_lists;
    QueryResult query_result;
    std::optional<IncomingResult> incoming_result;
    /// Whether the window has been laid out, so that the grid has its size. Start-up clears it until
    /// the window's first frame: meanwhile a result with games is held, as rows built for a grid not
    /// yet laid out would be built again for its real width.
    bool grid_laid_out = true;
    storage::AppSettings app_settings;
    // The Steam, Downloads and More art pages: the panel's state and status line, the art run's
    // half-second tick and its last grid refresh, the missing-picture counts (none until counted),
    // the games the last import added, and which keys and local art exist.
    std::unique_ptr<UiTimer> art_timer = std::make_unique<UiTimer>();
    Instant art_refreshed_at{};
    std::uint64_t art_refreshed_saved = 0;
    std::optional<ArtCounts> art_counts;
    bool steamgriddb_key_stored = false;
    bool steam_art_cache_found = false;
    std::uint64_t cover_search_generation = 0;  ///< of the newest cover search; older results are dropped
    std::filesystem::path data_dir;
    /// The library file in the data folder.
    std::filesystem::path library_path() const { return data_dir / storage::LIBRARY_FILE_NAME; }
    /// The folder of every Steam app the last install-state refresh found, by app id.
    std::map<std::uint32_t, std::filesystem::path> installed_folders;
    std::unique_ptr<UiTimer> launch_overlay_timer = std::make_unique<UiTimer>();
    std::unique_ptr<UiTimer> status_timer = std::make_unique<UiTimer>();
    std::unique_ptr<UiTimer> clock_timer = std::make_unique<UiTimer>();
    std::unique_ptr<sound::SoundService> sound_sender;
    std::shared_ptr<input::SharedButtonMap> button_map = std::make_shared<input::SharedButtonMap>();
    std::shared_ptr<std::atomic<bool>> remap_capture = std::make_shared<std::atomic<bool>>(false);
    std::optional<input::RumbleChannel::Sender> rumble_sender;
    std::shared_ptr<std::atomic<bool>> input_active = std::make_shared<std::atomic<bool>>(true);
    std::unique_ptr<UiTimer> screensaver_picture_timer = std::make_unique<UiTimer>();
    std::unique_ptr<UiTimer> screensaver_timer = std::make_unique<UiTimer>();
    std::unique_ptr<UiTimer> trailer_timer = std::make_unique<UiTimer>();
    std::shared_ptr<std::atomic<std::uint64_t>> trailer_generation = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::filesystem::path home_dir;
    std::unique_ptr<UiTimer> friends_timer = std::make_unique<UiTimer>();
    std::optional<launch::LaunchAction> launch_action;  ///< Play or Install of the details screen's game
    std::optional<std::filesystem::path> watch_folder;  ///< where that game's process is looked for
    launch::OpenLink open_link = nullptr;               ///< set at start-up; tests hand in their own
    launch::RunProgram run_program = nullptr;
    /// The games being played now; closing Velto records each one's time so far.
    std::unique_ptr<launch::PlaySessions> play_sessions = std::make_unique<launch::PlaySessions>();

    // The game grid's layout and scroll, in pixels and grid rows.
    double scroll_y = 0;
    double scroll_target = 0;
    double viewport_height = 1;
    double content_height = 0;
    std::uint64_t game_count = 0;
    std::uint64_t columns = 1;
    std::uint64_t visible_rows = 1;
    std::uint64_t selection = 0;
    std::uint64_t range_first = 0;
    std::uint64_t range_end = 0;
    grid_model::PageSpan keep_pages;  ///< pages the visible rows and their margin need
    bool scroll_forward = true;

    Instant scroll_started{};
    Instant last_input{};
    bool reduced_motion = false;
    bool result_known = false;
    bool play_mode = false;
    bool print_when_ready = false;
    bool ready_printed = false;
    /// The ready print's timer and frame watch, which end with the state.
    std::unique_ptr<ReadyWatch> ready_watch = std::make_unique<ReadyWatch>();
    bool autostart_on = false;
    bool screensaver_active = false;
    std::vector<std::filesystem::path> screensaver_pictures;  ///< the slideshow's pictures, in the order shown
    std::uint64_t screensaver_step = 0;                       ///< pictures started since the slideshow began
    std::uint8_t menu_overlay = 0;

    // What the screens keep: the overlay that takes the input, the library view's choices, the Play
    // home row and hero, the text being typed, and a pending button remap.
    OverlayKind overlay;
    std::uint64_t chooser_index = 0;  ///< 0 all platforms, then the platforms, then the collections
    std::uint64_t show_index = 0;     ///< all, installed, favourites, hidden, then the stores
    std::vector<storage::Collection> collections;
    std::vector<storage::GameRow> recent_games;
    bool home_focus = false;
    std::uint64_t home_focus_index = 0;
    std::uint64_t recent_generation = 0;  ///< of the newest recently played read; older answers are dropped
    bool hero_has_game = false;
    std::int64_t hero_game_id = 0;
    bool hero_filled = false;  ///< the hero's game's details have arrived since it became the hero's
    /// Runs for `SELECTION_REST` from each change of the hero's game; `hero_ask_waiting` while the
    /// details of a game reached during a run wait for it to run out.
    std::unique_ptr<UiTimer> hero_timer = std::make_unique<UiTimer>();
    bool hero_ask_waiting = false;
    bool editor_has_game = false;
    std::int64_t editor_game_id = 0;
    /// Runs out once a held key's repeat has rested, to read the details of the game it stopped on.
    std::unique_ptr<UiTimer> editor_rest_timer = std::make_unique<UiTimer>();
    TextEntryPurpose text_entry;  ///< what the text entry types: the search, else `entry_text`
    std::string entry_text;
    std::uint64_t keyboard_focus = 0;  ///< the on-screen key that has the focus
    bool input_from_controller = false;
    bool input_repeated = false;  ///< the action being run comes from a held key's repeat
    std::uint8_t remap_action = input::NO_ACTION;  ///< the action waiting for a button, or none
    std::uint8_t controller_type = 0;
    std::uint8_t settings_section = 0;
    std::uint64_t settings_row = 0;
    bool settings_in_section = false;
    // The menus: the open menu, the household with its current person, the open text entry's
    // purpose, and the personal fields of games being written.
    menus::MenuState menu;
    std::vector<storage::Profile> profiles;
    std::int64_t current_profile_id = 1;
    menus::FlagWrites flag_writes;
    menus::MemberWrites member_writes;
    std::uint64_t screenshot_generation = 0;  ///< raised by every load and close; older pictures are dropped
    /// The details screen's game: its folder, links, screenshots, action row and cover picker.
    DetailsState details;
    /// Bytes of covers evicted from the grid's cache since the script engine last collected its
    /// garbage, and how many make it collect again (see `release_evicted_covers`).
    std::uint64_t covers_evicted_since_collection = 0;
    std::uint64_t collect_after_evicted_bytes = 16 * 1024 * 1024;
    /// A one-off message the footer shows in place of the count and the hints. It stays while the
    /// selection and the number of games are the ones it was shown with; a library read error also
    /// goes once the library answers a query again.
    struct FooterNotice {
        std::string text;
        std::uint64_t selection = 0;
        std::uint64_t game_count = 0;
        bool read_error = false;
    };
    std::optional<FooterNotice> footer_notice;
    /// Why the library could not be read, while no query result was ever shown.
    std::optional<std::string> library_error;
    /// Run after each database answer has been applied, so the screens can show it.
    void (*library_result_applied)(UiState&) = nullptr;
    /// Run when the database thread could not write a setting, so the settings show what was kept.
    void (*setting_write_failed)(UiState&, const backend::db_result::SettingWriteFailed&) = nullptr;
    // The settings: the non-games the Library page can hide, and the jobs that must not run twice.
    std::vector<std::int64_t> non_game_ids;
    bool hiding_non_games = false;
    bool autostart_changing = false;
    // The found-programs checklist: what the last scan found, in its order, and the focused entry
    // (the number of programs stands for the Add button).
    std::vector<FoundProgramChoice> found_programs;
    std::uint64_t found_focus = 0;
    /// Set while an install-state refresh runs: no second one starts.
    bool install_refresh_running = false;
    // Steam: the check and import button's state, the status line of the Steam and art pages, whether
    // a Web API key is in the credential store, the games the last import wrote, and whether Steam
    // said the person's achievements are private.
    SteamPanelState steam_panel;
    std::string steam_panel_status;
    bool steam_key_stored = false;
    std::optional<std::uint64_t> import_added;
    /// A quiet sync added games while no art run with pictures could start for them (a check or an
    /// import under way): the next chance starts one.
    bool art_run_owed = false;
    bool achievements_private = false;
    /// The Manage editor's form and its saves (kept by the editor's screen code).
    std::shared_ptr<screens::EditorState> editor;
    /// Run with each game's details as they arrive, before `library_result_applied`.
    void (*details_arrived)(UiState&, const backend::db_result::Details&) = nullptr;
    /// Run when a game's details could not be read, with the game and the reason.
    void (*details_failed)(UiState&, std::int64_t game_id, const std::string& message) = nullptr;

    UiState() = default;
    UiState(const UiState&) = delete;
    UiState& operator=(const UiState&) = delete;
    ~UiState();
};

/// The cell the slot shares: the state and whether a handler has it borrowed right now.
struct UiStateCell {
    UiState state;
    bool borrowed = false;
};

/// Puts `cell` in the calling thread's slot, releasing what was there.
void set_ui_state_tls(std::shared_ptr<UiStateCell> cell);
/// Empties the calling thread's slot; when that was the last reference the state is released.
void clear_ui_state_tls();

/// Runs `use` with the state borrowed for its whole run. Does nothing and returns false when the
/// slot is empty (before start-up filled it, after shut-down emptied it) or when the state is
/// already borrowed: a nested borrow is a fault of the caller, which is logged and refused.
bool with_ui_state(const std::function<void(UiState&)>& use);

/// The feedback line of the details screen; dropped when the window is gone.
void show_details_status(UiState& state, std::string text);
/// The status line of adding found programs; dropped when the window is gone.
void show_notice(UiState& state, std::string text);

}  // namespace velto::ui
