// The start-up sequence and the life of a normal run: everything is built in a fixed order, the
// event loop runs until the window closes, and everything is taken down in the order of UiState.
#include "app/startup.hpp"
#include "app/startup_rules.hpp"

#include "backend/db_thread.hpp"
#include "input/button_map.hpp"
#include "launch/links.hpp"
#include "logging/logging.hpp"
#include "platform/autostart.hpp"
#include "platform/desktop_session.hpp"
#include "platform/long_threads.hpp"
#include "screens/art/art_menu.hpp"
#include "screens/art/art_thread.hpp"
#include "screens/controller_events.hpp"
#include "screens/details/details.hpp"
#include "screens/editor/editor.hpp"
#include "screens/handlers.hpp"
#include "screens/home/button_hints.hpp"
#include "screens/home/recent_games.hpp"
#include "screens/library/library_view.hpp"
#include "screens/library/install_refresh.hpp"
#include "screens/settings/settings_actions.hpp"
#include "screens/steam/quiet_sync.hpp"
#include "screens/steam/steam_panel.hpp"
#include "steam/web.hpp"
#include "screens/menus/profiles.hpp"
#include "screens/library/play_hero.hpp"
#include "screens/screensaver/screensaver.hpp"
#include "storage/library.hpp"
#include "storage/query.hpp"
#include "sound/sound.hpp"
#include "storage/settings.hpp"
#include "stores/store_config.hpp"
#include "ui/library_results.hpp"
#include "ui/feedback.hpp"
#include "ui/main_window.hpp"
#include "ui/ui_proxy.hpp"
#include "ui/ui_state.hpp"
#include "ui/ui_ticks.hpp"
#include "ui/visible_range.hpp"
#include "ui/window_helpers.hpp"

#include <QApplication>
#include <QDir>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

