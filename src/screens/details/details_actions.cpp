// The details screen's action row and its buttons, and the input actions of the details screen and
// the cover picker.
#include "screens/details/details_actions.hpp"

#include "screens/art/cover_picker.hpp"

#include "launch/links.hpp"
#include "screens/details/screenshots.hpp"
#include "screens/screen_entries.hpp"
#include "ui/jobs.hpp"
#include "ui/main_view.hpp"
#include "ui/ui_state.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>

namespace velto::screens {

namespace {

using ui::OverlayKind;

// Turns the records in state.details into a row of buttons, and turns presses and input actions
// into calls on that row. refresh_details_actions has to run after a record that decides a button
// changes, because moving and pressing work on the stored row alone. Confirm goes through
// press_details_action, which clamps the index, stores it as the focus and then dispatches. The
// overlay's tag tells which screen shows and its payload which game, so the folder check, which
// runs as a job, compares both before it reports.
const char* label_of(DetailsAction action) {
    switch (action) {
    case DetailsAction::Play: return "Play";
    case DetailsAction::Screenshots: return "Screenshots";
    case DetailsAction::ShowFiles: return "Show files";
    case DetailsAction::ChangeCover: return "Change cover";
    case DetailsAction::Uninstall: return "Uninstall";
    case DetailsAction::Close: return "Close";
    }
    return "";
}

// The focus lives in the state; the window gets a copy, and without a window the state alone is
// kept.
void show_focus(UiState& state) {
    if (ui::MainWindow* window = state.window.upgrade())
        window->state().set_details_action_index(static_cast<int>(state.details.action_focus));
}

void open_screenshots(UiState& state) {
    if (state.overlay.tag != OverlayKind::Details || state.details.screenshots.empty()) return;
    // Only the tag changes. The payload keeps the game, so closing the viewer just has to set the
    // tag back.
    state.overlay.tag = OverlayKind::Screenshots;
    // Set before the load, which picks its file by this index.
    state.details.screenshot_index = 0;
    load_screenshot(state);
    if (ui::MainWindow* window = state.window.upgrade()) {
        window->state().set_screenshot_viewer_open(true);
        ui::main_view_focus_screenshot_viewer(*window);
    }
}

void show_files(UiState& state) {
    if (!state.details.folder) return;
    // Noted now, because the overlay may show something else by the time the job ends.
    const std::int64_t game = state.overlay.payload;
    // The job gets its own copies of folder and store, so it never reads the UI state while that
    // changes.
    ui::start_job([folder = *state.details.folder, store = state.details.folder_store] { return show_files_job(folder, store); },
                  [game](std::optional<std::string> message) {
                      if (!message) return;
                      ui::with_ui_state([&](UiState& s) {
                          // Tag and game must both match, or the message would appear on the
                          // details of another game.
                          if (s.overlay == OverlayKind{OverlayKind::Details, game}) ui::show_details_status(s, *message);
                      });
                  });
}

void change_cover(UiState& state) {
    if (state.overlay.tag != OverlayKind::Details || !state.details.steam_app) return;
    open_cover_picker(state, state.overlay.payload, *state.details.steam_app);
}

void uninstall(UiState& state) {
    if (!state.details.uninstall_link || !state.open_link) return;
    const auto opened = state.open_link(*state.details.uninstall_link);
    // The status tells only whether the link could be opened; whether the game is then removed is
    // settled in Steam.
    ui::show_details_status(state, opened ? std::string("Steam will ask you to confirm before it removes anything.")
                                          : opened.error());
}

}  // namespace

std::vector<std::string> details_action_labels(const std::vector<DetailsAction>& buttons,
                                               const std::optional<launch::LaunchAction>& launch_action) {
    std::vector<std::string> labels;
    for (DetailsAction button : buttons) {
        // The Play button can read differently from its kind: its text comes from the launch
        // action, and launch::PLAY stands in when there is none.
        if (button == DetailsAction::Play) labels.emplace_back(launch_action ? launch_action->label : launch::PLAY);
        else labels.emplace_back(label_of(button));
    }
    return labels;
}

void refresh_details_actions(UiState& state) {
    ui::DetailsState& d = state.details;
    // The focus is remembered as a kind of button, since its index shifts when buttons appear
    // before it. With Play, Show files, Close and the focus on 1, arriving screenshots make the
    // row Play, Screenshots, Show files, Close, and the focus becomes 2.
    std::optional<DetailsAction> focused;
    if (d.action_focus < d.actions.size()) focused = d.actions[d.action_focus];

    std::vector<DetailsAction> row;
    if (state.launch_action) row.push_back(DetailsAction::Play);
    if (!d.screenshots.empty()) row.push_back(DetailsAction::Screenshots);
    if (d.folder) row.push_back(DetailsAction::ShowFiles);
    if (d.steam_app) row.push_back(DetailsAction::ChangeCover);
    if (d.uninstall_link) row.push_back(DetailsAction::Uninstall);
    // Added without a condition, so a rebuilt row has at least one button and the fallback focus 0
    // is valid.
    row.push_back(DetailsAction::Close);

    const auto kept = focused ? std::ranges::find(row, *focused) : row.end();
    // Worked out before the row is moved away, as the iterator belongs to it.
    d.action_focus = kept != row.end() ? static_cast<std::uint64_t>(kept - row.begin()) : 0;
    d.actions = std::move(row);

    ui::MainWindow* window = state.window.upgrade();
    if (!window) return;
    QList<ui::TextRow> labels;
    for (const std::string& label : details_action_labels(d.actions, state.launch_action))
        labels.append(ui::TextRow{QString::fromStdString(label)});
    window->state().set_details_actions(std::move(labels));
    show_focus(state);
}

void press_details_action(UiState& state, std::uint64_t index) {
    ui::DetailsState& d = state.details;
    // Clamped to the last button: index 7 in a row of three gives 2. The empty row is tested first
    // because size() - 1 would wrap around on it.
    d.action_focus = d.actions.empty() ? 0 : std::min<std::uint64_t>(index, d.actions.size() - 1);
    show_focus(state);
    if (d.actions.empty()) return close_overlay(state);
    switch (d.actions[d.action_focus]) {
    case DetailsAction::Play: return start_or_install_game(state);
    case DetailsAction::Screenshots: return open_screenshots(state);
    case DetailsAction::ShowFiles: return show_files(state);
    case DetailsAction::ChangeCover: return change_cover(state);
    case DetailsAction::Uninstall: return uninstall(state);
    case DetailsAction::Close: return close_overlay(state);
    }
}

void details_screen_action(UiState& state, input::Action action) {
    using input::Action;
    ui::DetailsState& d = state.details;
    ui::MainWindow* window = state.window.upgrade();
    switch (action) {
    case Action::Up:
    case Action::Down:
    case Action::PageUp:
    case Action::PageDown: {
        if (!window) return;
        // Negative amounts scroll up, positive ones down; the page actions take the larger step.
        const float amount = action == Action::Up ? -60.0f : action == Action::Down ? 60.0f
                           : action == Action::PageUp ? -400.0f : 400.0f;
        return ui::main_view_scroll_details_by(*window, amount);
    }
    case Action::Left:
        // The index is unsigned, so 0 is held here instead of wrapping to a huge value.
        d.action_focus = d.action_focus == 0 ? 0 : d.action_focus - 1;
        return show_focus(state);
    case Action::Right:
        // The row stops at its end: with four buttons and the focus on 3, the smaller of 4 and 3
        // keeps it there.
        d.action_focus = std::min<std::uint64_t>(d.action_focus + 1, d.actions.empty() ? 0 : d.actions.size() - 1);
        return show_focus(state);
    case Action::Confirm:
        // Confirm waits until the record has arrived or its read has failed; after a failure the
        // row can still be used, for instance to close the screen.
        if (d.seen || d.read_failed) press_details_action(state, d.action_focus);
        return;
    case Action::Back: return close_overlay(state);
    default: return;
    }
}

// The store names are compared exactly, and any other name, the empty one included, leaves the
// program itself as the one that lists the game.
std::string missing_folder_text(std::string_view store, const std::filesystem::path& folder) {
    std::string_view who = "Velto";
    if (store == "Steam") who = "Steam";
    else if (store == "Epic") who = "The Epic Games launcher";
    else if (store == "GOG") who = "GOG Galaxy";
    else if (store == "Xbox") who = "The Xbox app";
    return fmt::format("{} lists this game as installed, but its folder isn't there: {}", who, folder.string());
}

std::optional<std::string> show_files_job(const std::filesystem::path& folder, std::string_view store) {
    std::error_code error;
    // With an error code the test returns false instead of throwing, so a path that can't be
    // examined gets the same sentence as a missing folder or a plain file.
    if (!std::filesystem::is_directory(folder, error)) return missing_folder_text(store, folder);
    if (auto opened = launch::open_folder(folder); !opened) return opened.error();
    return std::nullopt;
}

}  // namespace velto::screens
