// Benchmarks of what the database thread runs for the grid (queries, pages, details) beside the bare
// SQLite work they cannot go below. Prints each figure's ratio to its floor at the end.
#include "bench_support.hpp"

#include "storage/games.hpp"
#include "storage/library.hpp"
#include "storage/query.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <map>
#include <string>
#include <vector>

namespace velto::bench {

namespace {

namespace fs = std::filesystem;
using storage::Connection;
using storage::DbError;
using storage::LibraryQuery;
using storage::SortOrder;

constexpr int SIZES[] = {10000, 100000};

std::string size_name(int games) { return fmt::format("{}k", games / 1000); }

// The same connection settings as the library's own connections, so a floor differs only in the
// work Velto adds on top of SQLite.
constexpr const char* PRAGMAS = "PRAGMA mmap_size = 268435456; PRAGMA cache_size = -32768;";

/// One read-only connection per generated library, shared by that library's benchmarks. The
/// library is first opened as the program opens it, which adds the indexes the queries read.
Connection* velto_connection(benchmark::State& state, int games) {
    static std::map<int, Connection> connections;
    if (auto found = connections.find(games); found != connections.end()) return &found->second;
    auto path = Workspace::get().library(games, storage::LIBRARY_VERSION);
    if (!path) return skip(state, path.error()), nullptr;
    if (auto opened = storage::open_library_db(*path); !opened) return skip(state, opened.error()), nullptr;
    auto conn = storage::open_library_read_only(*path);
    if (!conn) return skip(state, conn.error()), nullptr;
    return &connections.emplace(games, std::move(*conn)).first->second;
}

RawDb* raw_connection(benchmark::State& state, int games) {
    static std::map<int, std::unique_ptr<RawDb>> connections;
    if (auto found = connections.find(games); found != connections.end()) return found->second.get();
    auto path = Workspace::get().library(games, storage::LIBRARY_VERSION);
    if (!path) return skip(state, path.error()), nullptr;
    auto db = std::make_unique<RawDb>(*path, SQLITE_OPEN_READONLY);
    if (db->open_rc() != SQLITE_OK) return skip(state, db->error(db->open_rc())), nullptr;
    sqlite3_exec(db->get(), PRAGMAS, nullptr, nullptr, nullptr);
    return connections.emplace(games, std::move(db)).first->second.get();
}

/// A page from the middle of the title order, as the grid asks for it after a scroll.
std::vector<std::int64_t> middle_page(Connection& conn) {
    auto all = storage::query_library_ids(conn, {}, SortOrder::TitleAscending);
    if (!all) return {};
    const auto& ids = *all->ids;
    const std::size_t start = ids.size() / 2;
    return {ids.begin() + static_cast<std::ptrdiff_t>(start),
            ids.begin() + static_cast<std::ptrdiff_t>(std::min(ids.size(), start + storage::PAGE))};
}

// Steps a prepared raw statement to its end; returns the rows.
std::int64_t step_all(benchmark::State& state, RawDb& db, sqlite3_stmt* stmt) {
    std::int64_t rows = 0;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        benchmark::DoNotOptimize(sqlite3_column_int64(stmt, 0));
        ++rows;
    }
    if (rc != SQLITE_DONE) skip(state, db.error(rc));
    sqlite3_reset(stmt);
    return rows;
}

// --- Velto's reads ---

void BM_Query(benchmark::State& state, int games, LibraryQuery query, SortOrder order) {
    Connection* conn = velto_connection(state, games);
    if (conn == nullptr) return;
    std::size_t found = 0;
    for (auto _ : state) {
        auto result = storage::query_library_ids(*conn, query, order);
        if (!result) return skip(state, result.error());
        found = result->ids->size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["games"] = static_cast<double>(found);
}

void BM_Page(benchmark::State& state, int games) {
    Connection* conn = velto_connection(state, games);
    if (conn == nullptr) return;
    const auto ids = middle_page(*conn);
    for (auto _ : state) {
        auto rows = storage::load_game_rows(*conn, ids, 0);
        if (!rows) return skip(state, rows.error());
        benchmark::DoNotOptimize(rows);
    }
}

void BM_Details(benchmark::State& state, int games) {
    Connection* conn = velto_connection(state, games);
    if (conn == nullptr) return;
    const auto ids = middle_page(*conn);
    if (ids.empty()) return skip(state, DbError{SQLITE_EMPTY, "no games"});
    for (auto _ : state) {
        auto details = storage::load_game_details(*conn, ids.front());
        if (!details) return skip(state, details.error());
        benchmark::DoNotOptimize(details);
    }
}

// --- Floors: the bare SQLite work ---

// Every game id in title order: what any unfiltered query has to read at the least.
void BM_FloorOrderedIds(benchmark::State& state, int games) {
    RawDb* db = raw_connection(state, games);
    if (db == nullptr) return;
    sqlite3_stmt* stmt = nullptr;
    if (int rc = sqlite3_prepare_v2(db->get(), "SELECT id FROM games ORDER BY sort_title, id", -1, &stmt, nullptr);
        rc != SQLITE_OK) {
        return skip(state, db->error(rc));
    }
    for (auto _ : state) benchmark::DoNotOptimize(step_all(state, *db, stmt));
    sqlite3_finalize(stmt);
}

// The page's 64 games read one by one by primary key.
void BM_FloorLookups64(benchmark::State& state, int games) {
    RawDb* db = raw_connection(state, games);
    Connection* conn = velto_connection(state, games);
    if (db == nullptr || conn == nullptr) return;
    const auto ids = middle_page(*conn);
    sqlite3_stmt* stmt = nullptr;
    if (int rc = sqlite3_prepare_v2(db->get(), "SELECT * FROM games WHERE id = ?", -1, &stmt, nullptr);
        rc != SQLITE_OK) {
        return skip(state, db->error(rc));
    }
    for (auto _ : state) {
        for (const std::int64_t id : ids) {
            sqlite3_bind_int64(stmt, 1, id);
            benchmark::DoNotOptimize(step_all(state, *db, stmt));
        }
    }
    sqlite3_finalize(stmt);
}

// The details record's five statements, stepped without reading their columns.
void BM_FloorDetails(benchmark::State& state, int games) {
    RawDb* db = raw_connection(state, games);
    Connection* conn = velto_connection(state, games);
    if (db == nullptr || conn == nullptr) return;
    const auto ids = middle_page(*conn);
    if (ids.empty()) return skip(state, DbError{SQLITE_EMPTY, "no games"});
    const char* sqls[] = {
        "SELECT * FROM games g LEFT JOIN profile_game pg ON pg.profile_id = 1 AND pg.game_id = g.id WHERE g.id = ?1",
        "SELECT * FROM launch_targets lt JOIN sources s ON s.id = lt.source_id WHERE lt.game_id = ?1 ORDER BY lt.id",
        "SELECT path FROM screenshots WHERE game_id = ?1 AND path IS NOT NULL ORDER BY ordinal",
        "SELECT path FROM media_assets WHERE game_id = ?1 AND kind = 'background'",
        "SELECT path FROM media_assets WHERE game_id = ?1 AND kind = 'logo'",
    };
    std::vector<sqlite3_stmt*> stmts;
    for (const char* sql : sqls) {
        sqlite3_stmt* stmt = nullptr;
        if (int rc = sqlite3_prepare_v2(db->get(), sql, -1, &stmt, nullptr); rc != SQLITE_OK) {
            skip(state, db->error(rc));
            break;
        }
        sqlite3_bind_int64(stmt, 1, ids.front());
        stmts.push_back(stmt);
    }
    if (stmts.size() == std::size(sqls)) {
        for (auto _ : state) {
            for (sqlite3_stmt* stmt : stmts) benchmark::DoNotOptimize(step_all(state, *db, stmt));
        }
    }
    for (sqlite3_stmt* stmt : stmts) sqlite3_finalize(stmt);
}

// --- Registration and the ratio table ---

struct Figure {
    std::string floor;
    double seconds = 0;
};

/// Keeps every run's time (and prints the usual table) so the ratios can be printed after it.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            seconds_[run.benchmark_name()] = run.GetAdjustedRealTime() * multiplier(run.time_unit);
            cpu_seconds_[run.benchmark_name()] = run.GetAdjustedCPUTime() * multiplier(run.time_unit);
        }
    }

    /// Each read's time over its floor's, by the clock and by the thread's processor time (the
    /// steadier of the two on a machine that other work keeps busy).
    void print_ratios(const std::map<std::string, std::string>& floors) const {
        fmt::print("\n{:<36} {:>12} {:>10} {:>12} {:>10}  floor\n", "read", "time", "× floor", "cpu", "× floor");
        for (const auto& [name, floor] : floors) {
            const auto found = seconds_.find(name);
            const auto base = seconds_.find(floor);
            if (found == seconds_.end() || base == seconds_.end() || base->second <= 0) continue;
            const double cpu = cpu_seconds_.at(name);
            const double cpu_base = cpu_seconds_.at(floor);
            fmt::print("{:<36} {:>9.3f} ms {:>9.2f}× {:>9.3f} ms {:>9.2f}×  {}\n", name, found->second * 1e3,
                       found->second / base->second, cpu * 1e3, cpu_base > 0 ? cpu / cpu_base : 0.0, floor);
        }
    }

