// The screenshot viewer: loads, steps, Back, and the decoded pictures coming back.
#include "screens/details/screenshots.hpp"

#include "media/image_decode.hpp"
#include "ui/jobs.hpp"
#include "ui/main_view.hpp"
#include "ui/ui_state.hpp"

#include <fmt/format.h>

namespace velto::screens {

using ui::OverlayKind;

// Shows one screenshot at a time, decoded in a job while the UI state holds the index and a
// generation counter. Opening and stepping set the index and then call load_screenshot, which
// takes a new generation; closing raises it too. A picture that arrives late therefore carries an
// old number, and screenshot_loaded drops it.
std::expected<QImage, std::string> screenshot_load_job(const std::filesystem::path& path) {
    auto decoded = media::decode_image_file_rgb(path);
    if (!decoded) return std::unexpected(decoded.error());
    return decoded->to_image();
}

void load_screenshot(UiState& state) {
    const auto& shots = state.details.screenshots;
    // Covers the empty list as well, where index 0 is already past the end.
    if (state.details.screenshot_index >= shots.size()) return;
    std::filesystem::path path = shots[state.details.screenshot_index];
    const std::uint64_t generation = ++state.screenshot_generation;
    // The caption changes at once, counted from 1, while the earlier picture stays until the new
    // one is decoded.
    if (ui::MainWindow* window = state.window.upgrade())
        window->state().set_screenshot_caption(
            QString::fromStdString(fmt::format("{} of {}", state.details.screenshot_index + 1, shots.size())));
    ui::start_job([path = std::move(path)] { return screenshot_load_job(path); },
                  [generation](std::expected<QImage, std::string> picture) {
                      ui::with_ui_state([&](UiState& s) { screenshot_loaded(s, generation, picture); });
                  });
}

void step_screenshot(UiState& state, std::int32_t delta) {
    const auto count = static_cast<std::int64_t>(state.details.screenshots.size());
    // An empty list has to leave here, as the remainder below would divide by zero.
    if (count == 0 || state.overlay.tag != OverlayKind::Screenshots) return;
    // Computed signed because the remainder keeps the sign: from index 0 of 5, a step of -1 gives
    // -1, and adding 5 lands on 4, the last one. From 4, a step of 1 gives 0.
    const std::int64_t moved = (static_cast<std::int64_t>(state.details.screenshot_index) + delta) % count;
    state.details.screenshot_index = static_cast<std::uint64_t>(moved < 0 ? moved + count : moved);
    load_screenshot(state);
}

void close_screenshot_viewer(UiState& state) {
    if (state.overlay.tag != OverlayKind::Screenshots) return;
    state.overlay.tag = OverlayKind::Details;
    // Makes a decode still under way outdated, so it can't put its picture into the closed viewer.
    ++state.screenshot_generation;
    if (ui::MainWindow* window = state.window.upgrade()) {
        window->state().set_screenshot_viewer_open(false);
        window->state().set_screenshot_image({});
        ui::main_view_focus_details(*window);
    }
}

void screenshot_loaded(UiState& state, std::uint64_t generation, const std::expected<QImage, std::string>& picture) {
    if (generation != state.screenshot_generation) return;
    ui::MainWindow* window = state.window.upgrade();
    if (!window) return;
    if (picture) return window->state().set_screenshot_image(*picture);
    // Clears the previous picture, which would otherwise stand above a caption about a different
    // file.
    window->state().set_screenshot_image({});
    window->state().set_screenshot_caption(QString::fromStdString("This screenshot couldn't be read: " + picture.error()));
}

void screenshot_viewer_action(UiState& state, input::Action action) {
    using input::Action;
    switch (action) {
    case Action::Down:
    case Action::Right:
    case Action::PageDown:
    case Action::Confirm:
    case Action::NextTab: return step_screenshot(state, 1);
    case Action::Up:
    case Action::Left:
    case Action::PageUp:
    case Action::PreviousTab: return step_screenshot(state, -1);
    case Action::Back: return close_screenshot_viewer(state);
    default: return;
    }
}

}  // namespace velto::screens
