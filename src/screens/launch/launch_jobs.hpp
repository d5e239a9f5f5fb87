// What starting a game leaves running: reading the focused game's copies in Play mode, the job
// that runs a game's own program, the watch of a game started through its launcher, and the
// recording of the time played, each with its continuation on the UI thread.
#pragma once

#include "launch/start.hpp"
#include "screens/launch/launch.hpp"

#include <QImage>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace velto::screens {

/// What Play mode needs to start a game it shows no details of, read from the library.
struct PlayStart {
    std::string title;
    std::optional<launch::LaunchAction> action;
    std::optional<std::filesystem::path> watch_folder;
    std::optional<QImage> background;  ///< for the launch overlay
    std::optional<QImage> logo;
};
using PreparedStart = std::expected<PlayStart, std::string>;

/// The job's body: the game's record from the library in `data_dir`, its action and the folder to
/// watch (`steam_folders` are the install folders Steam reported), and its decoded pictures.
PreparedStart prepare_play_start_job(const std::filesystem::path& data_dir, std::int64_t game,
                                     const std::map<std::uint32_t, std::filesystem::path>& steam_folders);

/// Reads `game` on a job; the start follows while Play mode still has it focused.
void prepare_play_start(UiState& state, std::int64_t game);
/// The continuation: shows why the game cannot start, or starts it.
void play_start_prepared(UiState& state, std::int64_t game, PreparedStart prepared);

/// Runs the game's own program on a job; the run comes back to `launch_finished`.
void start_launch_game_job(std::filesystem::path program, launch::RunProgram run, std::int64_t game, StartedFrom from);

/// Watches the game's folder on the thread "velto-watch-game"; the session comes back to
/// `launch_finished`. When the thread cannot be made, that is logged and nothing is measured.
void start_session_watch(std::int64_t game, std::filesystem::path folder, StartedFrom from);

/// A start's result on the UI thread, handed to `finish_launch`; dropped once the state is gone.
void launch_finished(std::int64_t game, const launch::LaunchResult& result, StartedFrom from);

/// Notes on a job that `game` was played now, adding `minutes` to its play time.
void record_play_session(const std::filesystem::path& data_dir, std::int64_t game, std::uint32_t minutes);
/// After a recording: the home row, the grid's pages and the library query again, and the details
/// screen's record when it shows the game.
void play_session_recorded(UiState& state, std::int64_t game);

}  // namespace velto::screens
