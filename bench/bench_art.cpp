// The art run over covers served from a loopback server: every cover downloaded, checked, saved
// with its thumbnail and recorded, beside the floor of fetching and writing the same files with
// bare libcurl on as many threads.
#include "support/http_test_server.hpp"
#include "support/temp_dir.hpp"

#include "steam/art_run.hpp"
#include "storage/library.hpp"

#include <QBuffer>
#include <QImage>

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fmt/format.h>

#include <cstdio>
#include <thread>

namespace velto::bench {

namespace {

// Answers for the store and the picture host at once. Its pictures all share one encoded cover, so
// the cost per cover doesn't vary with the image.
struct Server {
    testing::HttpTestServer http;
    std::string cover;

    Server() {
        QImage image(600, 900, QImage::Format_RGB32);
        // Red and green wrap every 256 pixels and blue follows the product: pixel (300, 2) gets
        // red 44, green 2 and blue 600 % 256 = 88.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG", 90);
        cover = bytes.toStdString();
        http.route("/IStoreBrowseService/GetItems/v1/", {.status = 200, .headers = {}, .body = R"({"response":{"store_items":[]}})"});
        // Routes app ids 1000 to 1999, which must cover the largest Arg below. A run over more
        // than 1000 covers would need more routes.
        for (int n = 0; n < 1000; ++n)
            http.route(fmt::format("/pictures/store_item_assets/steam/apps/{}/library_600x900_2x.jpg", 1000 + n),
                       {.status = 200, .headers = {}, .body = cover});
    }
};

// Built on the first call and shared by both benchmarks. They call it before their loops, so
// encoding the cover is never timed.
Server& server() {
    static Server instance;
    return instance;
}

// A library with `count` Steam games, and their cover jobs.
std::vector<steam::ArtJob> make_library(const std::filesystem::path& path, int count) {
    auto conn = storage::open_library_db(path).value();
    conn.execute_batch("INSERT INTO platforms (id, name) VALUES (1, 'PC'); INSERT INTO sources (id, name) VALUES (1, 'Steam');")
        .value();
    std::vector<steam::ArtJob> jobs;
    // One transaction around the inserts; otherwise SQLite would commit each one separately, 2000
    // commits for 1000 games.
    conn.execute_batch("BEGIN").value();
    for (int n = 0; n < count; ++n) {
        conn.execute("INSERT INTO games (title, sort_title, platform_id) VALUES (?, ?, 1)", fmt::format("Game {}", n),
                     fmt::format("game {}", n)).value();
        // Read before the launch target is inserted, since that insert can change the connection's
        // last row id.
        const auto id = conn.last_insert_rowid();
        conn.execute("INSERT INTO launch_targets (game_id, source_id, source_key) VALUES (?, 1, ?)", id,
                     std::to_string(1000 + n)).value();
        jobs.push_back({id, static_cast<std::uint32_t>(1000 + n), steam::ArtKind::Cover});
    }
    conn.execute_batch("COMMIT").value();
    return jobs;
}

// libcurl may hand over a body in several pieces, so each is appended. Returning any other number
// than the bytes received would make it abort the transfer.
std::size_t write_body(char* data, std::size_t size, std::size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

void BM_ArtFloorBareCurl(benchmark::State& state) {
    const int covers = static_cast<int>(state.range(0));
    Server& s = server();
    // Runs before the workers start, so that their curl_easy_init calls don't each try the global
    // setup at the same time.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // Outlives the loop, so deleting the files isn't timed.
    std::vector<std::unique_ptr<testing::TempDir>> dirs;
    for (auto _ : state) {
        state.PauseTiming();
        const testing::TempDir& dir = *dirs.emplace_back(std::make_unique<testing::TempDir>());
        state.ResumeTiming();
        std::vector<std::jthread> workers;
        std::atomic<int> next{0};
        for (int w = 0; w < steam::ART_WORKERS; ++w) {
            workers.emplace_back([&] {
                // One handle per worker, because an easy handle must not be used by two threads at
                // once. Keeping it across covers lets libcurl reuse its connection.
                CURL* easy = curl_easy_init();
                std::string body;
                curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, write_body);
                curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
                // Each number is handed out once. With 100 covers the workers share 0 to 99, and
                // each stops at its first number from 100 up.
                for (int n; (n = next.fetch_add(1)) < covers;) {
                    // The callback only appends, so without this a file would also hold the covers
                    // fetched before it.
                    body.clear();
                    const std::string url =
                        s.http.url(fmt::format("/pictures/store_item_assets/steam/apps/{}/library_600x900_2x.jpg", 1000 + n));
                    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
                    if (curl_easy_perform(easy) != CURLE_OK) continue;
                    const auto path = dir / fmt::format("{}.jpg", n);
                    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
                        std::fwrite(body.data(), 1, body.size(), file);
                        std::fclose(file);
                    }
                }
                curl_easy_cleanup(easy);
            });
        }
        // Joins the threads inside the timed part, and while `next` still exists: it is declared
        // after `workers`, so it would be destroyed first.
        workers.clear();
    }
    state.counters["covers"] = covers;
}

void BM_ArtRun(benchmark::State& state) {
    const int covers = static_cast<int>(state.range(0));
    Server& s = server();
    auto http = net::build_http_client().value();
    const steam::SteamEndpoints endpoints{s.http.url(), s.http.url("/pictures"), "c"};
    std::uint64_t saved = 0;
    std::vector<std::unique_ptr<testing::TempDir>> dirs;  // removed after the timing
    for (auto _ : state) {
        state.PauseTiming();
        const testing::TempDir& dir = *dirs.emplace_back(std::make_unique<testing::TempDir>());
        // Made anew while the clock is stopped, since the run takes the jobs by move and each
        // iteration has its own folder.
        auto jobs = make_library(dir / "library.db", covers);
        steam::ArtProgress progress;
        state.ResumeTiming();
        auto ran = steam::run_art_download(*http, dir.path(), dir / "library.db", std::move(jobs), progress, {},
                                           steam::sleep_for, endpoints, s.http.url("/grid"));
        if (!ran) state.SkipWithError(ran.error().c_str());
        saved = progress.saved;
    }
    // Keeps a run that saved too few covers from passing as a fast one. `saved` holds the last
    // iteration's count.
    if (saved != static_cast<std::uint64_t>(covers)) state.SkipWithError("not every cover was saved");
    state.counters["covers"] = covers;
}

// The floor runs first in the same process; compare the two wall times. Each is run five times and
// reported by its median (and spread), which a busy machine's slow runs move less than a mean.
BENCHMARK(BM_ArtFloorBareCurl)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)
    ->Repetitions(5)->ReportAggregatesOnly(true);
// Wall time is what counts here, as the main thread's processor time would leave out work done on
// other threads.
BENCHMARK(BM_ArtRun)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)
    ->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

}  // namespace velto::bench

BENCHMARK_MAIN();
