// The store information of 5,000 games: recorded GetItems answers parsed, read into GameInfo and
// written into a library chunk by chunk, beside the floor of parsing the same JSON bare.
#include "support/temp_dir.hpp"

#include "steam/info.hpp"
#include "steam/info_fetch.hpp"
#include "steam/store_items.hpp"
#include "storage/library.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <memory>

namespace velto::bench {

namespace {

using steam::Json;

// The answers and the games run in parallel: answer k holds the items of the k-th chunk of games,
// so answer 1 belongs to games 50 to 99. Code that reorders or filters one list must do the same
// to the other.
struct Inputs {
    // Owns the folder the library file lies in, so it has to live as long as the library is used.
    std::unique_ptr<testing::TempDir> folder;
    std::filesystem::path library;
    std::vector<std::string> answers;  // one recorded answer per chunk of 50
    std::vector<std::pair<std::int64_t, std::uint32_t>> games;  // (game id, app id) in chunk order
    steam::NameMap tags;
    steam::NameMap categories;
    // The summed length of all answers, which is the JSON read in one iteration.
    std::size_t bytes = 0;
};

// A store item the size of a real one: a long description, tags, categories and screenshots.
Json recorded_item(std::uint32_t app_id) {
    std::string description;
    for (int p = 0; p < 12; ++p) {
        description += fmt::format("[h2]Part {}[/h2][p]This is the [b]story[/b] of app {}, told at length with "
                                   "[url=https://example.org/{}]links[/url] and lists:[/p][list][*]One[*]Two[/list]\r\n",
                                   p, app_id, p);
    }
    Json shots = Json::array();
    for (int s = 0; s < 8; ++s) shots.push_back({{"filename", fmt::format("{}/ss_{}.jpg?t=1700000000", app_id, s)}});
    Json tagids = Json::array();
    // Twenty neighbouring ids, wrapped to stay below 400: app 10 gets 10 to 29, app 390 gets 390
    // to 399 and then 0 to 9. Each therefore has a name in the tag map, which inputs() fills for 0
    // to 399.
    for (int t = 0; t < 20; ++t) tagids.push_back((app_id + static_cast<std::uint32_t>(t)) % 400);
    return {{"appid", app_id},
            {"success", 1},
            {"type", 0},
            {"name", fmt::format("Game {}", app_id)},
            {"basic_info",
             {{"short_description", fmt::format("  A short line about game {}.  ", app_id)},
              {"developers", {{{"name", "Studio"}}}},
              {"publishers", {{{"name", "Publisher"}}}},
              {"franchises", {{{"name", "Series"}}}}}},
            {"full_description_bbcode", description},
            {"release", {{"steam_release_date", 1500000000 + app_id}}},
            {"tagids", tagids},
            {"categories", {{"supported_player_categoryids", {2, 1, 9}}, {"controller_categoryids", {18, 28}}}},
            {"platforms", {{"windows", true}, {"mac", false}, {"steamos_linux", true}, {"steam_deck_compat_category", 3}}},
            {"reviews",
             {{"summary_filtered", {{"review_score_label", "Very Positive"}, {"percent_positive", 91}, {"review_count", 12345}}}}},
            {"screenshots", {{"all_ages_screenshots", shots}}}};
}

// Built on the first call and kept for the rest of the process, so both benchmarks share one
// library and one set of answers. Both call it before their loops, which keeps the building out of
// the figures.
const Inputs& inputs() {
    static const Inputs made = [] {
        Inputs in;
        in.folder = std::make_unique<testing::TempDir>();
        in.library = *in.folder / "library.db";
        // Local to this lambda, so it is gone before the write benchmark opens its own connection
        // to the same file. The platform and the source inserted next must come before the games,
        // whose rows refer to both by id 1.
        auto conn = storage::open_library_db(in.library).value();
        (void)conn.execute_batch("INSERT INTO platforms (id, name) VALUES (1, 'PC');"
                                 "INSERT INTO sources (id, name) VALUES (1, 'Steam');");
        // One transaction around all 10,000 inserts, which would otherwise commit one by one.
        auto tx = storage::Transaction::begin(conn).value();
        for (std::uint32_t n = 0; n < 5000; ++n) {
            const std::uint32_t app_id = 10 + n * 10;
            (void)conn.execute("INSERT INTO games (title, sort_title, platform_id) VALUES (?, ?, 1)",
                               fmt::format("Game {}", app_id), fmt::format("game {:06}", n));
            // Must be read before the next insert, which would replace it with the launch target's
            // row id.
            const auto id = conn.last_insert_rowid();
            (void)conn.execute("INSERT INTO launch_targets (game_id, source_id, source_key) VALUES (?, 1, ?)", id,
                               std::to_string(app_id));
            in.games.emplace_back(id, app_id);
        }
        (void)tx.commit();
        // The inner loop takes a full chunk without checking the end of the list, so the number of
        // games must stay a multiple of INFO_CHUNK: 5,000 games in chunks of 50 give 100 answers.
        for (std::size_t start = 0; start < in.games.size(); start += steam::INFO_CHUNK) {
            Json items = Json::array();
            for (std::size_t i = start; i < start + steam::INFO_CHUNK; ++i) items.push_back(recorded_item(in.games[i].second));
            in.answers.push_back(Json{{"response", {{"store_items", items}}}}.dump());
            in.bytes += in.answers.back().size();
        }
        for (std::uint64_t t = 0; t < 400; ++t) in.tags[t] = fmt::format("Tag {}", t);
        // Names the three player categories that recorded_item uses; its controller categories, 18
        // and 28, have no entry here.
        in.categories = {{1, "Single-player"}, {2, "Multi-player"}, {9, "Co-op"}};
        return in;
    }();
    return made;
}

// Parsing, reading and writing the store information of every game, one transaction per chunk.
void BM_ParseAndWriteStoreInfo5000(benchmark::State& state) {
    const Inputs& in = inputs();
    // The library is not reset between iterations, so only the first pass meets games without
    // store information; later passes write the same information for the same games again.
    auto conn = storage::open_library_db(in.library);
    if (!conn) return state.SkipWithError(conn.error().message.c_str());
    for (auto _ : state) {
        for (std::size_t chunk = 0; chunk < in.answers.size(); ++chunk) {
            // Parsed and indexed before the transaction begins, so that the transaction does not
            // stay open during the JSON parsing. The index lets each game find its item by app id,
            // whatever the order in the answer.
            const steam::StoreItems items =
                steam::index_store_items_by_appid(steam::take_store_items(Json::parse(in.answers[chunk])));
            auto tx = storage::Transaction::begin(*conn);
            if (!tx) return state.SkipWithError(tx.error().message.c_str());
            // The same chunk bounds as in inputs(): answer 2 serves games 100 to 149.
            for (std::size_t i = chunk * steam::INFO_CHUNK; i < (chunk + 1) * steam::INFO_CHUNK; ++i) {
                const auto& [game_id, app_id] = in.games[i];
                const steam::GameInfo info =
                    steam::parse_store_item_info(items.at(app_id), in.tags, in.categories, "https://pictures.test");
                if (auto written = steam::write_game_info(*conn, game_id, &info); !written) {
                    return state.SkipWithError(written.error().message.c_str());
                }
            }
            // A commit per chunk makes 100 commits in each iteration, and their cost is part of
            // the figure.
            if (auto done = tx->commit(); !done) return state.SkipWithError(done.error().message.c_str());
        }
    }
    // Counts the JSON bytes read, not the bytes written to the library, so the rate compares
    // directly with the floor's.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(in.bytes));
}

// Floor: the same answers parsed by nlohmann-json and nothing else.
void BM_FloorParseJson5000(benchmark::State& state) {
    const Inputs& in = inputs();
    for (auto _ : state) {
        for (const auto& text : in.answers) {
            // Parses into a fresh value each time, so building and freeing the tree both count in
            // the floor.
            Json answer = Json::parse(text);
            benchmark::DoNotOptimize(answer);
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(in.bytes));
}

// Measured by wall clock, so that time spent waiting for the disk at the commits is counted.
BENCHMARK(BM_ParseAndWriteStoreInfo5000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FloorParseJson5000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

}  // namespace velto::bench

BENCHMARK_MAIN();
