// The nine schema migrations of the library file.
#pragma once

#include "storage/db.hpp"

namespace velto::storage {

/// Runs migrations from the file's current version + 1 up to `target` (at most 9), each in its own
/// transaction that also records its number as the user version. Makes no backup: the opener does
/// that. Tests and benchmarks use it to lay out libraries of earlier versions.
Status migrate_to(Connection& conn, int target);

}  // namespace velto::storage
