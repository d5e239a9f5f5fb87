// The rows that are looked up by name: platforms and stores, created on first use by the writers.
#pragma once

#include "storage/db.hpp"
#include "storage/games.hpp"

#include <cstdint>
#include <string_view>

namespace velto::storage {

/// The id of the platform or store called `name`, created first when missing. The two statements
/// are prepared per call; only the fixed table names of NamedList reach the SQL text.
Result<std::int64_t> ensure_named_row(Connection& conn, NamedList table, std::string_view name);

}  // namespace velto::storage
