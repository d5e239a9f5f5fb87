// Benchmarks of opening the library file (migrating a version-5 one, opening a current one) beside their SQLite floors.
#include "bench_support.hpp"

#include "storage/library.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

namespace velto::bench {

namespace {

namespace fs = std::filesystem;
using storage::DbError;
using storage::Result;
using storage::Status;

constexpr int SMALL = 10000;
constexpr int LARGE = 100000;

/// Removes a library with its WAL files and the backups an opener leaves beside it.
void remove_library(const fs::path& path) {
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(path.string() + suffix, ec);
    for (int version = 2; version <= storage::LIBRARY_VERSION; ++version) {
        const std::string backup = fmt::format("{}.before-v{}", path.string(), version);
        fs::remove(backup, ec);
        fs::remove(backup + ".part", ec);
    }
}

Status copy_library(const fs::path& from, const fs::path& to) {
    remove_library(to);
    std::error_code ec;
    if (!fs::copy_file(from, to, ec) || ec) {
        return std::unexpected(
            DbError{SQLITE_CANTOPEN, fmt::format("cannot copy to {}: {}", to.string(), ec.message())});
    }
    return {};
}

/// Opens `path`, prepares `sql`, lets `use` bind and step it, then finalizes and closes; `use`
/// returns the last result code, which must be `done_rc`.
template <class Use>
Status with_statement(const fs::path& path, const char* sql, int done_rc, Use use) {
    const RawDb db(path, SQLITE_OPEN_READWRITE);
    if (db.open_rc() != SQLITE_OK) return std::unexpected(db.error(db.open_rc()));
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db.get(), sql, -1, &stmt, nullptr);
    if (rc == SQLITE_OK) rc = use(stmt);
    sqlite3_finalize(stmt);
    if (rc != done_rc) return std::unexpected(db.error(rc));
    return {};
}

Status vacuum_into(const fs::path& from, const fs::path& to) {
    return with_statement(from, "VACUUM INTO ?", SQLITE_DONE, [&](sqlite3_stmt* stmt) {
        const int rc = sqlite3_bind_text(stmt, 1, to.c_str(), -1, SQLITE_TRANSIENT);
        return rc == SQLITE_OK ? sqlite3_step(stmt) : rc;
    });
}

/// Steps through every column of every game, as rebuilding the games table has to.
Result<std::int64_t> scan_games(const fs::path& path) {
    std::int64_t rows = 0;
    auto scanned = with_statement(path, "SELECT * FROM games", SQLITE_DONE, [&](sqlite3_stmt* stmt) {
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) ++rows;
        return rc;
    });
    if (!scanned) return std::unexpected(scanned.error());
    return rows;
}

Result<std::int64_t> bare_user_version(const fs::path& path) {
    std::int64_t version = 0;
    auto read = with_statement(path, "PRAGMA user_version", SQLITE_ROW, [&](sqlite3_stmt* stmt) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) version = sqlite3_column_int64(stmt, 0);
        return rc;
    });
    if (!read) return std::unexpected(read.error());
    return version;
}

// After the timed loop: the file really reached the current version with every game.
Status check_migrated(const fs::path& path, int games) {
    auto conn = storage::open_library_read_only(path);
    if (!conn) return std::unexpected(conn.error());
    auto version = storage::query_user_version(*conn);
    if (!version) return std::unexpected(version.error());
    auto count = conn->query_value<std::int64_t>("SELECT count(*) FROM games");
    if (!count) return std::unexpected(count.error());
    if (*version != storage::LIBRARY_VERSION || count->value_or(0) != games) {
        return std::unexpected(DbError{SQLITE_CORRUPT, fmt::format("migrated to version {} with {} games", *version,
                                                                   count->value_or(0))});
    }
    return {};
}

// --- Benchmarks ---

// Every iteration migrates a fresh copy of the version-5 file: the backup (VACUUM INTO) and
// migrations 6 to 9. Closing is timed too: it checkpoints the migrated pages into the file.
void BM_OpenMigrateV5(benchmark::State& state, int games) {
    auto source = Workspace::get().library(games, 5);
    if (!source) return skip(state, source.error());
    const fs::path work = Workspace::get().file(fmt::format("migrate-{}.db", games));
    for (auto _ : state) {
        state.PauseTiming();
        auto copied = copy_library(*source, work);
        state.ResumeTiming();
        if (!copied) return skip(state, copied.error());
        auto conn = storage::open_library_db(work);
        if (!conn) return skip(state, conn.error());
    }
    if (auto checked = check_migrated(work, games); !checked) return skip(state, checked.error());
    remove_library(work);
}

// Floor: the backup copy alone, of the same file.
void BM_FloorVacuumInto(benchmark::State& state, int games) {
    auto source = Workspace::get().library(games, 5);
    if (!source) return skip(state, source.error());
    const fs::path copy = Workspace::get().file(fmt::format("vacuum-{}.db", games));
    for (auto _ : state) {
        state.PauseTiming();
        remove_library(copy);
        state.ResumeTiming();
        if (auto copied = vacuum_into(*source, copy); !copied) return skip(state, copied.error());
    }
    remove_library(copy);
}

// Floor: one full read of the games table, which migration 7 rewrites.
void BM_FloorScanGames(benchmark::State& state, int games) {
    auto source = Workspace::get().library(games, 5);
    if (!source) return skip(state, source.error());
    for (auto _ : state) {
        auto rows = scan_games(*source);
        if (!rows) return skip(state, rows.error());
        benchmark::DoNotOptimize(*rows);
    }
}

// Opening a library that needs no migration, then closing it.
void BM_OpenCurrent(benchmark::State& state, int games) {
    auto source = Workspace::get().library(games, storage::LIBRARY_VERSION);
    if (!source) return skip(state, source.error());
    const fs::path work = Workspace::get().file(fmt::format("current-{}.db", games));
    if (auto copied = copy_library(*source, work); !copied) return skip(state, copied.error());
    for (auto _ : state) {
        auto conn = storage::open_library_db(work);
        if (!conn) return skip(state, conn.error());
    }
    remove_library(work);
}

// Floor: sqlite3_open_v2, the user version, close.
void BM_FloorBareOpen(benchmark::State& state, int games) {
    auto source = Workspace::get().library(games, storage::LIBRARY_VERSION);
    if (!source) return skip(state, source.error());
    for (auto _ : state) {
        auto version = bare_user_version(*source);
        if (!version) return skip(state, version.error());
        benchmark::DoNotOptimize(*version);
    }
}

BENCHMARK_CAPTURE(BM_OpenMigrateV5, 100k, LARGE)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_FloorVacuumInto, 100k, LARGE)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_FloorScanGames, 100k, LARGE)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK_CAPTURE(BM_OpenCurrent, 100k, LARGE)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
BENCHMARK_CAPTURE(BM_FloorBareOpen, 100k, LARGE)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
BENCHMARK_CAPTURE(BM_OpenMigrateV5, 10k, SMALL)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK_CAPTURE(BM_FloorVacuumInto, 10k, SMALL)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK_CAPTURE(BM_FloorScanGames, 10k, SMALL)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace

}  // namespace velto::bench

BENCHMARK_MAIN();