namespace velto::app {

namespace {

using ui::MainWindow;
using ui::UiState;
using ui::UiStateCell;

constexpr auto ICON_TICK = std::chrono::milliseconds(10);
/// How long the first result with games waits for the window's first frame before it is shown
/// anyway (a window that is never drawn still gets its games).
constexpr auto FIRST_LAYOUT_PATIENCE = std::chrono::milliseconds(1000);
constexpr int ICON_TICKS_BEFORE_GIVING_UP = 500;

struct Library {
    std::filesystem::path path;
    storage::AppSettings settings;
    bool query_indexes_wanted = false;
};

// Steps 1 to 5: the data folder, the library (migrated when needed) and the settings. The
// connection is closed again before the window exists.
std::expected<Library, std::string> open_library(const StartOptions& options) {
    std::error_code ec;
    std::filesystem::create_directories(options.data_dir, ec);
    if (ec) return std::unexpected("cannot create " + options.data_dir.string() + ": " + ec.message());

    const std::filesystem::path path = options.data_dir / storage::LIBRARY_FILE_NAME;
    auto conn = storage::open_library_db(path);
    if (!conn) return std::unexpected("cannot open library: " + conn.error().message);
    auto settings = storage::load_settings(*conn);
    if (!settings) return std::unexpected("cannot read settings: " + settings.error().message);
    // Made in the background once the first screen is read (a file opened for the first time may
    // lack them); a library of another version than this build's is never touched.
    const auto indexes = storage::query_indexes_wanted(*conn);
    logging::target("velto::app").info("library ready in {}", options.data_dir.string());
    return Library{path, std::move(*settings), indexes.value_or(false)};
}

// Step 12: the database thread with a connection of each kind. Failing to create the thread
// ends the process: nothing can be shown without it.
std::expected<std::unique_ptr<backend::DbHandle>, std::string> start_database(const Library& library,
                                                                             const StartOptions& options) {
    auto write = storage::open_library_db(library.path);
    if (!write) return std::unexpected("cannot read library: " + write.error().message);
    auto read = storage::open_library_read_only(library.path);
    if (!read) return std::unexpected("cannot read library: " + read.error().message);
    auto db = backend::start_db_thread(backend::DbThreadContext{std::move(*read), std::move(*write), options.data_dir,
                                                                ui::post_page_result, true});
    if (!db) {
        std::fprintf(stderr, "the database thread is required: %s\n", db.error().c_str());
        std::_Exit(1);
    }
    if (library.query_indexes_wanted) {
        if (auto indexer = storage::open_library_db(library.path))
            backend::db_start_indexer(**db, std::move(*indexer));
        else
            logging::target("velto::app").warn("couldn't make the library's query indexes: {}", indexer.error().message);
    }
    return std::move(*db);
}

std::filesystem::path home_folder() {
    const QString home = QDir::homePath();
    if (!home.isEmpty() && QDir(home).exists()) return home.toStdString();
    std::error_code ec;
    return std::filesystem::temp_directory_path(ec);
}

// Steps 6 to 35 of the start-up, once the library is open and the application object exists.
std::expected<StartedApp, std::string> setup_app(const StartOptions& options, const Library& library) {
    const storage::AppSettings& settings = library.settings;

    // The database thread and the recently played games' job start first and read the first
    // screen's games while the window is built: their answers wait in the event queue, which runs
    // once the state below is in place. A program started again in the same process (tests start
    // one after another) starts with its own proxy and takes long threads again.
    platform::long_threads().reopen();
    ui::install_ui_proxy();
    auto cell = std::make_shared<UiStateCell>();
    UiState& state = cell->state;
    state.app_settings = settings;
    state.data_dir = options.data_dir;
    auto db = start_database(library, options);
    if (!db) return std::unexpected(db.error());
    backend::db_set_thumb_kind(**db, settings.grid_art);
    state.db = std::move(*db);
    backend::db_submit_query(*state.db, state.library_query, state.sort_order, true);
    screens::load_recent_games(state);

    auto made = ui::main_window_new();
    if (!made) return std::unexpected(made.error());
    std::unique_ptr<MainWindow> window = std::move(*made);

    ui::MainWindowState& props = window->state();
    props.set_play_mode(options.play);
    props.set_data_folder_text(QString::fromStdString(options.data_dir.string()));
    const bool reduced_motion = options.reduced_motion || settings.reduced_motion;
    window->globals().set_reduced_motion(reduced_motion);
    props.set_grid_art_choice(settings.grid_art);
    props.set_cover_fit_on(settings.cover_fit);
    props.set_steam_profile_field_text(QString::fromStdString(settings.steam_profile));

    auto grid = std::make_unique<ui::grid_model::GridModel>();
    props.set_grid_model(grid.get());
    auto image_workers = ui::start_image_workers(options.data_dir, image_worker_count(std::thread::hardware_concurrency()),
                                                 &ui::post_image_results);
    if (!image_workers) return std::unexpected(image_workers.error());

    state.window = window->weak();
    state.grid_model = std::move(grid);
    state.image_workers = std::move(*image_workers);
    state.sound_sender = sound::start_sound();
    state.button_map->map = input::parse_button_map(settings.button_map);
    state.home_dir = home_folder();
    state.scroll_started = state.last_input = std::chrono::steady_clock::now();
    state.reduced_motion = reduced_motion;
    state.play_mode = options.play;
    state.print_when_ready = options.print_when_ready;
    // The first frame's layout gives the grid its size; the signal is queued, so the size changes
    // that layout posted arrive first.
    state.grid_laid_out = false;
    QObject::connect(&window->quick_window(), &QQuickWindow::frameSwapped, &props, &ui::grid_laid_out,
                     static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    QTimer::singleShot(FIRST_LAYOUT_PATIENCE, &props, &ui::grid_laid_out);
    state.open_link = &launch::open_store_link;
    state.run_program = &launch::run_program_and_wait;
    ui::set_ui_state_tls(cell);

    state.library_result_applied = &screens::library_result_applied;
    state.setting_write_failed = &screens::setting_write_failed;
    // The Play hero, the Manage editor and the details screen each take the details they asked for.
    state.details_arrived = [](UiState& s, const backend::db_result::Details& details) {
        screens::details_arrived(s, details);
        screens::editor_details_arrived(s, details);
        screens::details_screen_arrived(s, details);
    };
    // Each of them stops waiting when the details it asked for cannot be read.
    state.details_failed = [](UiState& s, std::int64_t game, const std::string& message) {
        screens::hero_details_failed(s, game);
        screens::editor_details_failed(s, game, message);
        screens::details_screen_failed(s, game, message);
    };
    ui::main_window_set_handlers(*window, screens::callback_handlers());
    ui::install_window_focus_hook(*window, state.input_active);
    std::unique_ptr<input::GamepadThread> gamepad;
    auto [rumble_sender, rumble_receiver] = input::RumbleChannel::open();
    state.rumble_sender.emplace(std::move(rumble_sender));
    auto started_gamepad = input::GamepadThread::start(screens::post_controller_event,
                                                       {state.input_active, state.button_map, state.remap_capture},
                                                       std::move(rumble_receiver));
    if (started_gamepad) {
        gamepad = std::move(*started_gamepad);
    } else {
        logging::target("velto::app").error("could not start the controller thread: {}", started_gamepad.error());
    }
    state.autostart_on = platform::autostart_enabled();
    // The stores' addresses are read once, at start, so a refused VELTO_<SERVICE>_BASE is logged now.
    (void)stores::store_config();

    ui::with_ui_state([](UiState& borrowed) {
        screens::refresh_button_hints(borrowed);
        screens::start_screensaver_timer(borrowed);
        screens::refresh_home_rows_visibility(borrowed);
        if (borrowed.db) backend::db_request_lists(*borrowed.db);
        screens::start_install_state_refresh(borrowed);
        screens::start_startup_profiles_load(borrowed);
        screens::refresh_library_view(borrowed);
        ui::start_clock(borrowed);
        screens::apply_sound_settings(borrowed);
        screens::refresh_art_menu(borrowed);
        screens::load_steam_key_state(borrowed);
        const std::int64_t now = steam::unix_now();
        if (quiet_sync_due({.no_sync_set = quiet_sync_switched_off(),
                            .steam_profile = borrowed.app_settings.steam_profile,
                            .steam_synced_at = borrowed.app_settings.steam_synced_at,
                            .now = now,
                            .art_run_idle = std::holds_alternative<ui::steam_panel::Idle>(borrowed.steam_panel)}))
            screens::start_quiet_steam_sync(borrowed, now);
        // What the art pages show of the keys, and a run left unfinished is taken up again.
        screens::start_read_art_keys(borrowed);
        if (borrowed.app_settings.steam_art_pending) screens::start_art_thread(borrowed, true);
    });
    return StartedApp{std::move(window), std::move(cell), std::move(gamepad)};
}

// Sets the app icon as soon as the native window exists; gives up (and says so) after 500 ticks.
void start_app_icon_timer(ui::UiTimer& timer, MainWindow& window, std::uint8_t choice) {
    auto ticks = std::make_shared<int>(0);
    timer.start(true, ICON_TICK, [&timer, handle = window.weak(), choice, ticks] {
        ++*ticks;
        if (MainWindow* shown = handle.upgrade(); shown != nullptr && ui::set_app_icon(*shown, choice)) {
            timer.stop();
            return;
        }
        if (*ticks > ICON_TICKS_BEFORE_GIVING_UP) {
            logging::target("velto::ui").error("the window never appeared, so the app icon was not set");
            timer.stop();
        }
    });
}

}  // namespace

std::expected<StartedApp, std::string> start_app(const StartOptions& options) {
    auto library = open_library(options);
    if (!library) return std::unexpected(library.error());
    return setup_app(options, *library);
}

namespace {

// What people typed and played, written before anything else at close: edits typed in the Manage
// editor and not saved yet are saved as a move to another game would save them, and each game
// still being played has its time so far written and its thread joined.
void keep_what_people_did(StartedApp& started) {
    if (started.people_kept || !started.state) return;
    started.people_kept = true;
    screens::save_editor_edits_before_exit(started.state->state);
    if (started.state->state.play_sessions) started.state->state.play_sessions->stop();
}

}  // namespace

void stop_app(StartedApp& started) {
    keep_what_people_did(started);
    ui::clear_ui_state_tls();
    started.state.reset();
    started.gamepad.reset();
    started.window.reset();
}

std::expected<void, std::string> run_app(StartOptions options) {
    // The library is opened (and migrated) before the toolkit starts, so that a missing display
    // still leaves an up-to-date library behind.
    auto library = open_library(options);
    if (!library) return std::unexpected(library.error());

    if (auto missing = platform::missing_display()) return std::unexpected(*missing);
    static int argc = 1;
    static char name[] = "velto";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velto"));
    platform::quit_on_termination_signals();

    auto started = setup_app(options, *library);
    if (!started) return std::unexpected(started.error());
    MainWindow& window = *started->window;

    // A window shown full screen at once is mapped with the state, never first framed at its own size.
    if (options.fullscreen) window.set_full_screen(true);
    else window.show();
    auto icon_timer = std::make_unique<ui::UiTimer>();
    start_app_icon_timer(*icon_timer, window, started->state->state.app_settings.app_icon);

    QApplication::exec();
    window.hide();
    icon_timer.reset();
    close_app(*started);
    return {};
}

void close_app(StartedApp& started) {
    // What people typed and played goes to the library first, so that nothing the threads below
    // still do (a folder walk, a Steam import, an art run winding down) can hold it back, and a
    // process killed during the rest of the close has kept it.
    keep_what_people_did(started);
    // The long threads (the art run and its workers, a trailer, the background jobs, the helper
    // programs' reapers), asked to stop and joined while everything they might still reach is
    // there: a write under way finishes, a request on the network is cancelled, a folder walk ends.
    // Then the slot, the state (whose release stops and joins the database thread after it wrote
    // every queued setting), then the window.
    platform::long_threads().stop_all();
    const std::filesystem::path library =
        started.state ? started.state->state.data_dir / storage::LIBRARY_FILE_NAME : std::filesystem::path();
    stop_app(started);
    // Every connection is closed now; the last step leaves all of the run's writes in the library
    // file itself, so that a copy of that file alone holds them.
    if (library.empty()) return;
    if (auto folded = storage::checkpoint_library(library); !folded)
        logging::target("velto::app").warn("the library's log was left beside it: {}", folded.error().message);
}

}  // namespace velto::app
