// What the window benchmarks share: the platform chosen before the application object exists,
// drawing a frame, and running the event loop until something holds.
#pragma once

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

}  // namespace velto::bench
