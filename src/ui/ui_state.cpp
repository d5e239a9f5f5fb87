// The UI state's release order, its slot, the borrow helper and the status setters.
#include "ui/ui_state.hpp"

#include "logging/logging.hpp"

namespace velto::ui {

UiTimer::UiTimer() : timer_(std::make_unique<QTimer>()) {}

UiTimer::~UiTimer() = default;

void UiTimer::start(bool repeating, std::chrono::milliseconds interval, std::function<void()> tick) {
    timer_->stop();
    QObject::disconnect(timer_.get(), &QTimer::timeout, nullptr, nullptr);
    QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), std::move(tick));
    timer_->setSingleShot(!repeating);
    timer_->start(interval);
}

void UiTimer::stop() { timer_->stop(); }

bool UiTimer::active() const { return timer_->isActive(); }

UiState::~UiState() {
    // C++ would release the fields in reverse; shut-down relies on this order instead. The play
    // sessions go first: each writes the time played so far and its thread is joined.
    play_sessions.reset();
    window = MainWindowWeak();
    grid_model.reset();
    db.reset();
    image_workers.reset();
    scroll_timer.reset();
    library_query = {};
    filter_lists = {};
    query_result = {};
    data_dir.clear();
    installed_folders.clear();
    launch_overlay_timer.reset();
    ready_watch.reset();
    status_timer.reset();
    clock_timer.reset();
    art_timer.reset();
    sound_sender.reset();
    button_map.reset();
    remap_capture.reset();
    rumble_sender.reset();
    input_active.reset();
    screensaver_picture_timer.reset();
    screensaver_timer.reset();
    screensaver_pictures.clear();
    trailer_timer.reset();
    hero_timer.reset();
    trailer_generation.reset();
    home_dir.clear();
    friends_timer.reset();
    editor_rest_timer.reset();
    launch_action.reset();
    watch_folder.reset();
    details = {};
}

namespace {

thread_local std::shared_ptr<UiStateCell> slot;

}  // namespace

void set_ui_state_tls(std::shared_ptr<UiStateCell> cell) { slot = std::move(cell); }

void clear_ui_state_tls() {
    // Moved out first, so a handler that the release might reach finds the slot already empty.
    std::shared_ptr<UiStateCell> last = std::move(slot);
    slot.reset();
    last.reset();
}

bool with_ui_state(const std::function<void(UiState&)>& use) {
    std::shared_ptr<UiStateCell> cell = slot;
    if (!cell) return false;
    if (cell->borrowed) {
        logging::target("velto::ui").error("the UI state is already in use; a handler ran inside another");
        return false;
    }
    cell->borrowed = true;
    struct Release {
        UiStateCell& cell;
        ~Release() { cell.borrowed = false; }
    } release{*cell};
    use(cell->state);
    return true;
}

void show_details_status(UiState& state, std::string text) {
    if (MainWindow* window = state.window.upgrade()) window->state().set_details_status(QString::fromStdString(text));
}

void show_notice(UiState& state, std::string text) {
    if (MainWindow* window = state.window.upgrade()) window->state().set_add_games_status(QString::fromStdString(text));
}

}  // namespace velto::ui
