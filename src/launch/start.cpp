// The decisions of starting a game and of its run coming back.
#include "launch/start.hpp"

#include <fmt/format.h>

namespace velto::launch {

namespace {

// The launcher's name at the start of a sentence, and after "the".
std::string sentence_start(std::string_view name) {
    // Only a first letter from a to z is raised, so "the X launcher" becomes "The X launcher"; an
    // empty name is returned as it is.
    std::string text(name);
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

// Drops a leading "the " of four characters, because the status text already puts its own "the"
// before the name.
std::string_view after_the(std::string_view name) { return name.starts_with("the ") ? name.substr(4) : name; }

}  // namespace

std::optional<StartOutcome> start_or_install_game(const StartRequest& request, OpenLink open_link) {
    if (!request.action || !request.details_game) return std::nullopt;
    const LaunchAction& action = *request.action;
    StartOutcome outcome;
    outcome.game = *request.details_game;

    // A launcher that has not brought the game up yet may be asked again; a game that runs is not.
    const bool game_up = request.session_running && (action.program || !request.session_waiting);
    // Only Play is held back here; an action with another label goes on to its program or link
    // even while a session runs.
    if (game_up && action.label == PLAY) {
        outcome.status = already_running_text(request.title);
        return outcome;
    }

    // A program returns before any link is opened, and record_start stays false on this path.
    if (action.program) {
        outcome.overlay_title = request.title;
        outcome.status = "Starting it…";
        outcome.program = action.program;
        return outcome;
    }

    // When the link cannot be opened, the error is the only thing set besides the game: no
    // overlay, no start recorded, no folder to watch.
    if (auto opened = open_link(action.link); !opened) {
        outcome.status = opened.error();
        return outcome;
    }
    const std::string_view launcher = launcher_name(action.link);
    if (action.label == PLAY) {
        outcome.record_start = true;
        // The overlay is set only together with a folder to watch, since it is the end of a
        // session that hides it again. Without a folder, the start is still recorded and the
        // status line still shown.
        if (request.watch_folder) {
            outcome.overlay_title = request.title;
            outcome.watch_folder = request.watch_folder;
        }
        outcome.status = fmt::format("{} is starting it. If nothing happens, look at the {} window.",
                                     sentence_start(launcher), after_the(launcher));
    } else {
        outcome.status = fmt::format("{} is opening its install window.", sentence_start(launcher));
    }
    return outcome;
}

FinishOutcome finish_launch(const SessionEnd& end, bool details_shows_game) {
    FinishOutcome outcome;
    if (!end) {
        if (details_shows_game) outcome.status = end.error();
        return outcome;
    }
    // Here the session ended without an error but also without minutes, so the default outcome
    // leaves the status, the window and the greeting alone.
    if (!*end) return outcome;
    outcome.recorded = true;
    outcome.raise_window = true;
    // Zero minutes still count as a value: a run that rounds to 0 is recorded, raises the window
    // and sets welcome_minutes to 0.
    if (details_shows_game) outcome.welcome_minutes = **end;
    return outcome;
}

std::string launch_overlay_text(std::string_view title) { return fmt::format("Starting {}…", title); }

std::string welcome_back_text(std::optional<std::string_view> play_time) {
    if (!play_time) return "Welcome back.";
    return fmt::format("Welcome back. You played for {}.", *play_time);
}

std::string already_running_text(std::string_view title) {
    if (title.empty()) return "This game is already running.";
    return fmt::format("{} is already running.", title);
}

}  // namespace velto::launch
