// Pictures from an address to the data folder's art cache and a row of `media_assets`: the
// download with its retries, the file written under a temporary name and moved into place, the
// grid thumbnail, and the row that records what was found.
#pragma once

#include "steam/web.hpp"
#include "storage/db.hpp"

#include <QImage>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <latch>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace velto::steam {

/// The four kinds of art, in the order every list of kinds follows.
enum class ArtKind : std::uint8_t { Cover, Banner, Background, Logo };

inline constexpr std::array<ArtKind, 4> ART_KINDS = {ArtKind::Cover, ArtKind::Banner, ArtKind::Background,
                                                     ArtKind::Logo};

/// "cover", "banner", "background", "logo": the `kind` column, the `steam_art` setting and file names.
std::string_view art_kind_text(ArtKind kind);
/// "Cover", "Banner", "Background", "Logo", as log lines print a kind.
std::string_view art_kind_printed(ArtKind kind);

struct ThumbnailBox {
    int width = 0;
    int height = 0;
};
/// 400 x 600 for covers, 690 x 322 for banners; none for the other kinds.
std::optional<ThumbnailBox> thumbnail_box(ArtKind kind);

/// The largest picture body a download accepts: 25 MiB.
inline constexpr std::size_t PICTURE_LIMIT = 26'214'400;

/// Where a saved picture went, relative to the data folder, with forward slashes.
struct SavedArt {
    std::string path;                       ///< "media/<folder>/<kind>.jpg" or ".png"
    std::optional<std::string> thumb_path;  ///< "thumbs/<kind>/<name>.jpg", covers and banners only
    friend bool operator==(const SavedArt&, const SavedArt&) = default;
};

/// One picture to look for.
struct ArtJob {
    std::int64_t game_id = 0;
    std::uint32_t appid = 0;  ///< 0 when the picture belongs to no Steam app
    ArtKind kind = ArtKind::Cover;
    friend bool operator==(const ArtJob&, const ArtJob&) = default;
};

/// What became of one job.
struct ArtOutcome {
    enum class Kind { Saved, NoPicture, Failed };
    Kind kind = Kind::NoPicture;
    SavedArt saved;     ///< Saved
    std::string error;  ///< Failed

    static ArtOutcome saved_as(SavedArt art) { return {Kind::Saved, std::move(art), {}}; }
    static ArtOutcome no_picture() { return {}; }
    static ArtOutcome failed(std::string text) { return {Kind::Failed, {}, std::move(text)}; }
};

/// A download: the body, none when the server has no such file (403, 404, 410), or an error text.
using Download = std::expected<std::optional<std::string>, std::string>;

/// GETs `address` with up to four tries. 200 gives the body (at most PICTURE_LIMIT bytes, else
/// "file is too large"); 403, 404 and 410 give none at once; 429, 5xx and transport failures are
/// tried again after a wait (the server's retry time up to 120 s, else 500 ms doubled per failed
/// try plus up to 249 ms of jitter), through `sleep`; any other status is "status N" at once.
/// A set `cancel` ends it before the next try with "cancelled".
Download download_with_retry(HttpGet& http, std::string_view address, const std::atomic<bool>& cancel,
                             const Sleeper& sleep);

/// Writes `bytes` to `target` (inside the data folder `data`) through a temporary file of this
/// writer's own in the same folder, ending in ".part", flushed to the disk, then moves it into
/// place; missing folders are made. The error's text on failure.
std::expected<void, std::string> write_file_atomic(const std::filesystem::path& data, const std::filesystem::path& target,
                                                   std::string_view bytes);

/// Removes the ".part" files under data/media and data/thumbs that no writer is still writing: those
/// a process left when it was killed or lost its power. A temporary name carries its writer's
/// token, and every writer holds a lock named for it in data/writers while it runs (platform
/// writer locks): the files of this process and of any other running one, whatever copy of the
/// program it runs, are kept. A file whose writer's lock is missing or can't be tested (a file
/// system without locks) may still be written: it is kept until it is a day old. The locks of
/// ended writers go too. Returns how many files were removed.
std::size_t remove_leftover_parts(const std::filesystem::path& data);

