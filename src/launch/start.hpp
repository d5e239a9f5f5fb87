// Starting a game from its details screen: what pressing Play or Install does, and what the end of
// a run does. These decide; the screen that owns the window carries out what they decide.
#pragma once

#include "launch/launch_action.hpp"
#include "launch/links.hpp"
#include "launch/sessions.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velto::launch {

/// The two ways out to the system, as the program holds them; tests hand in their own.
using OpenLink = std::expected<void, std::string> (*)(std::string_view link);
using RunProgram = RunResult (*)(const std::filesystem::path& program);

/// What the details screen knows when Play or Install is pressed.
struct StartRequest {
    std::optional<LaunchAction> action;
    std::optional<std::int64_t> details_game;  ///< the game whose details screen shows, if one does
    std::string title;                         ///< as the details screen shows it; empty without a window
    std::optional<std::filesystem::path> watch_folder{};
};

/// What pressing the button does, in the order the screen carries it out.
struct StartOutcome {
    std::int64_t game = 0;
    std::optional<std::string> overlay_title{};           ///< show the launch overlay for this title
    std::optional<std::string> status{};                  ///< the details screen's status line
    std::optional<std::filesystem::path> program{};       ///< run it on `launch_game_job`
    bool record_start = false;                          ///< note the game as played now, with 0 minutes
    std::optional<std::filesystem::path> watch_folder{};  ///< watch the session in this folder

    bool operator==(const StartOutcome&) const = default;
};

/// Carries out the link part of Play or Install at once through `open_link` and says what else
/// follows. Nothing happens without an action or without a game's details screen. A game's own
/// program is only named here; it runs on a job. The status texts name the link's launcher.
std::optional<StartOutcome> start_or_install_game(const StartRequest& request, OpenLink open_link);

/// The body of the job that runs a game's own program: blocks until it exits.
RunResult launch_game_job(const std::filesystem::path& program, RunProgram run);

/// How a start came back: a message, or the time played (none when the watcher never saw it).
using LaunchResult = std::expected<std::optional<Clock::duration>, std::string>;

/// What the end of a start does besides hiding the launch overlay.
struct FinishOutcome {
    std::optional<std::string> status{};           ///< for the details screen, only when it shows the game
    std::optional<std::uint32_t> record_minutes{};  ///< the minutes to record, 0 included
    std::optional<std::uint32_t> welcome_minutes{}; ///< greet the player back with this play time
    bool raise_window = false;                    ///< restore and raise the window

    bool operator==(const FinishOutcome&) const = default;
};

/// The end of a start: a message is shown (when the details screen still shows the game) and
/// nothing is recorded; a time is recorded as minutes and the player is greeted back.
FinishOutcome finish_launch(const LaunchResult& result, bool details_shows_game);

/// The launch overlay's line: "Starting {title}…".
std::string launch_overlay_text(std::string_view title);

/// The greeting after a run, with the play time as the screens write it ("12 min").
std::string welcome_back_text(std::string_view play_time);

}  // namespace velto::launch
