// Pressing Play or Install, and what the end of a run does.
#include "launch/start.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace velto::launch {
namespace {

using namespace std::chrono_literals;

// Checks what a press of Play or Install leads to and what the window does once a session ends.
// Both decisions come back as plain outcome values, so each table row compares a whole outcome at
// once. The only side effect is opening a link, which goes through an opener passed in as an
// argument; the one used here notes the link in the globals below and fails on demand. Those
// globals are shared by all rows, so they must be set afresh before each call.
std::vector<std::string> opened_links;
// When set, the opener fails with this text; when empty, it succeeds.
std::optional<std::string> open_failure;

std::expected<void, std::string> recording_open(std::string_view link) {
    // Noted before the failure check, so a link that could not be opened still shows up as tried.
    opened_links.emplace_back(link);
    if (open_failure) return std::unexpected(*open_failure);
    return {};
}

// An action that carries a link and no program; the label decides between Play and Install.
LaunchAction link(std::string text, std::string_view label) { return {std::move(text), std::nullopt, label}; }

TEST(StartGame, WhatPlayAndInstallDo) {
    const std::filesystem::path folder = "/games/Foo";
    // The opposite kind of action: no link text, only a program to run.
    const LaunchAction program{{}, std::filesystem::path("/games/Foo/run.sh"), PLAY};
    struct Case {
        const char* name;
        StartRequest request;
        std::optional<std::string> failure;
        // Empty when the press must do nothing at all, as without an action or without a game on
        // the details screen.
        std::optional<StartOutcome> outcome;
        // The exact links expected; an empty list proves that nothing was opened.
        std::vector<std::string> opened;
    };
    // A program is not started here but handed back in the outcome, with the overlay title. A Play
    // link is opened at once and asks for the start to be recorded; the overlay and the watch
    // folder are added only if a folder is known. Install opens its link and does neither. The
    // first trailing true means a session is running, which blocks Play; the second means its
    // watch still waits for the game, which lets a link through again but not a program.
    const Case cases[] = {
        {"no action", {std::nullopt, 7, "Foo", folder}, {}, std::nullopt, {}},
        {"the details screen is closed", {link("steam://run/1", PLAY), std::nullopt, "Foo", folder}, {}, std::nullopt, {}},
        {"a program runs on a job", {program, 7, "Foo", folder}, {},
         StartOutcome{.game = 7, .overlay_title = "Foo", .status = "Starting it…", .program = program.program}, {}},
        {"Play through Steam without a folder to watch", {link("steam://run/1", PLAY), 7, "Foo", std::nullopt}, {},
         StartOutcome{.game = 7, .status = "Steam is starting it. If nothing happens, look at the Steam window.",
                      .record_start = true},
         {"steam://run/1"}},
        {"Play through Steam, watched", {link("steam://run/1", PLAY), 7, "Foo", folder}, {},
         StartOutcome{.game = 7, .overlay_title = "Foo",
                      .status = "Steam is starting it. If nothing happens, look at the Steam window.",
                      .record_start = true, .watch_folder = folder},
         {"steam://run/1"}},
        {"Play through Epic names Epic's launcher", {link("com.epicgames.launcher://apps/a?action=launch&silent=true", PLAY), 7, "", std::nullopt}, {},
         StartOutcome{.game = 7,
                      .status = "The Epic Games launcher is starting it. If nothing happens, look at the Epic Games launcher window.",
                      .record_start = true},
         {"com.epicgames.launcher://apps/a?action=launch&silent=true"}},
        {"Install through Steam", {link("steam://run/1", INSTALL), 7, "Foo", folder}, {},
         StartOutcome{.game = 7, .status = "Steam is opening its install window."}, {"steam://run/1"}},
        {"Install through GOG Galaxy", {link("goggalaxy://openGameView/2", INSTALL), 7, "Foo", folder}, {},
         StartOutcome{.game = 7, .status = "GOG Galaxy is opening its install window."}, {"goggalaxy://openGameView/2"}},
        {"Play while the game's session runs only says so", {program, 7, "Foo", folder, true}, {},
         StartOutcome{.game = 7, .status = "Foo is already running."}, {}},
        {"so does Play through a link", {link("steam://run/1", PLAY), 7, "", folder, true}, {},
         StartOutcome{.game = 7, .status = "This game is already running."}, {}},
        {"a link whose watch still waits for the game starts it again", {link("steam://run/1", PLAY), 7, "Foo", folder, true, true}, {},
         StartOutcome{.game = 7, .overlay_title = "Foo",
                      .status = "Steam is starting it. If nothing happens, look at the Steam window.",
                      .record_start = true, .watch_folder = folder},
         {"steam://run/1"}},
        {"a program is not started beside a waiting watch", {program, 7, "Foo", folder, true, true}, {},
         StartOutcome{.game = 7, .status = "Foo is already running."}, {}},
        {"Install is no start of the game", {link("steam://run/1", INSTALL), 7, "Foo", folder, true}, {},
         StartOutcome{.game = 7, .status = "Steam is opening its install window."}, {"steam://run/1"}},
        {"a link that cannot be opened records nothing", {link("steam://run/1", PLAY), 7, "Foo", folder},
         "Steam isn't installed on this computer, so Velto can't start this game.",
         StartOutcome{.game = 7, .status = "Steam isn't installed on this computer, so Velto can't start this game."},
         {"steam://run/1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        opened_links.clear();
        // Assigned for every row, so an empty value also clears the failure of the row before.
        open_failure = c.failure;
        EXPECT_EQ(start_or_install_game(c.request, recording_open), c.outcome);
        // Compared after the call, which is what fills the list.
        EXPECT_EQ(opened_links, c.opened);
    }
}

TEST(StartGame, WhatTheEndOfASessionDoes) {
    struct Case {
        const char* name;
        // Three kinds of end: an error text, a session without a record (empty), or the minutes
        // recorded. Zero minutes is a record and differs from empty.
        SessionEnd end;
        bool details_shows_game;
        FinishOutcome outcome;
    };
    // The details screen only decides what is shown there. An error is dropped if the screen moved
    // on, while a recorded session still raises the window and merely loses its greeting: 2
    // minutes elsewhere give no welcome_minutes. An empty end does nothing, even on the game's own
    // screen.
    const Case cases[] = {
        {"a message on the game's screen", std::unexpected(std::string("Couldn't start it: x")), true,
         {.status = "Couldn't start it: x"}},
        {"a message for a screen that moved on", std::unexpected(std::string("Couldn't start it: x")), false, {}},
        {"never seen, or not written", std::optional<std::uint32_t>(), true, {}},
        {"too short for a minute: greeted without one", std::optional<std::uint32_t>(0), true,
         {.recorded = true, .welcome_minutes = 0, .raise_window = true}},
        {"2 minutes on a screen that moved on", std::optional<std::uint32_t>(2), false,
         {.recorded = true, .raise_window = true}},
        {"an hour", std::optional<std::uint32_t>(60), true,
         {.recorded = true, .welcome_minutes = 60, .raise_window = true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(finish_launch(c.end, c.details_shows_game), c.outcome);
    }
}

TEST(StartGame, Texts) {
    EXPECT_EQ(launch_overlay_text("Foo"), "Starting Foo…");
    // An empty title is not replaced, so the space before the ellipsis stays.
    EXPECT_EQ(launch_overlay_text(""), "Starting …");
    EXPECT_EQ(welcome_back_text("12 min"), "Welcome back. You played for 12 min.");
    // Without a play time the second sentence is left out entirely.
    EXPECT_EQ(welcome_back_text(std::nullopt), "Welcome back.");
}

}  // namespace
}  // namespace velto::launch
