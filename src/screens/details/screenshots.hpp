// The screenshot viewer of the details screen's game: one screenshot over the whole window with
// "{} of {}" under it, stepped forwards and backwards with wrap-around. Each picture is decoded by
// a job of its own and shown only while no later load or close has happened since.
#pragma once

#include "input/actions.hpp"

#include <QImage>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace velto::ui {
struct UiState;
}

namespace velto::screens {

using ui::UiState;

/// Shows the caption of the current screenshot and starts the job that decodes it.
void load_screenshot(UiState& state);

/// Moves `delta` (+1 or −1) screenshots on, wrapping at both ends, and loads that one.
void step_screenshot(UiState& state, std::int32_t delta);

/// Back: the details screen of the same game again; a picture still being decoded is dropped.
void close_screenshot_viewer(UiState& state);

/// A decoded screenshot, or the reason it could not be read, for load `generation`.
void screenshot_loaded(UiState& state, std::uint64_t generation, const std::expected<QImage, std::string>& picture);

/// The input actions while the viewer shows.
void screenshot_viewer_action(UiState& state, input::Action action);

/// The job's body: the file decoded to an RGB picture.
std::expected<QImage, std::string> screenshot_load_job(const std::filesystem::path& path);

}  // namespace velto::screens
