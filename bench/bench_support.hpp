// What the benchmarks share: a scratch folder with generated libraries, a raw SQLite connection
// for the floors, and skipping a benchmark on an error.
#pragma once

#include "library_generator.hpp"

#include "storage/db.hpp"
#include "storage/library.hpp"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <string_view>
#include <utility>

namespace velto::bench {

/// A folder of its own for this process's libraries, removed at exit. Each template library is
/// generated once, on first use, so a filtered run only pays for the ones it needs.
class Workspace {
public:
    static Workspace& get();

    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;
    ~Workspace();

    storage::Result<std::filesystem::path> library(int games, int version);
    std::filesystem::path file(std::string_view name) const { return folder_ / name; }

private:
    Workspace();

    std::filesystem::path folder_;
    std::map<std::pair<int, int>, std::filesystem::path> libraries_;
};

/// A folder of the workspace named `name` holding a fresh copy of the generated library of `games`
/// games (none: a new library), opened once as the program opens it, so that a start that follows
/// is not a first start.
storage::Result<std::filesystem::path> library_folder(std::string_view name, int games);

void skip(benchmark::State& state, const storage::DbError& error);

/// A copy of `from` named `name` in the workspace, without the WAL files of an earlier copy.
storage::Result<std::filesystem::path> fresh_copy(const std::filesystem::path& from, std::string_view name);

/// The library's own connection settings, for a floor's raw connection: it then differs from Velto
/// only in the work Velto adds on top of SQLite.
inline constexpr const char* LIBRARY_PRAGMAS =
    "PRAGMA foreign_keys = ON; PRAGMA synchronous = NORMAL; PRAGMA mmap_size = 67108864; PRAGMA cache_size = -32768;";

/// A raw connection, closed on every way out.
class RawDb {
public:
    explicit RawDb(const std::filesystem::path& path, int flags) { rc_ = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;
    ~RawDb() { sqlite3_close_v2(db_); }

    sqlite3* get() const { return db_; }
    int open_rc() const { return rc_; }
    storage::DbError error(int rc) const {
        return storage::DbError{rc, db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc)};
    }

private:
    sqlite3* db_ = nullptr;
    int rc_ = SQLITE_OK;
};

/// How much an import benchmark writes: entries into a generated library of `games` games.
struct ImportSize {
    int entries;
    int games;
};
/// 5,000 entries into 100,000 games, and a small one for the smoke tests.
inline constexpr ImportSize IMPORT_FULL{5000, 100000};
inline constexpr ImportSize IMPORT_SMALL{200, 2000};

/// The inputs of an import benchmark for `size`, made by `make` on first use and kept for the run,
/// so that a filtered run pays only for the sizes it needs.
template <class Inputs, class Make>
storage::Result<const Inputs*> inputs_once(ImportSize size, Make&& make) {
    static std::map<int, std::unique_ptr<Inputs>> made;
    if (auto found = made.find(size.games); found != made.end()) return found->second.get();
    storage::Result<std::unique_ptr<Inputs>> inputs = make(size);
    if (!inputs) return std::unexpected(inputs.error());
    return made.emplace(size.games, std::move(*inputs)).first->second.get();
}

/// The floor of an import: its bare rows written through the C API into a fresh copy of a library,
/// in one transaction, with the library's connection settings. Opening is not part of the floor;
/// `begin` starts what is timed. The first error stops every later step and `commit` returns it.
class BareImport {
public:
    BareImport(const std::filesystem::path& library, std::string_view copy_name);
    BareImport(const BareImport&) = delete;
    BareImport& operator=(const BareImport&) = delete;
    ~BareImport();

    void begin();
    /// A game with this title (also its sort title) on platform 1; its id.
    std::int64_t add_game(std::string_view title);
    /// A launch target of `game_id` from store `source_id`, marked owned when `owned`.
    void add_target(std::int64_t game_id, std::int64_t source_id, std::string_view key, bool owned);
    storage::Status commit();

private:
    std::optional<RawDb> db_;
    int rc_ = SQLITE_OK;
    std::optional<storage::DbError> open_error_;
    sqlite3_stmt* game_ = nullptr;
    sqlite3_stmt* target_ = nullptr;
    sqlite3_stmt* owned_target_ = nullptr;
};

/// Each iteration gives `fill` a BareImport on a fresh copy of `library` and commits what it wrote.
template <class Fill>
void time_bare_imports(benchmark::State& state, const std::filesystem::path& library, std::string_view name, Fill&& fill) {
    for (auto _ : state) {
        state.PauseTiming();
        BareImport bare(library, name);
        state.ResumeTiming();
        bare.begin();
        fill(bare);
        if (auto done = bare.commit(); !done) return skip(state, done.error());
    }
}

/// Each iteration gives `write` a fresh copy of `library` opened as the program opens it; only the
/// write is timed. Returns what the last write returned, or none after skipping on an error.
template <class Write>
auto time_writes_into_fresh_copies(benchmark::State& state, const std::filesystem::path& library, std::string_view name,
                                   Write&& write) -> std::optional<typename std::invoke_result_t<Write&, storage::Connection&>::value_type> {
    std::optional<typename std::invoke_result_t<Write&, storage::Connection&>::value_type> last;
    for (auto _ : state) {
        state.PauseTiming();
        auto path = fresh_copy(library, name);
        if (!path) return skip(state, path.error()), std::nullopt;
        auto conn = storage::open_library_db(*path);
        if (!conn) return skip(state, conn.error()), std::nullopt;
        state.ResumeTiming();
        auto written = write(*conn);
        if (!written) return skip(state, written.error()), std::nullopt;
        last = std::move(*written);
    }
    return last;
}

/// Writes once into a fresh copy of `library`, then times writing the same again on each iteration.
template <class Write>
void time_repeated_writes(benchmark::State& state, const std::filesystem::path& library, std::string_view name, Write&& write) {
    auto path = fresh_copy(library, name);
    if (!path) return skip(state, path.error());
    auto conn = storage::open_library_db(*path);
    if (!conn) return skip(state, conn.error());
    if (auto first = write(*conn); !first) return skip(state, first.error());
    for (auto _ : state) {
        auto written = write(*conn);
        if (!written) return skip(state, written.error());
        benchmark::DoNotOptimize(*written);
    }
}

/// The figures of a measured process's report, one "name value" line each.
std::map<std::string, double> parse_figures(std::string_view report);

/// Runs the benchmarks the command line selects; 1 when it holds an argument nobody knows.
int run_benchmarks(int argc, char** argv);

}  // namespace velto::bench
