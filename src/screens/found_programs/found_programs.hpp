// The found-programs checklist: what a folder scan found, offered with every program ticked; the
// window of rows around the focus that fits the card, ticking, adding the ticked programs and
// leaving for the Library settings.
#pragma once

#include "input/actions.hpp"
#include "stores/local_games.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace velto::ui {
struct UiState;
}

namespace velto::screens {

using ui::UiState;

/// The most rows the checklist card ever shows.
inline constexpr std::uint64_t MAX_FOUND_ROWS = 10;

/// How many 48 px rows, 8 apart, fit in a checklist card of this height between its heading and its
/// footer row; at least 1, at most MAX_FOUND_ROWS.
std::uint64_t found_rows_on_screen(double card_height, double heading_height, double footer_height);

/// The first row shown of `count` programs with entry `focus` focused when `shown` rows fit: the
/// focus stands fifth from the top while the list can scroll, and the window stops at both ends.
std::uint64_t found_first_row(std::uint64_t focus, std::uint64_t count, std::uint64_t shown);

/// The Add button's label for this many ticked programs.
std::string found_add_label(std::uint64_t ticked);

/// Opens the checklist with these programs (a scan's sorted result), every one ticked and the first
/// focused; whatever overlay was open closes first.
void open_found_programs(UiState& state, std::vector<stores::FoundProgram> programs);

/// Writes the checklist into the window: the rows on screen, their first row, the focus, the count
/// and the Add label.
void refresh_found_programs(UiState& state);

/// Entry `index` was chosen, by Confirm or a click: a program flips its tick; the Add button (the
/// number of programs) closes the checklist and adds the ticked programs, when there are any.
void toggle_found_program(UiState& state, std::int64_t index);

/// The title and path of every ticked program, in list order.
std::vector<stores::FoundProgram> ticked_found_programs(const UiState& state);

/// Empties and closes the checklist and opens the settings on the Library section.
void leave_found_programs(UiState& state);

/// What an action does while the checklist is open.
void found_programs_action(UiState& state, input::Action action);

}  // namespace velto::screens
