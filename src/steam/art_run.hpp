// The art download run: the pictures the library lacks, the store's asset names for them, six
// workers that fetch from the picture server, Steam's picture cache and SteamGridDB, and the one
// writer that records their results in transactions of at most 25.
#pragma once

#include "steam/art_files.hpp"
#include "steam/art_progress.hpp"
#include "steam/art_sources.hpp"
#include "steam/web.hpp"
#include "storage/db.hpp"

#include <chrono>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace velto::steam {

/// Workers per art or screenshot run.
inline constexpr int ART_WORKERS = 6;
/// The most results in one transaction of the art run.
inline constexpr int ART_COMMIT_EVERY = 25;
/// Apps per store look-up.
inline constexpr std::size_t ART_LOOKUP_CHUNK = 50;
/// The least time between two SteamGridDB requests.
inline constexpr std::chrono::milliseconds STEAMGRIDDB_GAP{250};

/// Every picture of the wanted kinds that a Steam game lacks, kind by kind in the order given,
/// games by sort title: no stored picture, and no "none found" of the last 30 days.
storage::Result<std::vector<ArtJob>> games_missing_art(storage::Connection& conn, std::span<const ArtKind> kinds);

/// The art queue, taken from the front by the workers.
struct ArtQueue {
    std::mutex lock;
    std::deque<ArtQueueItem> items;
};

/// The earliest moment the next SteamGridDB request may start.
struct ArtPacer {
    std::mutex lock;
    std::chrono::steady_clock::time_point next = std::chrono::steady_clock::now();
};

/// What the workers share besides the queue.
struct ArtRunContext {
    HttpGet& http;
    const Sleeper& sleep;
    const std::filesystem::path& data;
    const LocalArtSources& sources;
    const SteamCacheIndex& cache;
    ArtProgress& progress;
    ArtPacer& pacer;
    std::string grid_base = steamgriddb_base();
};

/// Runs six workers over `queue` and records their results on `conn` (read-write): each
/// transaction takes the results that have arrived, at most 25, and is committed before the
/// writer waits for the next one. A picture goes into place only where its row has none by then.
/// Returns when every worker has ended.
void run_art_workers(ArtQueue& queue, const ArtRunContext& context, storage::Connection& conn);

/// The whole run on the calling thread: sets `total`, looks the apps up in chunks of 50, indexes
/// Steam's picture cache, opens the library and runs the workers, then sets `finished`. Fails
/// only when the library cannot be opened, with the error's text.
std::expected<void, std::string> run_art_download(HttpGet& http, const std::filesystem::path& data,
                                                  const std::filesystem::path& library, std::vector<ArtJob> jobs,
                                                  ArtProgress& progress, const LocalArtSources& sources,
                                                  const Sleeper& sleep = sleep_for,
                                                  const SteamEndpoints& endpoints = steam_endpoints(),
                                                  const std::string& grid_base = steamgriddb_base());

}  // namespace velto::steam
