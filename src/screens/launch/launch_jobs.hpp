// What starting a game leaves running: reading the focused game's copies in Play mode, the play
// session of a game's own program or of a game started through its launcher, and the recording of
// a start, each with its continuation on the UI thread.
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

/// Runs the game's own program in a play session until it and everything it started have ended;
/// the session comes back to `launch_finished` once its minutes are written. When the session's
/// thread cannot be made, the start ends with that message.
void start_program_session(UiState& state, std::int64_t game, std::filesystem::path program, StartedFrom from);

/// Watches the game's folder in a play session; the session comes back to `launch_finished` once
/// its minutes are written. When the thread cannot be made, that is logged and nothing is measured.
void start_session_watch(UiState& state, std::int64_t game, std::filesystem::path folder, StartedFrom from);

/// A session's end on the UI thread, handed to `finish_launch`; dropped once the state is gone.
void launch_finished(std::int64_t game, const launch::SessionEnd& end, StartedFrom from);

/// Notes on a job that `game` was played now, adding `minutes` to its play time.
void record_play_session(const std::filesystem::path& data_dir, std::int64_t game, std::uint32_t minutes);
/// After a recording: the home row, the grid's pages and the library query again, and the details
/// screen's record when it shows the game.
void play_session_recorded(UiState& state, std::int64_t game);

}  // namespace velto::screens
