// The install-state refresh: Steam's folders read again in a job, at start-up and whenever a
// game's details open, so the library's install states and the Steam folders follow the disk.
#pragma once

#include "steam/install_refresh.hpp"

namespace velto::ui {
struct UiState;
}

namespace velto::screens {

using ui::UiState;

/// Starts a refresh unless one is running.
void start_install_state_refresh(UiState& state);

/// A refresh's result on the UI thread: the Steam folders replaced when Steam was found, the library
/// queried again when states changed, and the open details screen's game asked for again.
void install_states_refreshed(UiState& state, const steam::InstallRefreshResult& result);

}  // namespace velto::screens
