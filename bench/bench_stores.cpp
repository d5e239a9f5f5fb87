// The store import writer: Epic and GOG entries merged into a large library, beside a floor of
// bare inserts of the same rows in the same run.
#include "bench_support.hpp"

#include "storage/library.hpp"
#include "storage/text.hpp"
#include "stores/import_writer.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <memory>
#include <system_error>

namespace velto::bench {

namespace {

namespace fs = std::filesystem;
using storage::DbError;
using storage::Result;

struct Size {
    int entries;
    int games;
};
constexpr Size FULL{5000, 100000};
constexpr Size SMALL{200, 2000};

// Half the entries carry the title of a game the library has (they join it), half a new title;
// the copies alternate between Epic and GOG and none is in the library yet.
Result<std::vector<stores::StoreGame>> make_entries(const fs::path& library, Size size) {
    auto conn = storage::open_library_read_only(library);
    if (!conn) return std::unexpected(conn.error());
    auto stmt = conn->prepare("SELECT title FROM games WHERE platform_id = (SELECT id FROM platforms WHERE name = 'PC')"
                              " ORDER BY id LIMIT ?");
    if (!stmt) return std::unexpected(stmt.error());
    if (auto bound = stmt->bind(1, size.entries / 2); !bound) return std::unexpected(bound.error());
    auto titles = storage::collect_rows<std::string>(*stmt, [](const storage::Statement& row) { return row.get<std::string>(0); });
    if (!titles) return std::unexpected(titles.error());
    for (int i = 0; titles->size() < static_cast<std::size_t>(size.entries); ++i) titles->push_back(fmt::format("Bench Import {}", i));

    std::vector<stores::StoreGame> entries;
    for (std::size_t i = 0; i < titles->size(); ++i) {
        const bool epic = i % 2 == 0;
        stores::StoreGame game;
        game.source = epic ? "Epic" : "GOG";
        game.source_key = epic ? fmt::format("benchns{}:item{}:App{}", i, i, i) : fmt::format("{}", 2'000'000'000 + i);
        game.title = (*titles)[i];
        game.owned = true;
        game.cover_url = fmt::format("https://images.test/{}.jpg", i);
        entries.push_back(std::move(game));
    }
    return entries;
}

struct Inputs {
    fs::path library;
    std::vector<stores::StoreGame> entries;
};

Result<const Inputs*> inputs_for(Size size) {
    static std::map<int, std::unique_ptr<Inputs>> made;
    if (auto found = made.find(size.games); found != made.end()) return found->second.get();
    auto library = Workspace::get().library(size.games, storage::LIBRARY_VERSION);
    if (!library) return std::unexpected(library.error());
    auto entries = make_entries(*library, size);
    if (!entries) return std::unexpected(entries.error());
    auto inputs = std::make_unique<Inputs>(Inputs{*library, std::move(*entries)});
    return made.emplace(size.games, std::move(inputs)).first->second.get();
}

// A fresh copy of the generated library, without the WAL files of an earlier copy.
Result<fs::path> fresh_copy(const fs::path& from, std::string_view name) {
    const fs::path to = Workspace::get().file(name);
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(to.string() + suffix, ec);
    if (!fs::copy_file(from, to, ec) || ec) return std::unexpected(DbError{SQLITE_CANTOPEN, ec.message()});
    return to;
}

void BM_StoreImport(benchmark::State& state, Size size) {
    auto inputs = inputs_for(size);
    if (!inputs) return skip(state, inputs.error());
    stores::StoreImportResult result;
    for (auto _ : state) {
        state.PauseTiming();
        auto path = fresh_copy((*inputs)->library, "store-import.db");
        if (!path) return skip(state, path.error());
        auto conn = storage::open_library_db(*path);
        if (!conn) return skip(state, conn.error());
        state.ResumeTiming();
        auto written = stores::write_store_import(*conn, (*inputs)->entries);
        if (!written) return skip(state, written.error());
        result = std::move(*written);
    }
    if (result.joined == 0 || result.new_games == 0) return skip(state, {SQLITE_ERROR, "the entries neither joined nor made games"});
    state.counters["new"] = static_cast<double>(result.new_games);
    state.counters["joined"] = static_cast<double>(result.joined);
    state.counters["covers"] = static_cast<double>(result.covers.size());
}

// Importing the same list again: every copy is found and updated.
void BM_StoreImportAgain(benchmark::State& state, Size size) {
    auto inputs = inputs_for(size);
    if (!inputs) return skip(state, inputs.error());
    auto path = fresh_copy((*inputs)->library, "store-import-again.db");
    if (!path) return skip(state, path.error());
    auto conn = storage::open_library_db(*path);
    if (!conn) return skip(state, conn.error());
    if (auto first = stores::write_store_import(*conn, (*inputs)->entries); !first) return skip(state, first.error());
    for (auto _ : state) {
        auto written = stores::write_store_import(*conn, (*inputs)->entries);
        if (!written) return skip(state, written.error());
        benchmark::DoNotOptimize(written->updated);
    }
}

// Floor: the rows the import adds (a game for each entry that joins nothing, a launch target for
// every entry), inserted through the C API in one transaction with the library's settings.
void BM_FloorStoreBareInserts(benchmark::State& state, Size size) {
    auto inputs = inputs_for(size);
    if (!inputs) return skip(state, inputs.error());
    const auto& entries = (*inputs)->entries;
    const std::size_t joining = entries.size() / 2;
    for (auto _ : state) {
        state.PauseTiming();
        auto path = fresh_copy((*inputs)->library, "store-bare-inserts.db");
        if (!path) return skip(state, path.error());
        RawDb raw(*path, SQLITE_OPEN_READWRITE);
        sqlite3* db = raw.get();
        int rc = raw.open_rc();
        if (rc == SQLITE_OK) {
            rc = sqlite3_exec(db, "PRAGMA foreign_keys = ON; PRAGMA synchronous = NORMAL;"
                              " PRAGMA mmap_size = 268435456; PRAGMA cache_size = -32768;", nullptr, nullptr, nullptr);
        }
        state.ResumeTiming();
        sqlite3_stmt* game = nullptr;
        sqlite3_stmt* target = nullptr;
        if (rc == SQLITE_OK) rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_prepare_v2(db, "INSERT INTO games (title, sort_title, platform_id) VALUES (?, ?, 1)", -1, &game, nullptr);
        }
        if (rc == SQLITE_OK) {
            rc = sqlite3_prepare_v2(db,
                                    "INSERT INTO launch_targets (game_id, source_id, source_key, entitlement)"
                                    " VALUES (?, ?, ?, 'owned')",
                                    -1, &target, nullptr);
        }
        for (std::size_t i = 0; rc == SQLITE_OK && i < entries.size(); ++i) {
            std::int64_t game_id = static_cast<std::int64_t>(i % 1000) + 1;  // an existing game for the joining half
            if (i >= joining) {
                sqlite3_bind_text(game, 1, entries[i].title.c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_text(game, 2, entries[i].title.c_str(), -1, SQLITE_STATIC);
                rc = sqlite3_step(game) == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR;
                sqlite3_reset(game);
                game_id = sqlite3_last_insert_rowid(db);
            }
            sqlite3_bind_int64(target, 1, game_id);
            sqlite3_bind_int64(target, 2, entries[i].source == "Epic" ? 2 : 3);
            sqlite3_bind_text(target, 3, entries[i].source_key.c_str(), -1, SQLITE_STATIC);
            if (rc == SQLITE_OK) rc = sqlite3_step(target) == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR;
            sqlite3_reset(target);
        }
        sqlite3_finalize(game);
        sqlite3_finalize(target);
        if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return skip(state, raw.error(rc));
    }
    state.counters["rows"] = static_cast<double>(entries.size() * 3 / 2);
}

#define VELTO_STORE_BENCHMARKS(label, size, iterations)                                                                      \
    BENCHMARK_CAPTURE(BM_StoreImport, label, size)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(iterations);     \
    BENCHMARK_CAPTURE(BM_FloorStoreBareInserts, label, size)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(iterations); \
    BENCHMARK_CAPTURE(BM_StoreImportAgain, label, size)->Unit(benchmark::kMillisecond)->UseRealTime()

VELTO_STORE_BENCHMARKS(5000_in_100k, FULL, 5);
VELTO_STORE_BENCHMARKS(small, SMALL, 2);

}  // namespace

}  // namespace velto::bench

int main(int argc, char** argv) { return velto::bench::run_benchmarks(argc, argv); }
