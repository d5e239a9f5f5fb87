// The art download run and its workers.
#include "steam/art_run.hpp"

#include "input/channel.hpp"
#include "logging/logging.hpp"
#include "steam/store_items.hpp"
#include "storage/library.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <thread>

namespace velto::steam {

namespace {

constexpr std::int64_t THIRTY_DAYS = 2'592'000;
constexpr int LOOKUP_TRIES = 3;
constexpr std::chrono::seconds DEFAULT_LOOKUP_WAIT{10};
constexpr std::string_view KEY_REFUSED = "SteamGridDB turned down the key";

constexpr std::string_view MISSING_ART_SQL =
    "SELECT g.id, lt.source_key FROM games g\n"
    "         JOIN launch_targets lt ON lt.game_id = g.id\n"
    "         JOIN sources s ON s.id = lt.source_id AND s.name = 'Steam'\n"
    "         WHERE NOT EXISTS (\n"
    "             SELECT 1 FROM media_assets m\n"
    "             WHERE m.game_id = g.id AND m.kind = ?1\n"
    "               AND (m.path IS NOT NULL OR m.fetched_at >= ?2)\n"
    "         )\n"
    "         ORDER BY g.sort_title, g.id";

spdlog::logger& log() { return logging::target("velto::steam::art"); }

struct ArtResult {
    std::string source_url;
    ArtJob job;
    ArtOutcome outcome;
    PendingArt files;  ///< Saved: the files, moved into place only by the writer
};

using ResultChannel = input::Channel<ArtResult>;

std::optional<std::string> read_small_file(const std::filesystem::path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error || size > PICTURE_LIMIT) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes(size, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    if (static_cast<std::uintmax_t>(in.gcount()) != size) return std::nullopt;
    return bytes;
}

// Waits for this request's turn and books the next one 250 ms later; the lock is held while
// waiting, so the workers that want SteamGridDB line up behind it.
void pace(const ArtRunContext& context) {
    std::lock_guard guard(context.pacer.lock);
    const auto now = std::chrono::steady_clock::now();
    if (context.pacer.next > now)
        context.sleep(std::chrono::ceil<std::chrono::milliseconds>(context.pacer.next - now));
    context.pacer.next = std::chrono::steady_clock::now() + STEAMGRIDDB_GAP;
}

// The outcome of a prepared picture: Saved with its files, or Failed with the error's text.
bool keep(std::expected<PendingArt, std::string> pending, ArtResult& result) {
    if (!pending) {
        result.outcome = ArtOutcome::failed(std::move(pending.error()));
        return false;
    }
    result.outcome = ArtOutcome::saved_as(pending->saved());
    result.files = std::move(*pending);
    return true;
}

void from_steamgriddb(const ArtRunContext& context, const ArtJob& job, ArtResult& result) {
    ArtProgress& progress = context.progress;
    // Looked at again after the wait: a worker that waited behind the refused request asks no more.
    const auto refused = [&] {
        if (!progress.steamgriddb_refused.load()) return false;
        result.outcome = ArtOutcome::failed(std::string(KEY_REFUSED));
        return true;
    };
    if (refused()) return;
    pace(context);
    if (refused()) return;
    auto images = steamgriddb_request(context.http, *context.sources.steamgriddb_key, job.appid, job.kind, 1,
                                      context.grid_base);
    if (!images) {
        if (images.error().kind == SteamWebError::Kind::KeyRejected) {
            progress.steamgriddb_refused.store(true);
            result.outcome = ArtOutcome::failed(std::string(KEY_REFUSED));
        } else {
            result.outcome = ArtOutcome::failed(images.error().text());
        }
        return;
    }
    if (images->empty()) return;
    const std::string& url = images->front().url;
    auto body = download_with_retry(context.http, url, progress.stop, context.sleep);
    if (!body) {
        result.outcome = ArtOutcome::failed(std::move(body.error()));
        return;
    }
    if (!*body) return;
    result.source_url = url;
    if (!keep(prepare_steam_art(context.data, job, **body), result)) return;
    progress.from_steamgriddb.fetch_add(1);
}

ArtResult fetch_one(const ArtRunContext& context, const ArtQueueItem& item) {
    ArtResult result{item.candidates.empty() ? std::string() : item.candidates.front(), item.job,
                     ArtOutcome::no_picture(), {}};
    for (const std::string& address : item.candidates) {
        auto body = download_with_retry(context.http, address, context.progress.stop, context.sleep);
        if (body && !*body) continue;
        result.source_url = address;
        if (!body) {
            result.outcome = ArtOutcome::failed(std::move(body.error()));
            return result;
        }
        keep(prepare_steam_art(context.data, item.job, **body), result);
        return result;
    }

    if (auto file = pick_steam_cache_file(context.cache, item.job.appid, item.job.kind)) {
        auto bytes = read_small_file(*file);
        // A copy that is no usable picture is as good as none; one that could not be written is a
        // picture lost for this run, which a later run tries again.
        auto checked = bytes ? check_art_bytes(*bytes) : std::unexpected(std::string());
        if (checked) {
            result.source_url = "steam-app:" + file->string();
            if (!keep(write_steam_art(context.data, item.job, *bytes, *checked), result)) return result;
            context.progress.from_steam_cache.fetch_add(1);
            return result;
        }
    }

    if (context.sources.steamgriddb_key) from_steamgriddb(context, item.job, result);
    return result;
}

// Each picture's files are handed to `flusher` as soon as they are written, so that they are on the
// disk by the time the writer moves them into place, without the worker waiting for it.
void art_queue_worker(ResultChannel::Sender sender, ArtQueue& queue, const ArtRunContext& context,
                      DiskFlusher& flusher) {
    for (;;) {
        if (context.progress.stop.load()) return;
        std::optional<ArtQueueItem> item;
        {
            std::lock_guard guard(queue.lock);
            if (queue.items.empty()) return;
            item = std::move(queue.items.front());
            queue.items.pop_front();
        }
        ArtResult result = fetch_one(context, *item);
        if (result.outcome.kind == ArtOutcome::Kind::Saved) result.files.start_flush(flusher);
        if (!sender.send(std::move(result))) return;
    }
}

// Counts and records one result; the picture it placed, if any. `writable` is false when no write
// transaction could be had: a picture is then dropped rather than moved into place without the
// look at its row. A picture counts as saved only once it is in place: one that could not be
// stored counts as failed, and one whose row got a picture meanwhile (a cover chosen during the
// run) counts as neither.
std::optional<SavedArt> apply(storage::Connection& conn, ArtProgress& progress, ArtResult& result, bool writable) {
    std::optional<SavedArt> placed;
    switch (result.outcome.kind) {
        case ArtOutcome::Kind::Saved: {
            if (!writable) {
                progress.failed.fetch_add(1);
                break;
            }
            auto stored = store_art(conn, result.job, result.source_url, result.files, ArtWrite::FillEmpty);
            if (!stored) {
                log().error("could not record art: {}", stored.error());
                progress.failed.fetch_add(1);
            } else if (*stored) {
                placed = result.outcome.saved;
                progress.saved.fetch_add(1);
            }
            break;
        }
        case ArtOutcome::Kind::NoPicture: progress.missing.fetch_add(1); break;
        case ArtOutcome::Kind::Failed:
            log().warn("{} art for app {} failed: {}", art_kind_printed(result.job.kind), result.job.appid,
                       result.outcome.error);
            progress.failed.fetch_add(1);
            break;
    }
    if (result.outcome.kind != ArtOutcome::Kind::Saved && writable) {
        if (auto recorded = register_art(conn, result.job, result.source_url, result.outcome); !recorded)
            log().error("could not record art: {}", recorded.error().message);
    }
    progress.done.fetch_add(1);
    return placed;
}

// Records a batch of results in one transaction. The pictures' files are on the disk before the
// write lock is taken (their flushes began when they were written); once they are moved into
// place, their folders are flushed side by side before the commit, so no committed row names a
// file that a power cut could take back. The workers meanwhile go on downloading.
void record_batch(storage::Connection& conn, DiskFlusher& flusher, const std::filesystem::path& data,
                  ArtProgress& progress, std::vector<ArtResult>& batch) {
    std::vector<PendingArt*> files;
    for (ArtResult& result : batch)
        if (result.outcome.kind == ArtOutcome::Kind::Saved) files.push_back(&result.files);
    const auto flushed = flush_art_files(flusher, files);
    if (!flushed) log().error("could not record art: {}", flushed.error());
    auto tx = storage::Transaction::begin(conn);
    if (!tx) log().error("could not record art: {}", tx.error().message);
    std::vector<SavedArt> placed;
    for (ArtResult& result : batch)
        if (auto art = apply(conn, progress, result, tx.has_value() && flushed.has_value())) placed.push_back(std::move(*art));
    if (!tx) return;
    if (auto folders = flush_art_folders(flusher, data, placed); !folders) {
        log().error("could not record art: {}", folders.error());
        return;  // rolled back: the rows wait for a later run
    }
    if (auto committed = tx->commit(); !committed) log().error("could not record art: {}", committed.error().message);
}

// The store's asset names of every app, in chunks of 50; apps whose chunk failed are left out.
StoreItems look_up_assets(HttpGet& http, std::vector<std::uint32_t> apps, ArtProgress& progress,
                          const Sleeper& sleep, const SteamEndpoints& endpoints) {
    std::ranges::sort(apps);
    apps.erase(std::unique(apps.begin(), apps.end()), apps.end());
    StoreItems assets;
    for (std::size_t start = 0; start < apps.size(); start += ART_LOOKUP_CHUNK) {
        const std::span<const std::uint32_t> chunk =
            std::span(apps).subspan(start, std::min(ART_LOOKUP_CHUNK, apps.size() - start));
        for (int tries = 0; tries < LOOKUP_TRIES; ++tries) {
            if (progress.stop.load()) return assets;
            auto items = steam_store_items(http, chunk, endpoints);
            if (items) {
                for (auto& [appid, record] : *items) assets.insert_or_assign(appid, std::move(record));
                break;
            }
            if (items.error().kind == SteamWebError::Kind::RateLimited) {
                sleep(rate_limit_wait(items.error(), DEFAULT_LOOKUP_WAIT));
                continue;
            }
            log().warn("art lookup failed, using plain file names: {}", items.error().text());
            break;
        }
    }
    return assets;
}

}  // namespace

storage::Result<std::vector<ArtJob>> games_missing_art(storage::Connection& conn, std::span<const ArtKind> kinds) {
    const std::int64_t cutoff = unix_now() - THIRTY_DAYS;
    std::vector<ArtJob> jobs;
    for (ArtKind kind : kinds) {
        auto stmt = conn.prepare(MISSING_ART_SQL);
        if (!stmt) return std::unexpected(stmt.error());
        if (auto bound = stmt->bind_all(art_kind_text(kind), cutoff); !bound) return std::unexpected(bound.error());
        for (;;) {
            auto row = stmt->step();
            if (!row) return std::unexpected(row.error());
            if (!*row) break;
            std::int64_t game_id = 0;
            std::string key;
            if (auto read = storage::read_columns(*stmt, game_id, key); !read) return std::unexpected(read.error());
            if (auto appid = parse_decimal_u32(key)) jobs.push_back({game_id, *appid, kind});
        }
    }
    return jobs;
}

void run_art_workers(ArtQueue& queue, const ArtRunContext& context, storage::Connection& conn) {
    // Enough to flush a whole batch's pictures and thumbnails at once. It goes after the workers.
    DiskFlusher flusher(2 * ART_COMMIT_EVERY);
    auto [sender, receiver] = ResultChannel::open();
    std::vector<std::jthread> workers;
    workers.reserve(ART_WORKERS);
    for (int i = 0; i < ART_WORKERS; ++i)
        workers.emplace_back(art_queue_worker, sender, std::ref(queue), std::cref(context), std::ref(flusher));
    { [[maybe_unused]] auto dropped = std::move(sender); }

    // The writer takes what has arrived, at most 25 results, in one transaction and commits it
    // before it waits again: the library's write lock is never held while a worker downloads,
    // retries or waits out a server, so every other writer gets its turn.
    {
        auto results = std::move(receiver);
        for (;;) {
            std::optional<ArtResult> result;
            const auto wait = results.receive_for(std::chrono::hours(1), result);
            if (wait == ResultChannel::Wait::Closed) break;
            if (!result) continue;
            std::vector<ArtResult> batch;
            do {
                batch.push_back(std::move(*result));
            } while (batch.size() < ART_COMMIT_EVERY && (result = results.try_receive()));
            record_batch(conn, flusher, context.data, context.progress, batch);
        }
    }
    workers.clear();
}

std::expected<void, std::string> run_art_download(HttpGet& http, const std::filesystem::path& data,
                                                  const std::filesystem::path& library, std::vector<ArtJob> jobs,
                                                  ArtProgress& progress, const LocalArtSources& sources,
                                                  const Sleeper& sleep, const SteamEndpoints& endpoints,
                                                  const std::string& grid_base) {
    // What a killed run was writing is of no use to anyone; nothing of this run is written yet.
    if (const std::size_t removed = remove_leftover_parts(data); removed > 0)
        log().info("removed {} unfinished files of an earlier run", removed);
    progress.total.store(jobs.size());
    std::vector<std::uint32_t> apps;
    apps.reserve(jobs.size());
    for (const ArtJob& job : jobs) apps.push_back(job.appid);
    const StoreItems assets = look_up_assets(http, std::move(apps), progress, sleep, endpoints);

    const SteamCacheIndex cache = sources.steam_art_cache ? index_steam_art_cache(*sources.steam_art_cache)
                                                          : SteamCacheIndex();
    ArtQueue queue;
    for (auto& item : build_art_queue(jobs, assets, endpoints)) queue.items.push_back(std::move(item));
    jobs.clear();
    ArtPacer pacer;

    auto conn = storage::open_library_db(library);
    if (!conn) return std::unexpected(conn.error().message);
    const ArtRunContext context{http, sleep, data, sources, cache, progress, pacer, grid_base};
    run_art_workers(queue, context, *conn);
    progress.finished.store(true);
    return {};
}

}  // namespace velto::steam
