// Generates realistic library files at any schema version, for the benchmarks and the tests.
#pragma once

#include "storage/db.hpp"

#include <cstdint>
#include <filesystem>

namespace velto::bench {

/// What to generate: how many games, at which schema version, from which seed.
struct LibraryOptions {
    int games = 10000;
    int version = 9;  ///< 1 to 9
    std::uint32_t seed = 1;
};

/// Writes a new WAL library file at `path` (which must not exist) at schema `options.version`,
/// filled with realistic rows. The same seed draws the same library at every version: each version
/// stores the columns and tables it has. On failure no file is left behind.
storage::Status generate_library(const std::filesystem::path& path, const LibraryOptions& options);

}  // namespace velto::bench
