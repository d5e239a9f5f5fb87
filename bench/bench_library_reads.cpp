// Benchmarks of what the database thread runs for the grid (queries, pages, details), each run by
// turns with the bare SQLite work it cannot go below. Prints each read's ratio to that floor.
#include "bench_support.hpp"

#include "storage/games.hpp"
#include "storage/library.hpp"
#include "storage/query.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velto::bench {

namespace {

namespace fs = std::filesystem;
using storage::Connection;
using storage::DbError;
using storage::LibraryQuery;
using storage::SortOrder;

// The million-game cases show what grows faster than the library; they take minutes to set up (the
// library and its indexes), so the smoke test's filter leaves them out.
constexpr int SIZES[] = {10000, 100000, 1000000};

std::string size_name(int games) { return games >= 1000000 ? fmt::format("{}m", games / 1000000) : fmt::format("{}k", games / 1000); }

// The same connection settings and open flags as the library's own connections, so a floor differs
// only in the work Velto adds on top of SQLite.
constexpr const char* PRAGMAS = "PRAGMA mmap_size = 67108864; PRAGMA cache_size = -32768;";

/// One read-only connection per generated library, shared by that library's benchmarks. The
/// library is first opened as the program opens it, and given the indexes the queries read.
Connection* velto_connection(benchmark::State& state, int games) {
    static std::map<int, Connection> connections;
    if (auto found = connections.find(games); found != connections.end()) return &found->second;
    auto path = Workspace::get().library(games, storage::LIBRARY_VERSION);
    if (!path) return skip(state, path.error()), nullptr;
    auto opened = storage::open_library_db(*path);
    if (!opened) return skip(state, opened.error()), nullptr;
    if (auto made = storage::create_query_indexes(*opened); !made) return skip(state, made.error()), nullptr;
    auto conn = storage::open_library_read_only(*path);
    if (!conn) return skip(state, conn.error()), nullptr;
    return &connections.emplace(games, std::move(*conn)).first->second;
}

RawDb* raw_connection(benchmark::State& state, int games) {
    static std::map<int, std::unique_ptr<RawDb>> connections;
    if (auto found = connections.find(games); found != connections.end()) return found->second.get();
    auto path = Workspace::get().library(games, storage::LIBRARY_VERSION);
    if (!path) return skip(state, path.error()), nullptr;
    auto db = std::make_unique<RawDb>(*path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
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

// Steps a prepared raw statement to its end; false after skipping on an error.
bool step_all(benchmark::State& state, RawDb& db, sqlite3_stmt* stmt) {
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_int64(stmt, 0));
    const bool done = rc == SQLITE_DONE;
    if (!done) skip(state, db.error(rc));
    sqlite3_reset(stmt);
    return done;
}

/// Raw statements of a floor, finalized on every way out.
class RawStatements {
public:
    RawStatements(benchmark::State& state, RawDb& db, std::initializer_list<const char*> sqls) {
        for (const char* sql : sqls) {
            sqlite3_stmt* stmt = nullptr;
            if (int rc = sqlite3_prepare_v2(db.get(), sql, -1, &stmt, nullptr); rc != SQLITE_OK) {
                skip(state, db.error(rc));
                ok_ = false;
                return;
            }
            stmts_.push_back(stmt);
        }
    }
    RawStatements(const RawStatements&) = delete;
    RawStatements& operator=(const RawStatements&) = delete;
    ~RawStatements() {
        for (sqlite3_stmt* stmt : stmts_) sqlite3_finalize(stmt);
    }

    bool ok() const { return ok_; }
    const std::vector<sqlite3_stmt*>& all() const { return stmts_; }

private:
    std::vector<sqlite3_stmt*> stmts_;
    bool ok_ = true;
};

// --- A read beside its floor ---

/// One run of a read or a floor; false after skipping the benchmark on an error.
using Work = std::function<bool()>;

struct Timing {
    double wall = 0;
    double cpu = 0;  ///< the thread's processor time
};

double thread_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::optional<Timing> timed(const Work& work) {
    const auto wall_start = std::chrono::steady_clock::now();
    const double cpu_start = thread_cpu_seconds();
    if (!work()) return std::nullopt;
    const double cpu = thread_cpu_seconds() - cpu_start;
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wall_start;
    return Timing{wall.count(), cpu};
}

/// Pairs of runs a read gets at the least: a read slowed by a burst of load would otherwise be done
/// after one or two iterations, and its fastest run would be one of those.
constexpr benchmark::IterationCount FEWEST_PAIRS = 16;

/// Runs the read and its floor by turns, each iteration both, the floor first on every other one, so
/// that a change of the machine's load reaches both alike. The iteration's time is the read's; the
/// counters hold the fastest run of each, by the clock and by processor time, whose ratios are
/// what the table compares. Pairs that the library's iterations leave short of `FEWEST_PAIRS` run
/// after them.
void run_beside_floor(benchmark::State& state, const Work& read, const Work& floor) {
    Timing fastest_read{INFINITY, INFINITY};
    Timing fastest_floor{INFINITY, INFINITY};
    bool floor_first = true;
    // The read's time by the clock, or none after skipping.
    const auto run_pair = [&]() -> std::optional<double> {
        std::optional<Timing> floor_run;
        if (floor_first && !(floor_run = timed(floor))) return std::nullopt;
        const auto read_run = timed(read);
        if (!read_run || (!floor_first && !(floor_run = timed(floor)))) return std::nullopt;
        floor_first = !floor_first;
        fastest_read = {std::min(fastest_read.wall, read_run->wall), std::min(fastest_read.cpu, read_run->cpu)};
        fastest_floor = {std::min(fastest_floor.wall, floor_run->wall), std::min(fastest_floor.cpu, floor_run->cpu)};
        return read_run->wall;
    };
    for (auto _ : state) {
        const auto wall = run_pair();
        if (!wall) return;
        state.SetIterationTime(*wall);
    }
    for (auto pairs = state.iterations(); pairs < FEWEST_PAIRS; ++pairs) {
        if (!run_pair()) return;
    }
    state.counters["read_ms"] = fastest_read.wall * 1e3;
    state.counters["read_cpu_ms"] = fastest_read.cpu * 1e3;
    state.counters["floor_ms"] = fastest_floor.wall * 1e3;
    state.counters["floor_cpu_ms"] = fastest_floor.cpu * 1e3;
}

// --- Velto's reads, each beside the bare SQLite work it cannot go below ---

// Floor: every game id in title order, what any unfiltered query has to read at the least.
void BM_Query(benchmark::State& state, int games, LibraryQuery query, SortOrder order) {
    Connection* conn = velto_connection(state, games);
    RawDb* db = raw_connection(state, games);
    if (conn == nullptr || db == nullptr) return;
    RawStatements floor(state, *db, {"SELECT id FROM games ORDER BY sort_title, id"});
    if (!floor.ok()) return;
    std::size_t found = 0;
    run_beside_floor(
        state,
        [&] {
            auto result = storage::query_library_ids(*conn, query, order);
            if (!result) return skip(state, result.error()), false;
            found = result->ids->size();
            benchmark::DoNotOptimize(result);
            return true;
        },
        [&] { return step_all(state, *db, floor.all().front()); });
    state.counters["games"] = static_cast<double>(found);
}

// Floor: the page's 64 games read one by one by primary key.
void BM_Page(benchmark::State& state, int games) {
    Connection* conn = velto_connection(state, games);
    RawDb* db = raw_connection(state, games);
    if (conn == nullptr || db == nullptr) return;
    const auto ids = middle_page(*conn);
    RawStatements floor(state, *db, {"SELECT * FROM games WHERE id = ?"});
    if (!floor.ok()) return;
    sqlite3_stmt* lookup = floor.all().front();
    run_beside_floor(
        state,
        [&] {
            auto rows = storage::load_game_rows(*conn, ids, 0);
            if (!rows) return skip(state, rows.error()), false;
            benchmark::DoNotOptimize(rows);
            return true;
        },
        [&] {
            return std::ranges::all_of(ids, [&](std::int64_t id) {
                sqlite3_bind_int64(lookup, 1, id);
                return step_all(state, *db, lookup);
            });
        });
}

// Floor: the details record's five statements, stepped without reading their columns.
void BM_Details(benchmark::State& state, int games) {
    Connection* conn = velto_connection(state, games);
    RawDb* db = raw_connection(state, games);
    if (conn == nullptr || db == nullptr) return;
    const auto ids = middle_page(*conn);
    if (ids.empty()) return skip(state, DbError{SQLITE_EMPTY, "no games"});
    RawStatements floor(
        state, *db,
        {
            "SELECT * FROM games g LEFT JOIN profile_game pg ON pg.profile_id = 1 AND pg.game_id = g.id WHERE g.id = ?1",
            "SELECT * FROM launch_targets lt JOIN sources s ON s.id = lt.source_id WHERE lt.game_id = ?1 ORDER BY lt.id",
            "SELECT path FROM screenshots WHERE game_id = ?1 AND path IS NOT NULL ORDER BY ordinal",
            "SELECT path FROM media_assets WHERE game_id = ?1 AND kind = 'background'",
            "SELECT path FROM media_assets WHERE game_id = ?1 AND kind = 'logo'",
        });
    if (!floor.ok()) return;
    for (sqlite3_stmt* stmt : floor.all()) sqlite3_bind_int64(stmt, 1, ids.front());
    run_beside_floor(
        state,
        [&] {
            auto details = storage::load_game_details(*conn, ids.front());
            if (!details) return skip(state, details.error()), false;
            benchmark::DoNotOptimize(details);
            return true;
        },
        [&] { return std::ranges::all_of(floor.all(), [&](sqlite3_stmt* stmt) { return step_all(state, *db, stmt); }); });
}

// --- Registration and the table ---

/// Prints one line per read as it finishes, instead of the usual table: its fastest run, its floor's
/// fastest run from the same benchmark, and their ratio, by the clock and by the thread's processor
/// time (the steadier of the two on a machine that other work keeps busy). Failed runs are reported
/// as usual.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::map<std::string, std::string> floors) : floors_(std::move(floors)) {}

    bool ReportContext(const Context& context) override {
        if (!ConsoleReporter::ReportContext(context)) return false;
        fmt::print("{:<34} {:>10} {:>10} {:>8}  {:>10} {:>10} {:>8}  {:>8}  floor\n", "read (fastest run)", "time",
                   "floor", "× floor", "cpu", "floor cpu", "× floor", "cpu×100k");
        return true;
    }

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration || !run.counters.contains("floor_ms")) {
                ConsoleReporter::ReportRuns({run});
                continue;
            }
            const auto counter = [&](const char* name) { return run.counters.at(name).value; };
            std::string name = run.benchmark_name();
            if (name.ends_with(MANUAL_TIME)) name.resize(name.size() - MANUAL_TIME.size());
            const auto floor = floors_.find(name);
            read_cpu_ms_[name] = counter("read_cpu_ms");
            // A million-game read beside the same read at 100,000 games, when that ran before it.
            std::string growth;
            if (name.ends_with("/1m")) {
                const auto smaller = read_cpu_ms_.find(name.substr(0, name.size() - 2) + "100k");
                if (smaller != read_cpu_ms_.end()) growth = fmt::format("{:.1f}×", counter("read_cpu_ms") / smaller->second);
            }
            fmt::print("{:<34} {:>7.3f} ms {:>7.3f} ms {:>7.2f}×  {:>7.3f} ms {:>7.3f} ms {:>7.2f}×  {:>8}  {}\n", name,
                       counter("read_ms"), counter("floor_ms"), counter("read_ms") / counter("floor_ms"),
                       counter("read_cpu_ms"), counter("floor_cpu_ms"), counter("read_cpu_ms") / counter("floor_cpu_ms"),
                       growth, floor == floors_.end() ? "" : floor->second);
            std::fflush(stdout);
        }
    }

