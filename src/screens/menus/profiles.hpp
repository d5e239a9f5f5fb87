// "Who's playing?": the household's people, the menu that lists them, and the jobs that switch,
// add, rename and remove them.
#pragma once

#include "storage/db.hpp"
#include "storage/profiles.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace velto::ui {
struct UiState;
}

namespace velto::screens {

using ui::UiState;

/// The people and the current person's id, as a job reads them.
struct Household {
    std::vector<storage::Profile> people;
    std::int64_t current = 0;
};
storage::Result<Household> read_household(storage::Connection& conn);

/// The work of the change jobs, on an open connection. Each reads the household back afterwards, so
/// the greeting can name the person as stored.
storage::Result<Household> switch_profile(storage::Connection& conn, std::int64_t id);
storage::Result<Household> add_and_switch_profile(storage::Connection& conn, std::string_view name);

/// Opens the menu with these people, marking the current one.
void open_profile_menu(UiState& state, std::vector<storage::Profile> people, std::int64_t current);

/// Reads the people and opens the menu when they arrive.
void start_profiles_load_job(UiState& state);
/// Reads the people once at start-up: with more than one in Play mode and no overlay open, the menu
/// opens so the household says who is playing.
void start_startup_profiles_load(UiState& state);
void start_switch_profile_job(UiState& state, std::int64_t id);
void start_remove_profile_job(UiState& state, std::int64_t id);
void start_add_profile_job(UiState& state, std::string name);
void start_rename_profile_job(UiState& state, std::int64_t id, std::string name);

}  // namespace velto::screens
