// The art run's life on the UI side: starting the "velto-steam-art" thread at most once at a time,
// the half-second progress tick with its refresh of the grid and the home row, and the run's end with
// its closing message.
#pragma once

#include "steam/art_downloads.hpp"
#include "steam/art_progress.hpp"

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace velto::ui {
struct UiState;
}

namespace velto::screens {

using ui::UiState;

inline constexpr std::chrono::milliseconds ART_TICK{500};
/// The least time between two grid refreshes while pictures arrive.
inline constexpr std::chrono::seconds ART_GRID_REFRESH{3};

/// Starts an art run unless one is under way. With downloads off it fetches store information only.
void start_art_thread(UiState& state, bool with_downloads);
/// Starts the store information run that follows a Steam import, with what the import found and made.
void start_info_run_after_import(UiState& state, std::optional<steam::ImportedGames> imported);
/// Starts the run with pictures that a quiet sync's games are owed, when one may start now.
void start_owed_art_run(UiState& state);
/// The tick of the art timer: the status line, and the grid and the home row when new pictures were saved.
void art_progress_tick(UiState& state);
/// The end of the run that `progress` belongs to; a run that is no longer the panel's is dropped,
/// and one that saw Steam games come in starts the next run.
void art_downloads_done(UiState& state, const std::shared_ptr<steam::ArtProgress>& progress,
                        std::expected<steam::ArtRunEnding, std::string> result);

/// Starts a thread running `body`, or says why it could not.
using ArtThreadStarter = std::function<std::expected<void, std::string>(std::function<void()> body)>;
/// Replaces how the art thread is started (tests); an empty starter restores the real one.
void set_art_thread_starter(ArtThreadStarter starter);

}  // namespace velto::screens
