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

/// The way out to the system for a launcher link, as the program holds it; tests hand in their own
/// (and their own `RunProgram`).
using OpenLink = std::expected<void, std::string> (*)(std::string_view link);

/// What the details screen knows when Play or Install is pressed.
struct StartRequest {
    std::optional<LaunchAction> action;
    std::optional<std::int64_t> details_game;  ///< the game whose details screen shows, if one does
    std::string title;                         ///< as the details screen shows it; empty without a window
    std::optional<std::filesystem::path> watch_folder{};
    bool session_running = false;  ///< a play session of the game is running now
    bool session_waiting = false;  ///< that session is a watch still waiting for the game to show up
};

/// What pressing the button does, in the order the screen carries it out.
struct StartOutcome {
    std::int64_t game = 0;
    std::optional<std::string> overlay_title{};           ///< show the launch overlay for this title
    std::optional<std::string> status{};                  ///< the details screen's status line
    std::optional<std::filesystem::path> program{};       ///< run it in a play session
    bool record_start = false;                          ///< note the game as played now, with 0 minutes
    std::optional<std::filesystem::path> watch_folder{};  ///< watch the session in this folder

    bool operator==(const StartOutcome&) const = default;
};

/// Carries out the link part of Play or Install at once through `open_link` and says what else
/// follows. Nothing happens without an action or without a game's details screen. While a session
/// of the game runs, Play only says so; while that session is a launcher's watch still waiting for
/// the game to show up, Play through the link starts it again, and the waiting watch takes it
/// over. A game's own program is only named here; it runs in a play session. The status texts
/// name the link's launcher.
std::optional<StartOutcome> start_or_install_game(const StartRequest& request, OpenLink open_link);

/// What the end of a session does besides hiding the launch overlay.
struct FinishOutcome {
    std::optional<std::string> status{};           ///< for the details screen, only when it shows the game
    bool recorded = false;                         ///< minutes were written: the screens read them again
    std::optional<std::uint32_t> welcome_minutes{}; ///< greet the player back with the minutes written
    bool raise_window = false;                     ///< restore and raise the window

    bool operator==(const FinishOutcome&) const = default;
};

/// The end of a session: a message is shown (when the details screen still shows the game); once
/// its minutes are written, the window comes back and the player is greeted with those minutes.
FinishOutcome finish_launch(const SessionEnd& end, bool details_shows_game);

/// The launch overlay's line: "Starting {title}…".
std::string launch_overlay_text(std::string_view title);

/// The greeting after a run, with the play time as the screens write it ("12 min"); without one
/// (a session too short to count a minute) only "Welcome back.".
std::string welcome_back_text(std::optional<std::string_view> play_time);

/// The status line for Play while the game's session runs: "{title} is already running.".
std::string already_running_text(std::string_view title);

}  // namespace velto::launch