private:
    static constexpr std::string_view MANUAL_TIME = "/manual_time";  // added to every name by the library

    std::map<std::string, std::string> floors_;
    std::map<std::string, double> read_cpu_ms_;  ///< by name, of the reads reported so far
};

std::map<std::string, std::string> register_benchmarks() {
    std::map<std::string, std::string> floors;
    for (const int games : SIZES) {
        const std::string size = size_name(games);
        auto query = [&](const std::string& name, LibraryQuery q, SortOrder order) {
            const std::string full = fmt::format("query/{}/{}", name, size);
            benchmark::RegisterBenchmark(full.c_str(), BM_Query, games, q, order)->UseManualTime();
            floors[full] = "ordered ids";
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
        benchmark::RegisterBenchmark(page.c_str(), BM_Page, games)->UseManualTime();
        floors[page] = "64 lookups";
        const std::string details = "details/" + size;
        benchmark::RegisterBenchmark(details.c_str(), BM_Details, games)->UseManualTime();
        floors[details] = "details statements";
    }
    return floors;
}

}  // namespace

}  // namespace velto::bench

int main(int argc, char** argv) {
    auto floors = velto::bench::register_benchmarks();
    // Each read runs at least 16 pairs beside its floor, and its fastest run is what counts: a tenth of
    // a second of each by default keeps the whole program short; --benchmark_min_time asks for longer.
    std::vector<char*> args(argv, argv + argc);
    std::string short_run = "--benchmark_min_time=0.1";
    if (std::none_of(args.begin(), args.end(), [](const char* arg) { return std::string_view(arg).starts_with("--benchmark_min_time"); }))
        args.insert(args.begin() + 1, short_run.data());
    argc = static_cast<int>(args.size());
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    velto::bench::RatioReporter reporter(std::move(floors));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
