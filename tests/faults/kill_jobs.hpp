// The writes that the kill tests interrupt, drawn alike by the writer process and by the test that
// checks what survived: a Steam import into a library, store imports and a burst of editor saves.
#pragma once

#include "steam/import.hpp"
#include "storage/db.hpp"
#include "storage/game_data.hpp"
#include "stores/store_game.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace velto::faults {

/// App ids from here on are new to a generated library.
inline constexpr std::uint32_t FIRST_NEW_APP = 9'000'000;

/// The Steam import of `apps` apps: half of them copies the library holds already (raised to owned
/// and installed, with more play time), half of them new games.
storage::Result<std::vector<steam::SteamImportEntry>> steam_entries(storage::Connection& conn, int apps);

/// The title a new app's game gets.
std::string new_app_title(std::uint32_t app_id);

/// The editor's values of save number `seq` (from 1): the shared title and the profile's notes
/// both carry the number, so a save that is half written shows.
storage::GameEdits edits_for(std::int64_t seq);

/// The game that save number `seq` writes, among games 1 to `games`.
std::int64_t game_for(std::int64_t seq, std::int64_t games);

/// Store import number `batch` (from 0) of `size` copies from Epic, GOG and the Xbox app, with
/// keys "kill-BATCH-I". Copies go two to a title, so that the second joins the first's game.
std::vector<stores::StoreGame> store_batch(int batch, int size);

/// Reads the save number back from a title written by `edits_for`; 0 for any other title.
std::int64_t seq_of_title(const std::string& title);

}  // namespace velto::faults
