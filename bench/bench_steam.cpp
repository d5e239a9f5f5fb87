// Benchmarks of the Steam import: scanning app manifests and writing them into a large library,
// and the VDF reader's throughput, each beside a floor of the bare work in the same run.
#include "bench_support.hpp"
#include "steam_files.hpp"

#include "steam/import.hpp"
#include "steam/library_scan.hpp"
#include "steam/vdf.hpp"
#include "storage/library.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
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
// A size carries two numbers used here: games picks the generated library, and entries is how many
// manifests the Steam folder gets and so how many apps a scan must find.
constexpr Size FULL = IMPORT_FULL;
constexpr Size SMALL = IMPORT_SMALL;

// App ids from here on are not in the generated libraries.
constexpr std::uint32_t FIRST_NEW_APP = 9'000'000;

// One size's inputs, made once: a generated library, and a Steam folder whose manifests name
// half of the library's Steam games and as many new ones.
struct Inputs {
    fs::path library;
    // The folder handed to the scan; its manifests lie in steamapps below it.
    fs::path steam_root;
    // The same texts as the manifest files, kept in memory so that the reader's benchmarks touch
    // no disk.
    std::vector<std::string> manifest_texts;
    // What one scan of steam_root gave, taken once so that the write benchmarks time the writing
    // without the scan.
    std::vector<steam::SteamImportEntry> entries;
};

// Reads the app ids of the library's first Steam launch targets, in id order so that the same
// library gives the same choice each run. A library with fewer than count of them gives a shorter
// list, which make_inputs fills up with new ids.
Result<std::vector<std::uint32_t>> steam_keys(const fs::path& library, int count) {
    auto conn = storage::open_library_read_only(library);
    if (!conn) return std::unexpected(conn.error());
    auto stmt = conn->prepare(
        "SELECT CAST(lt.source_key AS INTEGER) FROM launch_targets lt JOIN sources s ON s.id = lt.source_id"
        " WHERE s.name = 'Steam' ORDER BY lt.id LIMIT ?");
    if (!stmt) return std::unexpected(stmt.error());
    if (auto bound = stmt->bind(1, count); !bound) return std::unexpected(bound.error());
    return storage::collect_rows<std::uint32_t>(*stmt, [](const storage::Statement& row) {
        return row.get<std::uint32_t>(0);
    });
}

// Builds the inputs in an order that matters: the ids come from the library, the manifests are
// written from the ids, and the scan then reads those manifests back. An error from the library or
// from its keys ends the making and reaches each benchmark as a skip.
Result<std::unique_ptr<Inputs>> make_inputs(Size size) {
    auto inputs = std::make_unique<Inputs>();
    auto library = Workspace::get().library(size.games, storage::LIBRARY_VERSION);
    if (!library) return std::unexpected(library.error());
    inputs->library = *library;
    auto keys = steam_keys(inputs->library, size.entries / 2);
    if (!keys) return std::unexpected(keys.error());
    // Fills the list up to size.entries with ids the library does not have. For 5,000 entries with
    // 2,500 found, the new ids run from 9,000,000 to 9,024,990 in steps of ten. If the library had
    // fewer Steam games than asked for, new ids take their place, so the total still holds.
    for (std::uint32_t id = FIRST_NEW_APP; keys->size() < static_cast<std::size_t>(size.entries); id += 10) {
        keys->push_back(id);
    }
    // The library's size is part of the folder's name, so sizes with different game counts keep
    // their manifests apart; a shared folder would raise the count that the scan benchmark checks.
    inputs->steam_root = Workspace::get().file(fmt::format("steam-{}", size.games));
    for (const std::uint32_t id : *keys) {
        const std::string app_id = std::to_string(id);
        // Mixes two flag values over the manifests. Among the new ids every third gets the first
        // one: 9,000,000 divides by three, 9,000,010 and 9,000,020 do not, 9,000,030 does again.
        const char* flags = id % 3 == 0 ? "1026" : "4";
        std::string text = manifest_text(app_id, "Bench Game " + app_id, flags, "Bench Game " + app_id, "1234567890");
        write_file(inputs->steam_root / "steamapps" / ("appmanifest_" + app_id + ".acf"), text);
        inputs->manifest_texts.push_back(std::move(text));
    }
    inputs->entries = steam::steam_import_skip(std::nullopt, steam::scan_steam_libraries(inputs->steam_root));
    return inputs;
}