private:
    static double multiplier(benchmark::TimeUnit unit) {
        switch (unit) {
        case benchmark::kNanosecond: return 1e-9;
        case benchmark::kMicrosecond: return 1e-6;
        case benchmark::kMillisecond: return 1e-3;
        default: return 1;
        }
    }

    std::map<std::string, double> seconds_;
    std::map<std::string, double> cpu_seconds_;
};

std::map<std::string, std::string> register_benchmarks() {
    std::map<std::string, std::string> floors;
    for (const int games : SIZES) {
        const std::string size = size_name(games);
        const std::string ids_floor = "floor/ordered-ids/" + size;
        const std::string lookups_floor = "floor/64-lookups/" + size;
        const std::string details_floor = "floor/details-statements/" + size;
        benchmark::RegisterBenchmark(ids_floor.c_str(), BM_FloorOrderedIds, games)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(lookups_floor.c_str(), BM_FloorLookups64, games)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(details_floor.c_str(), BM_FloorDetails, games)->Unit(benchmark::kMicrosecond);

        auto query = [&](const std::string& name, LibraryQuery q, SortOrder order) {
            const std::string full = fmt::format("query/{}/{}", name, size);
            benchmark::RegisterBenchmark(full.c_str(), BM_Query, games, q, order)->Unit(benchmark::kMillisecond);
            floors[full] = ids_floor;
        };
        for (std::size_t i = 0; i < storage::SORT_ORDER_COUNT; ++i) {
            const auto order = static_cast<SortOrder>(i);
            query(fmt::format("no-filter-{}", i), {}, order);
        }
        LibraryQuery fts;
        fts.search = "dark ex";
        query("fts-two-words", fts, SortOrder::TitleAscending);
        LibraryQuery like;
        like.search = "&";
        query("like-fallback", like, SortOrder::TitleAscending);
        LibraryQuery tag;
        tag.rules.tag = "RPG";
        query("tag", tag, SortOrder::TitleAscending);
        query("tag-last-played", tag, SortOrder::LastPlayed);
        LibraryQuery developer;
        developer.rules.developer = "Pixel Foundry";
        query("developer-newest", developer, SortOrder::Newest);
        LibraryQuery hidden;
        hidden.hidden_view = true;
        query("hidden-view", hidden, SortOrder::TitleAscending);
        LibraryQuery favorites;
        favorites.favorites_only = true;
        query("favourites", favorites, SortOrder::TitleAscending);
        LibraryQuery installed;
        installed.installed_only = true;
        query("installed-most-played", installed, SortOrder::MostPlayed);
        LibraryQuery store;
        store.source_id = 2;
        store.rules.status = "unplayed";
        query("store-unplayed", store, SortOrder::TitleAscending);
        LibraryQuery collection;
        collection.collection_id = 1;
        query("collection", collection, SortOrder::RecentlyAdded);

        const std::string page = "page-of-64/" + size;
        benchmark::RegisterBenchmark(page.c_str(), BM_Page, games)->Unit(benchmark::kMicrosecond);
        floors[page] = lookups_floor;
        const std::string details = "details/" + size;
        benchmark::RegisterBenchmark(details.c_str(), BM_Details, games)->Unit(benchmark::kMicrosecond);
        floors[details] = details_floor;
    }
    return floors;
}

}  // namespace

}  // namespace velto::bench

int main(int argc, char** argv) {
    const auto floors = velto::bench::register_benchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    velto::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios(floors);
    benchmark::Shutdown();
    return 0;
}
