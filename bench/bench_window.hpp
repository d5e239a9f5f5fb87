// What the window benchmarks share: the platform chosen before the application object exists,
// drawing a frame, running the event loop until something holds, and a library whose games all
// have covers.
#pragma once

#include "storage/db.hpp"
#include "ui/ui_state.hpp"

#include <QQuickWindow>

#include <functional>

namespace velto::bench {

/// How long a benchmark waits for a frame or a condition before it gives up.
inline constexpr int PATIENCE_MS = 20000;

/// Without a display, the offscreen platform, which draws with the software renderer (it has no
/// graphics card). Call before the application object exists.
void choose_window_platform();

/// Asks `window` for a frame and runs the event loop until it has been drawn; false when none
/// came within the patience.
bool next_frame(QQuickWindow& window);

/// Runs the event loop until `done` holds; false after the patience ran out.
bool run_until(const std::function<bool()>& done, int patience_ms = PATIENCE_MS);

/// Every grid row in view has its games.
bool rows_in_view_loaded(const ui::UiState& state);

/// Every game in view that has a cover has it decoded in the cache (always so in Manage mode).
bool covers_in_view_loaded(const ui::UiState& state);

/// Gives every game of the library in `folder` a cover file of its own, 400×600 pixels, the size of
/// the covers Velto saves. The first `distinct` games in title order get files that are distinct on
/// disk (each one of a few pictures with a comment of its own, so no two share a decode); the rest
/// get hard links to those few pictures. The file is opened bare: it is not set up as the program
/// sets it up, so a library not yet opened by Velto stays so.
storage::Status give_every_game_a_cover(const std::filesystem::path& folder, std::size_t distinct = 0);

}  // namespace velto::bench
