// A small, fixed library for the storage tests: twenty games with profile rows, tags, store
// copies, art, screenshots, collections and a wishlist. The rows are listed in fixture_library.cpp.
#pragma once

#include "storage/db.hpp"

#include <cstdint>
#include <filesystem>

namespace velto::testing {

namespace fixture {

inline constexpr std::int64_t GAMES = 20;

// Profiles. No `profile` setting is written, so ME is current.
inline constexpr std::int64_t ME = 1;
inline constexpr std::int64_t SAM = 2;

// Platforms.
inline constexpr std::int64_t PC = 1;
inline constexpr std::int64_t SWITCH = 2;
inline constexpr std::int64_t PLAYSTATION_2 = 3;
inline constexpr std::int64_t MAC_OS = 4;

// Stores.
inline constexpr std::int64_t STEAM = 1;
inline constexpr std::int64_t EPIC = 2;
inline constexpr std::int64_t GOG = 3;
inline constexpr std::int64_t XBOX = 4;
inline constexpr std::int64_t LOCAL = 5;

// Collections.
inline constexpr std::int64_t MY_COUCH = 1;     ///< ME, plain: games 3, 9, 10, 11
inline constexpr std::int64_t MY_BEATEN = 2;    ///< ME, smart: status "beaten"
inline constexpr std::int64_t SAMS_COUCH = 3;   ///< SAM, plain: game 5

}  // namespace fixture

/// Creates the fixture library at `path` (which must not exist) through open_library_db, so it is
/// at the current schema version, and returns the read-write connection that wrote it. The same
/// rows every time.
storage::Result<storage::Connection> make_fixture_library(const std::filesystem::path& path);

}  // namespace velto::testing
