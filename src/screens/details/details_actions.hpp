// The details screen's action row: which buttons the game offers, their labels, the focused button,
// what a pressed button does, and the input actions while the screen shows.
#pragma once

#include "input/actions.hpp"
#include "launch/launch_action.hpp"
#include "ui/details_state.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto::ui {
struct UiState;
}

namespace velto::screens {

using ui::DetailsAction;
using ui::UiState;

/// Rebuilds the row from the screen's records, keeping the focus on the same kind of button when
/// the new row still has it (else the first), and shows it.
void refresh_details_actions(UiState& state);

/// One label per button: the launch action's "Play" or "Install" ("Play" without one), then
/// "Screenshots", "Show files", "Change cover", "Uninstall", "Close".
std::vector<std::string> details_action_labels(const std::vector<DetailsAction>& buttons,
                                               const std::optional<launch::LaunchAction>& launch_action);

/// Runs the button at `index` (clamped to the last one); an empty row closes the screen.
void press_details_action(UiState& state, std::uint64_t index);

/// The input actions while the details screen shows: scrolling, moving along the row, pressing the
/// focused button once the details have arrived, and Back.
void details_screen_action(UiState& state, input::Action action);

/// The input actions while the cover picker shows: Back returns to the details screen.
void cover_picker_action(UiState& state, input::Action action);

/// The sentence for an install folder that is not there, naming the store or launcher whose copy
/// lists it: "Steam lists this game as installed, but its folder isn't there: {folder}".
std::string missing_folder_text(std::string_view store, const std::filesystem::path& folder);

/// The body of the job behind "Show files": the folder checked (links followed) and handed to the
/// desktop; the sentence to show, or nothing when it opened.
std::optional<std::string> show_files_job(const std::filesystem::path& folder, std::string_view store);

}  // namespace velto::screens
