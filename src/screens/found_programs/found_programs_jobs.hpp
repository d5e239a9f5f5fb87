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
/// the notice says why nothing did. The walk ends when Velto begins to close.
void scan_folder(UiState& state, std::filesystem::path folder);

/// Shows "Adding…" and, in a job, adds the one chosen `program` to the library, or refuses it with
/// the folder scan's reason when it cannot start (no program of a kind the scan lists, or a Windows
/// program with no Wine on PATH); the notice says which.
void add_chosen_program(UiState& state, std::filesystem::path program);

/// Shows "Adding…" and adds `programs` to the library in a job; the notice says what happened and a
/// success reads the filters and the library again.
void add_found_programs(UiState& state, std::vector<stores::FoundProgram> programs);

}  // namespace velto::screens
