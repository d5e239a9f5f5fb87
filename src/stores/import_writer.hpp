// The store import writer: merges Epic, GOG and Xbox copies into the library in one transaction.
#pragma once

#include "stores/store_game.hpp"
#include "storage/db.hpp"

#include <vector>

namespace velto::stores {

/// Merges `entries` into the library in one transaction, in list order. A copy is found again by
/// its source and key; a new copy joins the lowest-id "PC" game with the same sort title, or makes
/// a new "PC" game. Existing games are never changed; an existing copy only gains "owned", a known
/// install state, a program and a folder. On any error nothing of the list stays (the "PC" row
/// may) and the error is returned unchanged.
storage::Result<StoreImportResult> write_store_import(storage::Connection& conn, const std::vector<StoreGame>& entries);

}  // namespace velto::stores