/// Flushes handed to a DiskFlusher, under way until they are waited for.
class StartedFlush {
public:
    explicit StartedFlush(std::vector<std::filesystem::path> paths);
    /// Waits until every path is flushed; the first error's text.
    std::expected<void, std::string> wait();

private:
    friend class DiskFlusher;
    std::vector<std::filesystem::path> paths_;
    std::vector<std::expected<void, std::string>> outcomes_;
    std::latch done_;
};

/// Threads that flush files and folders to the disk side by side: flushes that wait together share
/// the file system's journal commits and the disk's cache flushes, so a lot of them costs about
/// what one costs. Its threads do what was handed to them, then are stopped and joined when it goes.
class DiskFlusher {
public:
    /// Starts `threads` flushing threads, at least one.
    explicit DiskFlusher(std::size_t threads);
    DiskFlusher(const DiskFlusher&) = delete;
    DiskFlusher& operator=(const DiskFlusher&) = delete;
    ~DiskFlusher();

    /// Hands over the flushes of what was written to each of `paths` (files, or folders' entries)
    /// without waiting for them.
    std::shared_ptr<StartedFlush> start(std::vector<std::filesystem::path> paths);
    /// Flushes every one of `paths` side by side and waits for them; the first error's text.
    std::expected<void, std::string> flush(std::vector<std::filesystem::path> paths);

private:
    struct Task {
        std::shared_ptr<StartedFlush> flush;
        std::size_t index = 0;
    };
    void serve(const std::stop_token& stop);

    std::mutex lock_;
    std::condition_variable_any woken_;
    std::deque<Task> tasks_;
    std::vector<std::jthread> threads_;  ///< last, so that they are joined before the rest goes
};

/// A picture and its thumbnail written under ".part" names, not yet in place. Files that were
/// never placed are removed when it goes.
class PendingArt {
public:
    PendingArt() = default;
    PendingArt(SavedArt saved, const std::filesystem::path& data) : saved_(std::move(saved)), data_(data) {}
    PendingArt(PendingArt&& other) noexcept;
    PendingArt& operator=(PendingArt&& other) noexcept;
    ~PendingArt();

    /// Where the files go, relative to the data folder.
    const SavedArt& saved() const { return saved_; }
    const std::filesystem::path& data() const { return data_; }
    /// Adds a written file and the relative path it goes to.
    void add(std::filesystem::path written, std::string_view target);
    /// Hands the flushes of the files written so far to `flusher`, without waiting for them.
    void start_flush(DiskFlusher& flusher);
    /// Waits until the files written are on the disk, those handed to a flusher included; the
    /// error's text when one can't be.
    std::expected<void, std::string> flush();
    /// Flushes what is not flushed yet, then moves the files into place, the picture first: a name
    /// never stands for a file that a power cut could leave empty or partial. The error's text
    /// when a flush or a move failed.
    std::expected<void, std::string> place();

private:
    void discard() noexcept;

    struct Move {
        std::filesystem::path written;
        std::filesystem::path target;
        bool flushed = false;
    };
    SavedArt saved_;
    std::filesystem::path data_;
    std::vector<Move> moves_;
    std::shared_ptr<StartedFlush> flushing_;  ///< the first `flushing_count_` files, under way
    std::size_t flushing_count_ = 0;
};

/// Flushes the files of all `pending` pictures that are not on the disk yet, side by side, and
/// waits for those handed to the flusher before.
std::expected<void, std::string> flush_art_files(DiskFlusher& flusher, std::span<PendingArt* const> pending);

/// Flushes the folders that the `placed` pictures were moved into, and the folders above them up to
/// `data`, all at once, so their names survive a power cut; done before their rows are committed.
std::expected<void, std::string> flush_art_folders(DiskFlusher& flusher, const std::filesystem::path& data,
                                                   std::span<const SavedArt> placed);

