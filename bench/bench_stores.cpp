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

using Size = ImportSize;
constexpr Size FULL = IMPORT_FULL;
constexpr Size SMALL = IMPORT_SMALL;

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

Result<std::unique_ptr<Inputs>> make_inputs(Size size) {
    auto library = Workspace::get().library(size.games, storage::LIBRARY_VERSION);
    if (!library) return std::unexpected(library.error());
    auto entries = make_entries(*library, size);
    if (!entries) return std::unexpected(entries.error());
    return std::make_unique<Inputs>(Inputs{*library, std::move(*entries)});
}

Result<const Inputs*> inputs_for(Size size) { return inputs_once<Inputs>(size, make_inputs); }

void BM_StoreImport(benchmark::State& state, Size size) {
    auto inputs = inputs_for(size);
    if (!inputs) return skip(state, inputs.error());
    const auto result = time_writes_into_fresh_copies(state, (*inputs)->library, "store-import.db",
                                                      [&](storage::Connection& conn) { return stores::write_store_import(conn, (*inputs)->entries); });
    if (!result) return;
    if (result->joined == 0 || result->new_games == 0) return skip(state, {SQLITE_ERROR, "the entries neither joined nor made games"});
    state.counters["new"] = static_cast<double>(result->new_games);
    state.counters["joined"] = static_cast<double>(result->joined);
    state.counters["covers"] = static_cast<double>(result->covers.size());
}

// Importing the same list again: every copy is found and updated.
void BM_StoreImportAgain(benchmark::State& state, Size size) {
    auto inputs = inputs_for(size);
    if (!inputs) return skip(state, inputs.error());
    time_repeated_writes(state, (*inputs)->library, "store-import-again.db",
                         [&](storage::Connection& conn) { return stores::write_store_import(conn, (*inputs)->entries); });
}

// Floor: the rows the import adds (a game for each entry that joins nothing, a launch target for
// every entry), inserted through the C API in one transaction with the library's settings.
void BM_FloorStoreBareInserts(benchmark::State& state, Size size) {
    auto inputs = inputs_for(size);
    if (!inputs) return skip(state, inputs.error());
    const auto& entries = (*inputs)->entries;
    const std::size_t joining = entries.size() / 2;
    time_bare_imports(state, (*inputs)->library, "store-bare-inserts.db", [&](BareImport& bare) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const std::int64_t game_id = i < joining ? static_cast<std::int64_t>(i % 1000) + 1  // an existing game
                                                     : bare.add_game(entries[i].title);
            bare.add_target(game_id, entries[i].source == "Epic" ? 2 : 3, entries[i].source_key, true);
        }
    });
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
