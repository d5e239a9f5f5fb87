// The Other stores section: its rows (signing in to Epic and GOG, finding installed games, updating
// the owned games, signing out), the jobs they start and the one status line their results end in.
#pragma once

#include "stores/stores_panel.hpp"

#include <cstdint>
#include <string>

namespace velto::ui {
struct UiState;
}

namespace velto::screens {

using ui::UiState;

/// Runs row `row` (0 to 6) of the Other stores section.
void other_stores_row(UiState& state, std::int64_t row);

/// Enter in the Epic code field or the GOG address field (or the on-screen keyboard's text for
/// it): a usable code empties the field and starts the sign-in; anything else says what was expected.
void submit_store_code(UiState& state, stores::Store store, std::string pasted);

/// Writes the Other stores page's status line; dropped when the window is gone.
void set_stores_status(UiState& state, std::string text);

/// A store job's outcome on screen: after an import the filters, the library and the grid's pages
/// and covers are read again; then the status line shows the job's line.
void apply_store_import_result(UiState& state, stores::StoreJobResult result);

/// What a store job owns: the library and data folders, the stores' addresses and clients, and the
/// box-art download.
stores::StoreJobInput store_job_input(const UiState& state);

}  // namespace velto::screens
