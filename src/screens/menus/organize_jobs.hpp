// The jobs behind organising the library from the menus: a game's menu data, its favourite, hidden
// and status flags, the Filters menu's tag choices, collection membership, and creating, renaming
// and deleting collections. Each runs on its own thread with its own connection and posts one result.
#pragma once

#include "storage/db.hpp"
#include "storage/game_data.hpp"
#include "storage/rules.hpp"
#include "ui/menu_state.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velto::ui {
struct UiState;
}

namespace velto::screens {

using ui::UiState;

// The work of each job, on an open connection, so tests can run it against a real library.

/// The game's title and personal flags with the current person's collections that hold it.
storage::Result<ui::menus::GameMenuData> read_game_menu_data(storage::Connection& conn, std::int64_t game_id);
/// The selected game's own tags first (its tag text split at ", "), then the library's most used
/// tags that are not among them.
storage::Result<std::vector<std::string>> read_filter_choices(storage::Connection& conn,
                                                              std::optional<std::int64_t> game_id);
/// Puts the game into the collection or takes it out: the wanted state, whatever is stored now.
storage::Status set_collection_member(storage::Connection& conn, std::int64_t collection, std::int64_t game_id,
                                      bool member);
/// Creates a collection (smart with rules), holding the game when one is given; its stored name.
storage::Result<std::string> create_collection_with(storage::Connection& conn, std::string_view name,
                                                    const std::optional<storage::Rules>& rules,
                                                    std::optional<std::int64_t> game_id);
/// Deletes a collection; its games stay in the library.
storage::Status delete_collection(storage::Connection& conn, std::int64_t collection);

// The starters; their continuations bring the results to the screens.

/// Reads one game's menu data and opens its menu, unless another overlay opened meanwhile.
void start_game_menu_data_job(UiState& state, std::int64_t game_id);
/// Writes one personal field for the games; at most one write per game and field is in flight, and
/// a failed write puts the open menu's value back and says so.
void start_set_game_flag_job(UiState& state, std::vector<std::int64_t> game_ids, storage::ProfileGameChange change,
                             std::optional<std::string> notice);
/// The game menu's write of one flag: `before` is the value the menu showed before the press, which
/// comes back when the write fails.
void write_menu_game_flag(UiState& state, std::int64_t game_id, storage::ProfileGameChange wanted,
                          storage::ProfileGameChange before);
void start_filter_choices_job(UiState& state, std::optional<std::int64_t> game_id);
void start_collection_membership_job(UiState& state, std::int64_t collection, std::int64_t game_id, bool member);
void start_create_collection_job(UiState& state, std::string name, std::optional<storage::Rules> rules,
                                 std::optional<std::int64_t> game_id);
void start_rename_collection_job(UiState& state, std::int64_t collection, std::string name);
void start_delete_collection_job(UiState& state, std::int64_t collection);

/// Reloads what a change to the library's personal data shows: the grid's pages, the query and
/// the Play home row.
void reload_after_personal_change(UiState& state);

}  // namespace velto::screens