// Each benchmark calls this before its timed loop, so making the inputs does not count in its
// figure.
Result<const Inputs*> inputs_for(Size size) { return inputs_once<Inputs>(size, make_inputs); }

// --- Scanning ---

void BM_ScanManifests(benchmark::State& state, Size size) {
    auto inputs = inputs_for(size);
    if (!inputs) return skip(state, inputs.error());
    std::size_t apps = 0;
    for (auto _ : state) {
        const steam::SteamLibraryScan scan = steam::scan_steam_libraries((*inputs)->steam_root);
        apps = scan.apps.size();
        benchmark::DoNotOptimize(apps);
    }
    // Checked after the loop, on the last scan's count: a scan that passes over manifests would do
    // less work and report a time that looks better than it is.
    if (apps != static_cast<std::size_t>(size.entries)) return skip(state, {SQLITE_ERROR, "the scan missed apps"});
}

// Floor: listing the same folder and reading every manifest's bytes.
void BM_FloorReadManifests(benchmark::State& state, Size size) {
    auto inputs = inputs_for(size);
    if (!inputs) return skip(state, inputs.error());
    // Declared outside the loop so that its memory is reused from file to file, which keeps
    // allocation out of most of the floor.
    std::string bytes;
    for (auto _ : state) {
        std::size_t total = 0;
        for (const auto& entry : fs::directory_iterator((*inputs)->steam_root / "steamapps")) {
            std::FILE* file = std::fopen(entry.path().c_str(), "rb");
            // A file that does not open is left out of the total and does not stop the run.
            if (file == nullptr) continue;
            char buffer[16384];
            std::size_t n = 0;
            bytes.clear();
            while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
            std::fclose(file);
            total += bytes.size();
        }
        benchmark::DoNotOptimize(total);
    }
}

// --- Writing ---

// Each iteration imports into a fresh copy: half the entries update existing copies, half are new.
void BM_WriteFirstImport(benchmark::State& state, Size size) {
    auto inputs = inputs_for(size);
    if (!inputs) return skip(state, inputs.error());
    const auto counts = time_writes_into_fresh_copies(state, (*inputs)->library, "first-import.db",
                                                      [&](storage::Connection& conn) { return steam::write_steam_library(conn, (*inputs)->entries); });
    if (!counts) return;
    // These counts come from the import itself and show how the entries split into added and
    // updated games, to be held against the half and half that make_inputs laid out.
    state.counters["new"] = static_cast<double>(counts->new_games);
    state.counters["updated"] = static_cast<double>(counts->updated);
}

// Importing the same list again: every entry is found and nothing changes.
void BM_WriteAgain(benchmark::State& state, Size size) {
    auto inputs = inputs_for(size);
    if (!inputs) return skip(state, inputs.error());
    time_repeated_writes(state, (*inputs)->library, "import-again.db",
                         [&](storage::Connection& conn) { return steam::write_steam_library(conn, (*inputs)->entries); });
}

// Floor: the rows the first import must add (a game and a launch target for each new entry),
// inserted through the C API in one transaction with the library's connection settings.
void BM_FloorBareInserts(benchmark::State& state, Size size) {
    auto inputs = inputs_for(size);
    if (!inputs) return skip(state, inputs.error());
    // Picked before the timing starts. The pointers lead into the shared inputs, which are const
    // here, so they stay valid through all iterations.
    std::vector<const steam::SteamImportEntry*> fresh;
    for (const auto& entry : (*inputs)->entries) {
        if (entry.app_id >= FIRST_NEW_APP) fresh.push_back(&entry);
    }
    time_bare_imports(state, (*inputs)->library, "bare-inserts.db", [&](BareImport& bare) {
        for (const steam::SteamImportEntry* entry : fresh) {
            const std::string key = std::to_string(entry->app_id);
            // The inner call runs first: the target needs the id of the game row just added.
            bare.add_target(bare.add_game(entry->name), 1, key, false);
        }
    });
    // The same counter name as in BM_WriteFirstImport, so the two results can be compared by the
    // number of rows added.
    state.counters["new"] = static_cast<double>(fresh.size());
}

