// Start-up and the life of a normal run.
#pragma once

#include "app/command_line.hpp"
#include "input/gamepad.hpp"
#include "ui/main_window.hpp"
#include "ui/ui_state.hpp"

#include <expected>
#include <memory>
#include <string>

namespace velto::app {

/// A started run: the window and the UI thread's state (also in the thread's slot).
struct StartedApp {
    std::unique_ptr<ui::MainWindow> window;
    std::shared_ptr<ui::UiStateCell> state;
    std::unique_ptr<input::GamepadThread> gamepad;
    /// The editor's edits and the play sessions are written (once, first thing at close).
    bool people_kept = false;
};

/// The start-up sequence up to a window that is ready to show, on the UI thread of a running
/// application object: data folder, library, settings, window, database thread, UI state, the
/// callbacks and the first query.
std::expected<StartedApp, std::string> start_app(const StartOptions& options);

/// Takes a started run down: the Manage editor's unsaved edits are saved, the play sessions record
/// the time played up to now and are joined, then, in the order of its UI state, the slot, the state
/// (whose release stops the database thread once the queued settings are written), then the window.
void stop_app(StartedApp& started);

/// Closes a run whose event loop has ended: what people typed and played is written first (as
/// `stop_app` writes it), then the program's long threads are stopped and joined, then `stop_app`
/// takes the rest down, and last the library's log is folded into the library file. Once per process: the long threads take no new start after it.
void close_app(StartedApp& started);

/// Runs the application until its window closes; an error text says why it could not start.
std::expected<void, std::string> run_app(StartOptions options);

}  // namespace velto::app
