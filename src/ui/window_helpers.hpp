// Operations that reach past the window's properties into its native window: the app icon,
// bringing the window to the front, and following whether it has the keyboard focus.
#pragma once

#include "ui/main_window.hpp"

#include <QIcon>

#include <atomic>
#include <cstdint>
#include <memory>

namespace velto::ui {

struct UiState;

/// Sets `icon` on the native window; false when the native window does not exist yet.
bool set_native_window_icon(MainWindow& window, const QIcon& icon);

/// Gives the window the built-in icon of `choice` (0 black, 1 pink, 2 white). True when done,
/// also when the icon could not be made (that is logged); false while there is no native window.
bool set_app_icon(MainWindow& window, std::uint8_t choice);

/// Restores the native window when minimised and asks for it to be the focused window.
void bring_window_to_front(MainWindow& window);

/// Keeps `focused` equal to whether the window has the keyboard focus; losing it also hides the
/// launch overlay (through the UI thread's queue). Replaces a hook installed before.
void install_window_focus_hook(MainWindow& window, std::shared_ptr<std::atomic<bool>> focused);

/// The launch overlay's time-out: stops its timer and hides it.
void launch_overlay_timeout(UiState& state);

}  // namespace velto::ui