/// A picture's bytes, checked and decoded.
struct CheckedArt {
    bool png = false;  ///< else JPEG
    QImage image;
};

/// Checks that `bytes` are a PNG or JPEG picture within the decoding limits; the error's text when
/// they are not.
std::expected<CheckedArt, std::string> check_art_bytes(std::string_view bytes);

/// Writes the `checked` bytes, as received, for data/media/<folder>/<kind>.<ext> and, for covers and
/// banners, the centred, filled thumbnail as JPEG quality 85 for data/thumbs/<kind>/<thumb_name>.jpg,
/// both not yet in place.
std::expected<PendingArt, std::string> write_art_files(const std::filesystem::path& data, std::string_view folder,
                                                       std::string_view thumb_name, ArtKind kind,
                                                       std::string_view bytes, const CheckedArt& checked);

/// check_art_bytes, then write_art_files.
std::expected<PendingArt, std::string> prepare_art_file(const std::filesystem::path& data, std::string_view folder,
                                                        std::string_view thumb_name, ArtKind kind,
                                                        std::string_view bytes);

/// write_art_files in the folder "steam/<appid>" with the app id as the thumbnail name.
std::expected<PendingArt, std::string> write_steam_art(const std::filesystem::path& data, const ArtJob& job,
                                                       std::string_view bytes, const CheckedArt& checked);

/// prepare_art_file in the folder "steam/<appid>" with the app id as the thumbnail name.
std::expected<PendingArt, std::string> prepare_steam_art(const std::filesystem::path& data, const ArtJob& job,
                                                         std::string_view bytes);

/// prepare_art_file, then the files moved into place.
std::expected<SavedArt, std::string> save_art_file(const std::filesystem::path& data, std::string_view folder,
                                                   std::string_view thumb_name, ArtKind kind, std::string_view bytes);

/// save_art_file in the folder "steam/<appid>" with the app id as the thumbnail name.
std::expected<SavedArt, std::string> save_steam_art(const std::filesystem::path& data, const ArtJob& job,
                                                    std::string_view bytes);

/// How register_art treats a row that already holds a picture.
enum class ArtWrite {
    FillEmpty,  ///< the art run: a stored picture is never replaced
    Replace,    ///< a chosen cover or an import: a saved picture replaces the stored one
};

/// Records `outcome` for the job's game and kind: Saved stores the paths, NoPicture a row without
/// a path (so the run waits 30 days), Failed nothing. A stored path is never replaced with NULL,
/// and with FillEmpty never at all.
storage::Status register_art(storage::Connection& conn, const ArtJob& job, std::string_view source_url,
                             const ArtOutcome& outcome, ArtWrite write = ArtWrite::FillEmpty);

/// Moves `pending` into place and records it for the job. With FillEmpty a row that holds a
/// picture already keeps it, file and row: nothing is moved and the answer is false. Call it inside
/// a write transaction (BEGIN IMMEDIATE), so that no other writer stores a picture between the
/// look at the row and the move; the row is seen by others only once the files are whole and in
/// place. The error's text when a move or the row failed.
std::expected<bool, std::string> store_art(storage::Connection& conn, const ArtJob& job, std::string_view source_url,
                                           PendingArt& pending, ArtWrite write);

/// Store box art of an imported game: downloads `address`, saves it under media/<folder> (its
/// thumbnail named after the folder with "/" as "_") and records it for `game_id`.
std::expected<void, std::string> fetch_art_from_url(HttpGet& http, const std::filesystem::path& data,
                                                    storage::Connection& conn, std::int64_t game_id,
                                                    std::string_view folder, ArtKind kind, std::string_view address);

/// The cover a person picked: downloaded, saved as the Steam app's cover and recorded in place of
/// whatever the game had.
std::expected<void, std::string> save_chosen_cover(HttpGet& http, const std::filesystem::path& data,
                                                   storage::Connection& conn, std::int64_t game_id,
                                                   std::uint32_t appid, std::string_view address);

}  // namespace velto::steam
