// The jobs behind the found programs: scanning a folder and adding chosen programs to the library.
#pragma once

#include "stores/local_games.hpp"

#include <filesystem>
#include <vector>

namespace velto::ui {
struct UiState;
}

namespace velto::screens {

using ui::UiState;

/// Shows "Looking in …" and scans `folder` in a job; programs found open the checklist, otherwise
/// the notice says why nothing did.
void scan_folder(UiState& state, std::filesystem::path folder);

/// Shows "Adding…" and adds `programs` to the library in a job; the notice says what happened and a
/// success reads the filters and the library again.
void add_found_programs(UiState& state, std::vector<stores::FoundProgram> programs);

}  // namespace velto::screens