// --- The VDF reader ---

std::int64_t total_bytes(const Inputs& inputs) {
    // The bytes of one pass over the manifests; callers multiply by the iterations to get a
    // throughput.
    std::int64_t bytes = 0;
    for (const auto& text : inputs.manifest_texts) bytes += static_cast<std::int64_t>(text.size());
    return bytes;
}

void BM_ParseVdf(benchmark::State& state, Size size) {
    auto inputs = inputs_for(size);
    if (!inputs) return skip(state, inputs.error());
    for (auto _ : state) {
        for (const auto& text : (*inputs)->manifest_texts) {
            auto tree = steam::parse_vdf(text);
            // One text that does not parse ends the benchmark with the reader's message, since a
            // rate over partly parsed input would mean nothing.
            if (!tree) return skip(state, {SQLITE_ERROR, tree.error()});
            benchmark::DoNotOptimize(tree);
        }
    }
    state.SetBytesProcessed(state.iterations() * total_bytes(**inputs));
}

// Floor: one pass over the same bytes in memory.
void BM_FloorReadBytes(benchmark::State& state, Size size) {
    auto inputs = inputs_for(size);
    if (!inputs) return skip(state, inputs.error());
    for (auto _ : state) {
        std::size_t quotes = 0;
        // Counting a character makes the pass look at each byte, and the sum gives the loop a
        // result that the compiler has to keep.
        for (const auto& text : (*inputs)->manifest_texts) quotes += static_cast<std::size_t>(std::ranges::count(text, '"'));
        benchmark::DoNotOptimize(quotes);
    }
    state.SetBytesProcessed(state.iterations() * total_bytes(**inputs));
}

// Registers one size under a label, which becomes part of each name, as in BM_ScanManifests/small.
// The two benchmarks that need a fresh library copy per iteration get a fixed count, because the
// copying would make an automatically chosen count slow; the others let the benchmark library
// choose. Cases that touch files are measured by wall clock, so waiting for the disk counts, while
// the two in-memory ones use processor time. The last line has no semicolon: the use supplies it.
#define VELTO_STEAM_BENCHMARKS(label, size, write_iterations)                                                        \
    BENCHMARK_CAPTURE(BM_ScanManifests, label, size)->Unit(benchmark::kMillisecond)->UseRealTime();                  \
    BENCHMARK_CAPTURE(BM_FloorReadManifests, label, size)->Unit(benchmark::kMillisecond)->UseRealTime();             \
    BENCHMARK_CAPTURE(BM_WriteFirstImport, label, size)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(write_iterations); \
    BENCHMARK_CAPTURE(BM_FloorBareInserts, label, size)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(write_iterations); \
    BENCHMARK_CAPTURE(BM_WriteAgain, label, size)->Unit(benchmark::kMillisecond)->UseRealTime();                     \
    BENCHMARK_CAPTURE(BM_ParseVdf, label, size)->Unit(benchmark::kMillisecond);                                      \
    BENCHMARK_CAPTURE(BM_FloorReadBytes, label, size)->Unit(benchmark::kMillisecond)

// The third argument is the number of fresh-copy imports, here five and for the small size two.
VELTO_STEAM_BENCHMARKS(5000_in_100k, FULL, 5);
VELTO_STEAM_BENCHMARKS(small, SMALL, 2);

}  // namespace

}  // namespace velto::bench

int main(int argc, char** argv) { return velto::bench::run_benchmarks(argc, argv); }
