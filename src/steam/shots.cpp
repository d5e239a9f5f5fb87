// The screenshot run and its workers.
#include "steam/shots.hpp"

#include "input/channel.hpp"
#include "logging/logging.hpp"
#include "media/image_decode.hpp"
#include "steam/art_files.hpp"
#include "steam/art_run.hpp"
#include "storage/library.hpp"

#include <fmt/format.h>

#include <optional>
#include <thread>

namespace velto::steam {

namespace {

// A row without a path is a screenshot still to be fetched. The join to the Steam source supplies
// `source_key`, which pending_screenshots reads as the app id, and the sort order is the order in
// which the queue hands the shots out.
constexpr std::string_view PENDING_SQL =
    "SELECT sc.game_id, lt.source_key, sc.ordinal, sc.url FROM screenshots sc\n"
    "         JOIN launch_targets lt ON lt.game_id = sc.game_id\n"
    "         JOIN sources s ON s.id = lt.source_id AND s.name = 'Steam'\n"
    "         JOIN games g ON g.id = sc.game_id\n"
    "         WHERE sc.path IS NULL\n"
    "         ORDER BY g.sort_title, sc.game_id, sc.ordinal";
// Setting the path takes the row out of PENDING_SQL, so a saved screenshot is not fetched again.
constexpr std::string_view SAVE_SQL = "UPDATE screenshots SET path = ? WHERE game_id = ? AND ordinal = ?";
constexpr std::string_view FORGET_SQL = "DELETE FROM screenshots WHERE game_id = ? AND ordinal = ?";
constexpr std::string_view LARGE_SUFFIX = ".1920x1080.jpg";

// Each kind decides what happens to the row: Saved stores the path, NoPicture deletes the row, and
// Failed leaves it alone, so that the next run finds it pending again.
struct ScreenshotOutcome {
    enum class Kind { Saved, NoPicture, Failed };
    Kind kind = Kind::NoPicture;
    std::string path;   ///< Saved: relative to the data folder
    std::string error;  ///< Failed
};

ScreenshotOutcome failed_because(std::string why) { return {ScreenshotOutcome::Kind::Failed, {}, std::move(why)}; }

// The shot travels with its outcome, because several workers finish in no fixed order and the
// receiver needs the game id and ordinal for the row.
struct ScreenshotResult {
    PendingScreenshot shot;
    ScreenshotOutcome outcome;
};

using ResultChannel = input::Channel<ScreenshotResult>;

spdlog::logger& log() { return logging::target("velto::steam::art"); }

// Checks the bytes before anything is written, then writes the file and flushes its folders. Any
// failure becomes a Failed outcome, so the row keeps its empty path.
ScreenshotOutcome save_screenshot(const std::filesystem::path& data, const PendingScreenshot& shot,
                                  const std::string& body, DiskFlusher& flusher) {
    // The type comes from the content and not from the address, so an error page sent in place of
    // a picture is turned away here.
    const auto type = media::sniff_image_type(body);
    if (type != media::ImageType::Png && type != media::ImageType::Jpeg) return failed_because("not a PNG or JPEG picture");
    const auto size = media::read_image_size(body);
    if (!size || size->width == 0 || size->height == 0 || size->width > MAX_SCREENSHOT_SIDE ||
        size->height > MAX_SCREENSHOT_SIDE)
        return failed_because("the picture's size is unreadable or too large");
    // Only PNG and JPEG get this far, so the first two bytes of the PNG signature are enough to
    // tell them apart. A PNG behind a ".jpg" address is therefore saved as, for example,
    // "media/steam/1234/screenshot-0.png".
    const bool png = body.size() >= 2 && body[0] == '\x89' && body[1] == '\x50';
    std::string path = fmt::format("media/steam/{}/screenshot-{}.{}", shot.appid, shot.ordinal, png ? "png" : "jpg");
    if (auto written = write_file_atomic(data, data / path, body); !written) return failed_because(written.error());
    // The folders it went into are on the disk before its row is committed, so that the row never
    // names a file that a power cut could take back.
    const SavedArt placed{path, std::nullopt};
    if (auto flushed = flush_art_folders(flusher, data, std::span(&placed, 1)); !flushed)
        return failed_because(flushed.error());
    return {ScreenshotOutcome::Kind::Saved, std::move(path), {}};
}

// Tries the addresses in order and saves the first body it gets. NoPicture is returned only when
// every address answered without one, because that outcome deletes the row.
ScreenshotOutcome fetch_screenshot(const PendingScreenshot& shot, ArtProgress& progress, HttpGet& http,
                                   const Sleeper& sleep, const std::filesystem::path& data, DiskFlusher& flusher) {
    for (const std::string& address : screenshot_addresses(shot.url)) {
        auto body = download_with_retry(http, address, progress.stop, sleep);
        // An error ends the attempt at once instead of moving on to the next address. The shot
        // counts as Failed and stays pending.
        if (!body) return failed_because(std::move(body.error()));
        if (*body) return save_screenshot(data, shot, **body, flusher);
    }
    return {};
}

// Takes shots until the queue is empty, a stop is requested or the channel no longer accepts
// results. A stop is noticed here between two shots; the download itself also gets the flag.
void screenshot_queue_worker(ResultChannel::Sender sender, ScreenshotQueue& queue, ArtProgress& progress,
                             HttpGet& http, const Sleeper& sleep, const std::filesystem::path& data,
                             DiskFlusher& flusher) {
    for (;;) {
        if (progress.stop.load()) return;
        std::optional<PendingScreenshot> shot;
        {
            // The lock covers only the taking of one shot. Held during the download, it would make
            // the workers run one after another.
            std::lock_guard guard(queue.lock);
            if (queue.items.empty()) return;
            shot = std::move(queue.items.front());
            queue.items.pop_front();
        }
        ScreenshotOutcome outcome = fetch_screenshot(*shot, progress, http, sleep, data, flusher);
        // The outcome is finished before the shot is moved into the message. A refused send means
        // that nobody receives any more, so fetching further shots would be wasted.
        if (!sender.send({std::move(*shot), std::move(outcome)})) return;
    }
}

}  // namespace

// Puts the large picture first and the given address after it as the fallback: "a/b.jpg" gives
// "a/b.1920x1080.jpg" and then "a/b.jpg". An address that is already large, or does not end in
// ".jpg", is returned alone.
std::vector<std::string> screenshot_addresses(const std::string& url) {
    if (url.ends_with(".jpg") && !url.ends_with(LARGE_SUFFIX))
        return {url.substr(0, url.size() - 4) + std::string(LARGE_SUFFIX), url};
    return {url};
}

storage::Result<std::vector<PendingScreenshot>> pending_screenshots(storage::Connection& conn) {
    auto stmt = conn.prepare(PENDING_SQL);
    if (!stmt) return std::unexpected(stmt.error());
    std::vector<PendingScreenshot> shots;
    for (;;) {
        auto row = stmt->step();
        if (!row) return std::unexpected(row.error());
        if (!*row) return shots;
        PendingScreenshot shot;
        std::string key;
        if (auto read = storage::read_columns(*stmt, shot.game_id, key, shot.ordinal, shot.url); !read)
            return std::unexpected(read.error());
        // A key that is not a 32-bit decimal number cannot name an app, so its row is skipped. It
        // stays in the table and does not count towards the total.
        if (auto appid = parse_decimal_u32(key)) {
            shot.appid = *appid;
            shots.push_back(std::move(shot));
        }
    }
}

// The workers download and write files, while this thread alone uses `conn` and turns their
// results into row changes. The call returns after all workers have ended, with the first database
// error if there was one.
storage::Status run_screenshot_workers(ScreenshotQueue& queue, ArtProgress& progress, HttpGet& http,
                                       const Sleeper& sleep, const std::filesystem::path& data,
                                       storage::Connection& conn) {
    // Enough for each worker's folders at once. It goes after the workers.
    DiskFlusher flusher(ART_WORKERS);
    auto [sender, receiver] = ResultChannel::open();
    std::vector<std::jthread> workers;
    workers.reserve(ART_WORKERS);
    // Each worker holds its own copy of the sender, and the original is dropped right after the
    // loop. The channel thus closes when the last worker ends, which is what ends the receiving
    // loop below; a sender kept here would hold it open.
    for (int i = 0; i < ART_WORKERS; ++i)
        workers.emplace_back(screenshot_queue_worker, sender, std::ref(queue), std::ref(progress), std::ref(http),
                             std::cref(sleep), std::cref(data), std::ref(flusher));
    { [[maybe_unused]] auto dropped = std::move(sender); }

    storage::Status status;
    {
        // The receiver is moved into this scope so that it is gone before the workers are joined.
        // After a database error their next send then fails and they stop, instead of working
        // through the rest of the queue.
        auto results = std::move(receiver);
        auto save = conn.prepare(SAVE_SQL);
        auto forget = conn.prepare(FORGET_SQL);
        if (!save) status = std::unexpected(save.error());
        else if (!forget) status = std::unexpected(forget.error());
        // A statement that could not be prepared leaves an error in `status`, so the loop is not
        // entered at all.
        while (status) {
            std::optional<ScreenshotResult> result;
            // The hour is no deadline for the run: a wait that times out brings no result and
            // simply starts again.
            if (results.receive_for(std::chrono::hours(1), result) == ResultChannel::Wait::Closed) break;
            if (!result) continue;
            const PendingScreenshot& shot = result->shot;
            switch (result->outcome.kind) {
                case ScreenshotOutcome::Kind::Saved: {
                    // The same statement serves every result, and SQLite refuses new bindings on a
                    // statement that has been stepped and not reset.
                    save->reset();
                    auto ran = save->bind_all(result->outcome.path, shot.game_id, shot.ordinal);
                    auto changed = ran ? save->run() : storage::Result<int>(std::unexpected(ran.error()));
                    // `saved` goes up only once the row has its path, so a failed update is not
                    // counted as a saved screenshot.
                    if (!changed) status = std::unexpected(changed.error());
                    else progress.saved.fetch_add(1);
                    break;
                }
                case ScreenshotOutcome::Kind::NoPicture: {
                    forget->reset();
                    auto ran = forget->bind_all(shot.game_id, shot.ordinal);
                    auto changed = ran ? forget->run() : storage::Result<int>(std::unexpected(ran.error()));
                    if (!changed) status = std::unexpected(changed.error());
                    else progress.missing.fetch_add(1);
                    break;
                }
                case ScreenshotOutcome::Kind::Failed:
                    // The log counts from one: ordinal 0 appears as "screenshot 1".
                    log().warn("screenshot {} of app {} failed: {}", shot.ordinal + 1, shot.appid, result->outcome.error);
                    // A failed download leaves `status` alone, so the run goes on with the other
                    // shots.
                    progress.failed.fetch_add(1);
                    break;
            }
            // Counts every handled result, whether saved, missing or failed, but not one whose
            // database change failed.
            if (status) progress.done.fetch_add(1);
        }
    }
    // Destroying the jthreads joins them. This has to happen while the flusher and the other
    // objects they hold references to still exist.
    workers.clear();
    return status;
}

// Returns an error only for database trouble. Downloads that fail show up in `progress` and the
// log, and the call still succeeds.
std::expected<void, std::string> run_screenshot_download(HttpGet& http, const std::filesystem::path& data,
                                                         const std::filesystem::path& library, ArtProgress& progress,
                                                         const Sleeper& sleep) {
    auto conn = storage::open_library_db(library);
    if (!conn) return std::unexpected(conn.error().message);
    auto shots = pending_screenshots(*conn);
    if (!shots) return std::unexpected(shots.error().message);
    // Added rather than assigned, so a total that `progress` already holds is kept.
    progress.total.fetch_add(shots->size());
    ScreenshotQueue queue;
    queue.items.assign(std::make_move_iterator(shots->begin()), std::make_move_iterator(shots->end()));
    if (auto ran = run_screenshot_workers(queue, progress, http, sleep, data, *conn); !ran)
        return std::unexpected(ran.error().message);
    return {};
}

}  // namespace velto::steam
