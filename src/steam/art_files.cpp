// Art files: downloads with retries, files moved into place whole, thumbnails and media rows.
#include "steam/art_files.hpp"

#include "logging/logging.hpp"
#include "media/image_decode.hpp"
#include "platform/writer_locks.hpp"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

#include <fmt/format.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <latch>
#include <system_error>
#include <thread>

namespace velto::steam {

namespace {

constexpr int MAX_TRIES = 4;
constexpr std::chrono::milliseconds FIRST_BACKOFF{500};
constexpr std::uint64_t MAX_RETRY_AFTER_SECONDS = 120;
constexpr int THUMBNAIL_QUALITY = 85;
// The folders of one picture and its thumbnail, up to the data folder.
constexpr std::size_t CHOSEN_ART_FLUSHERS = 6;
constexpr std::string_view PICTURE_GONE = "That picture is no longer there.";

// The art run fills only what has no picture; a "none found" never empties a stored one.
constexpr std::string_view FILL_EMPTY_SQL =
    "INSERT INTO media_assets (game_id, kind, path, thumb_path, source_url, fetched_at)\n"
    "         VALUES (?1, ?2, ?3, ?4, ?5, ?6)\n"
    "         ON CONFLICT (game_id, kind) DO UPDATE SET path = ?3, thumb_path = ?4, source_url = ?5, fetched_at = ?6\n"
    "         WHERE media_assets.path IS NULL";
// A chosen cover or an import replaces what was stored; it always carries a path.
constexpr std::string_view REPLACE_SQL =
    "INSERT INTO media_assets (game_id, kind, path, thumb_path, source_url, fetched_at)\n"
    "         VALUES (?1, ?2, ?3, ?4, ?5, ?6)\n"
    "         ON CONFLICT (game_id, kind) DO UPDATE SET path = ?3, thumb_path = ?4, source_url = ?5, fetched_at = ?6";

constexpr std::string_view HAS_PICTURE_SQL =
    "SELECT 1 FROM media_assets WHERE game_id = ?1 AND kind = ?2 AND path IS NOT NULL";

// This try's back-off: 500 ms shifted by the failed tries so far, plus the clock's nanoseconds
// modulo 250 as milliseconds of jitter (none before 1970).
std::chrono::milliseconds backoff(int failed_tries) {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    std::chrono::milliseconds jitter{0};
    if (since_epoch.count() > 0) {
        const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count() % 1'000'000'000;
        jitter = std::chrono::milliseconds(nanos % 250);
    }
    return FIRST_BACKOFF * (1 << failed_tries) + jitter;
}

std::string errno_text(int error) { return std::error_code(error, std::generic_category()).message(); }

constexpr std::string_view PART_SUFFIX = ".part";
// Where the writers of the data folder hold their locks.
constexpr std::string_view WRITERS_FOLDER = "writers";

std::filesystem::path writers_folder(const std::filesystem::path& data) { return data / WRITERS_FOLDER; }

// How long an unfinished file is kept when its writer's lock can't tell whether it still runs (its
// lock file is gone, or the file system refuses locks): far longer than any file stays unfinished,
// which is seconds, so only a leftover is ever that old.
constexpr auto UNFINISHED_AT_MOST = std::chrono::hours(24);

// Makes sure this process holds its writer lock in the data folder, made again if it went. Where it
// can't be had, pictures are written all the same: their names still carry this writer's token,
// and a clean-up that can't tell whether a token's writer runs keeps its files for a day.
void hold_writer_lock(const std::filesystem::path& data) {
    static std::atomic<bool> said{false};  // since the lock was last had
    auto held = platform::hold_writer_lock(writers_folder(data));
    if (held) {
        said.store(false);
        return;
    }
    if (said.exchange(true)) return;
    logging::target("velto::steam::art")
        .warn("could not lock {}: {}; pictures are written without the lock, and their unfinished files are "
              "kept for a day by the clean-up of any Velto",
              writers_folder(data).string(), held.error());
}

// A temporary name no other writer of this process or another one uses at the same time, named for
// this process's writer lock in the data folder, which is checked before each name is used:
// "<stem>.<writer token>-<number>.part".
std::filesystem::path temporary_path(const std::filesystem::path& data, const std::filesystem::path& target) {
    static std::atomic<std::uint64_t> next{0};
    hold_writer_lock(data);
    const std::string name =
        fmt::format("{}.{}-{}{}", target.stem().string(), platform::writer_token(), next.fetch_add(1), PART_SUFFIX);
    return target.parent_path() / name;
}

// The writer a temporary name is named for, or nothing when the name is not one of temporary_path's.
std::optional<std::string_view> part_writer(std::string_view name) {
    name.remove_suffix(PART_SUFFIX.size());
    const std::size_t dot = name.rfind('.');
    const std::size_t dash = name.rfind('-');
    if (dot == std::string_view::npos || dash == std::string_view::npos || dash < dot) return std::nullopt;
    return name.substr(dot + 1, dash - dot - 1);
}

bool written_within(const std::filesystem::directory_entry& file, std::chrono::hours age) {
    std::error_code error;
    const auto written = file.last_write_time(error);
    return error || std::filesystem::file_time_type::clock::now() - written < age;
}

// Whether the writer a temporary name is named for may still be writing it: its lock is held, or
// can't tell and the file is young. Earlier versions named their files for their process id,
// without a lock: such a file is kept while a process of that id runs, and this process writes no
// such names.
bool is_still_written(const std::filesystem::path& data, const std::filesystem::directory_entry& file) {
    const std::string name = file.path().filename().string();
    const auto writer = part_writer(name);
    if (!writer) return false;
    if (platform::is_writer_token(*writer)) {
        switch (platform::writer_state(writers_folder(data), *writer)) {
            case platform::WriterState::Running: return true;
            case platform::WriterState::Ended: return false;
            case platform::WriterState::Unknown: return written_within(file, UNFINISHED_AT_MOST);
        }
    }
    pid_t pid = 0;
    const auto [at, error] = std::from_chars(writer->data(), writer->data() + writer->size(), pid);
    if (error != std::errc() || at != writer->data() + writer->size() || pid <= 0 || pid == ::getpid()) return false;
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

// Waits until what was written to `path` (a file or a folder's entries) is on the disk.
std::expected<void, std::string> flush_to_disk(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(errno_text(errno));
    const int flushed = ::fdatasync(fd);
    const int error = errno;
    ::close(fd);
    if (flushed != 0) return std::unexpected(errno_text(error));
    return {};
}

// Writes `bytes` to a new file at `path` and starts putting them on the disk without waiting:
// the flush before the file is moved into place then has little left to wait for.
std::expected<void, std::string> write_all(const std::filesystem::path& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return std::unexpected(errno_text(errno));
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            return std::unexpected(errno_text(error));
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    if (::close(fd) != 0) return std::unexpected(errno_text(errno));
    return {};
}

// Writes `bytes` under a temporary name beside `target`, making missing folders; the name written.
std::expected<std::filesystem::path, std::string> write_part(const std::filesystem::path& data,
                                                             const std::filesystem::path& target, std::string_view bytes) {
    std::error_code error;
    if (target.has_parent_path()) {
        std::filesystem::create_directories(target.parent_path(), error);
        if (error) return std::unexpected(error.message());
    }
    const std::filesystem::path part = temporary_path(data, target);
    if (auto written = write_all(part, bytes); !written) {
        std::filesystem::remove(part, error);
        return std::unexpected(written.error());
    }
    return part;
}

std::expected<void, std::string> move_into_place(const std::filesystem::path& part, const std::filesystem::path& target) {
    std::error_code error;
    std::filesystem::rename(part, target, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(part, ignored);
        return std::unexpected(error.message());
    }
    return {};
}

// The box-sized centre of `image` scaled to fill the box.
QImage fill_box(const QImage& image, ThumbnailBox box) {
    const double factor = std::max(static_cast<double>(box.width) / image.width(),
                                   static_cast<double>(box.height) / image.height());
    const int width = std::max(1, static_cast<int>(std::lround(image.width() * factor)));
    const int height = std::max(1, static_cast<int>(std::lround(image.height() * factor)));
    const QImage scaled = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const bool taller = static_cast<std::int64_t>(box.height) * width < static_cast<std::int64_t>(box.width) * height;
    const int x = taller ? 0 : (width - box.width) / 2;
    const int y = taller ? (height - box.height) / 2 : 0;
    return scaled.copy(x, y, box.width, box.height).convertToFormat(QImage::Format_RGB888);
}

std::expected<std::string, std::string> encode_jpeg(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(THUMBNAIL_QUALITY);
    if (!writer.write(image)) return std::unexpected(writer.errorString().toStdString());
    return bytes.toStdString();
}

std::expected<void, std::string> download_save_register(HttpGet& http, storage::Connection& conn,
                                                        std::string_view address, const ArtJob& job,
                                                        const auto& prepare) {
    const std::atomic<bool> never{false};
    auto body = download_with_retry(http, address, never, sleep_for);
    if (!body) return std::unexpected(body.error());
    if (!*body) return std::unexpected(std::string(PICTURE_GONE));
    auto pending = prepare(**body);
    if (!pending) return std::unexpected(pending.error());
    DiskFlusher flusher(CHOSEN_ART_FLUSHERS);
    PendingArt* files = &*pending;
    if (auto flushed = flush_art_files(flusher, std::span(&files, 1)); !flushed) return std::unexpected(flushed.error());
    // Files and row under the write lock, so an art run under way sees the row and keeps the files.
    auto tx = storage::Transaction::begin(conn);
    if (!tx) return std::unexpected(tx.error().message);
    if (auto stored = store_art(conn, job, address, *pending, ArtWrite::Replace); !stored)
        return std::unexpected(stored.error());
    if (auto flushed = flush_art_folders(flusher, pending->data(), std::span(&pending->saved(), 1)); !flushed)
        return std::unexpected(flushed.error());
    if (auto committed = tx->commit(); !committed) return std::unexpected(committed.error().message);
    return {};
}

}  // namespace

std::string_view art_kind_text(ArtKind kind) {
    switch (kind) {
        case ArtKind::Cover: return "cover";
        case ArtKind::Banner: return "banner";
        case ArtKind::Background: return "background";
        case ArtKind::Logo: return "logo";
    }
    return "cover";
}

std::string_view art_kind_printed(ArtKind kind) {
    switch (kind) {
        case ArtKind::Cover: return "Cover";
        case ArtKind::Banner: return "Banner";
        case ArtKind::Background: return "Background";
        case ArtKind::Logo: return "Logo";
    }
    return "Cover";
}

std::optional<ThumbnailBox> thumbnail_box(ArtKind kind) {
    if (kind == ArtKind::Cover) return ThumbnailBox{400, 600};
    if (kind == ArtKind::Banner) return ThumbnailBox{690, 322};
    return std::nullopt;
}

Download download_with_retry(HttpGet& http, std::string_view address, const std::atomic<bool>& cancel,
                             const Sleeper& sleep) {
    std::string last_error;
    for (int tries = 0; tries < MAX_TRIES;) {
        if (cancel.load()) return std::unexpected(std::string("cancelled"));
        const auto wait = backoff(tries);
        auto answer = http.http_get(address, PICTURE_LIMIT);
        ++tries;
        if (!answer) {
            if (answer.error().starts_with(net::BODY_LIMIT_ERROR)) return std::unexpected(std::string("file is too large"));
            // An address the client refuses (a scheme other than https, say) stays refused.
            if (answer.error().starts_with(net::REFUSED_REQUEST_ERROR) ||
                answer.error().starts_with(net::REFUSED_REDIRECT_ERROR))
                return std::unexpected(std::move(answer.error()));
            last_error = std::move(answer.error());
            sleep(wait);
            continue;
        }
        const int status = answer->status;
        if (status == 403 || status == 404 || status == 410) return std::optional<std::string>();
        if (status == 200) return std::optional<std::string>(std::move(answer->body));
        if (status == 429 || status >= 500) {
            last_error = fmt::format("status {}", status);
            if (answer->retry_after) {
                sleep(std::chrono::seconds(std::min(*answer->retry_after, MAX_RETRY_AFTER_SECONDS)));
            } else {
                sleep(wait);
            }
            continue;
        }
        return std::unexpected(fmt::format("status {}", status));
    }
    return std::unexpected(fmt::format("gave up after {} tries: {}", MAX_TRIES, last_error));
}

std::size_t remove_leftover_parts(const std::filesystem::path& data) {
    // This process's own lock made again first if it went, so that the others' clean-ups see it.
    hold_writer_lock(data);
    std::size_t removed = 0;
    for (const char* folder : {"media", "thumbs"}) {
        std::error_code error;
        std::filesystem::recursive_directory_iterator entries(data / folder, error);
        for (const std::filesystem::recursive_directory_iterator end; !error && entries != end; entries.increment(error)) {
            const std::string name = entries->path().filename().string();
            std::error_code ignored;
            if (!name.ends_with(PART_SUFFIX) || !entries->is_regular_file(ignored) || is_still_written(data, *entries))
                continue;
            if (std::filesystem::remove(entries->path(), ignored)) ++removed;
        }
    }
    // The locks of writers that ended go after their files: a file whose writer's lock is gone is
    // kept for a day more.
    platform::remove_ended_writer_locks(writers_folder(data));
    return removed;
}

std::expected<void, std::string> write_file_atomic(const std::filesystem::path& data, const std::filesystem::path& target,
                                                   std::string_view bytes) {
    auto part = write_part(data, target, bytes);
    if (!part) return std::unexpected(part.error());
    // On the disk before it is moved into place, so the name never stands for an empty file.
    if (auto flushed = flush_to_disk(*part); !flushed) {
        std::error_code ignored;
        std::filesystem::remove(*part, ignored);
        return flushed;
    }
    return move_into_place(*part, target);
}

PendingArt::PendingArt(PendingArt&& other) noexcept
    : saved_(std::move(other.saved_)),
      data_(std::move(other.data_)),
      moves_(std::exchange(other.moves_, {})),
      flushing_(std::move(other.flushing_)),
      flushing_count_(std::exchange(other.flushing_count_, 0)) {}

PendingArt& PendingArt::operator=(PendingArt&& other) noexcept {
    if (this != &other) {
        discard();
        saved_ = std::move(other.saved_);
        data_ = std::move(other.data_);
        moves_ = std::exchange(other.moves_, {});
        flushing_ = std::move(other.flushing_);
        flushing_count_ = std::exchange(other.flushing_count_, 0);
    }
    return *this;
}

PendingArt::~PendingArt() { discard(); }

void PendingArt::discard() noexcept {
    for (const Move& move : moves_) {
        std::error_code ignored;
        std::filesystem::remove(move.written, ignored);
    }
    moves_.clear();
    // A flush still under way finds its file gone, which nobody waits to hear.
    flushing_.reset();
    flushing_count_ = 0;
}

void PendingArt::add(std::filesystem::path written, std::string_view target) {
    moves_.push_back({std::move(written), data_ / target, false});
}

void PendingArt::start_flush(DiskFlusher& flusher) {
    if (flushing_) return;
    std::vector<std::filesystem::path> files;
    for (const Move& move : moves_)
        if (!move.flushed) files.push_back(move.written);
    if (files.empty()) return;
    flushing_ = flusher.start(std::move(files));
    flushing_count_ = moves_.size();
}

std::expected<void, std::string> PendingArt::flush() {
    if (flushing_) {
        const std::size_t started = std::exchange(flushing_count_, 0);
        auto flushed = std::exchange(flushing_, nullptr)->wait();
        if (!flushed) return flushed;
        for (std::size_t i = 0; i < started; ++i) moves_[i].flushed = true;
    }
    for (Move& move : moves_) {
        if (move.flushed) continue;
        if (auto flushed = flush_to_disk(move.written); !flushed) return flushed;
        move.flushed = true;
    }
    return {};
}

std::expected<void, std::string> PendingArt::place() {
    std::expected<void, std::string> placed = flush();
    for (const Move& move : moves_) {
        if (placed) {
            placed = move_into_place(move.written, move.target);
        } else {
            std::error_code ignored;
            std::filesystem::remove(move.written, ignored);
        }
    }
    moves_.clear();
    return placed;
}

StartedFlush::StartedFlush(std::vector<std::filesystem::path> paths)
    : paths_(std::move(paths)), outcomes_(paths_.size()), done_(static_cast<std::ptrdiff_t>(paths_.size())) {}

std::expected<void, std::string> StartedFlush::wait() {
    done_.wait();
    for (auto& outcome : outcomes_)
        if (!outcome) return outcome;
    return {};
}

DiskFlusher::DiskFlusher(std::size_t threads) {
    threads = std::max<std::size_t>(threads, 1);
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i)
        threads_.emplace_back([this](const std::stop_token& stop) { serve(stop); });
}

DiskFlusher::~DiskFlusher() {
    for (std::jthread& thread : threads_) thread.request_stop();
    threads_.clear();
}

void DiskFlusher::serve(const std::stop_token& stop) {
    for (;;) {
        Task task;
        {
            std::unique_lock guard(lock_);
            // Once asked to stop, what was handed over is still done: someone may wait for it.
            if (!woken_.wait(guard, stop, [this] { return !tasks_.empty(); })) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        StartedFlush& flush = *task.flush;
        flush.outcomes_[task.index] = flush_to_disk(flush.paths_[task.index]);
        flush.done_.count_down();
    }
}

std::shared_ptr<StartedFlush> DiskFlusher::start(std::vector<std::filesystem::path> paths) {
    auto flush = std::make_shared<StartedFlush>(std::move(paths));
    {
        std::lock_guard guard(lock_);
        for (std::size_t i = 0; i < flush->paths_.size(); ++i) tasks_.push_back({flush, i});
    }
    woken_.notify_all();
    return flush;
}

std::expected<void, std::string> DiskFlusher::flush(std::vector<std::filesystem::path> paths) {
    return start(std::move(paths))->wait();
}

std::expected<void, std::string> flush_art_files(DiskFlusher& flusher, std::span<PendingArt* const> pending) {
    for (PendingArt* art : pending) art->start_flush(flusher);
    for (PendingArt* art : pending)
        if (auto flushed = art->flush(); !flushed) return flushed;
    return {};
}

std::expected<void, std::string> flush_art_folders(DiskFlusher& flusher, const std::filesystem::path& data,
                                                   std::span<const SavedArt> placed) {
    // Each folder from the one a file went into up to the data folder: a folder made for this
    // picture needs its own name kept as well.
    std::vector<std::filesystem::path> folders;
    const auto add_with_parents = [&](std::string_view relative) {
        for (std::filesystem::path folder = std::filesystem::path(relative).parent_path(); !folder.empty();
             folder = folder.parent_path())
            folders.push_back(data / folder);
    };
    for (const SavedArt& art : placed) {
        add_with_parents(art.path);
        if (art.thumb_path) add_with_parents(*art.thumb_path);
    }
    if (folders.empty()) return {};
    folders.push_back(data);
    std::ranges::sort(folders);
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    return flusher.flush(std::move(folders));
}

std::expected<CheckedArt, std::string> check_art_bytes(std::string_view bytes) {
    const auto type = media::sniff_image_type(bytes);
    if (!type) return std::unexpected(std::string("not a picture"));
    if (*type != media::ImageType::Png && *type != media::ImageType::Jpeg)
        return std::unexpected(fmt::format("unsupported picture type {}", media::image_type_name(*type)));
    auto image = media::decode_downloaded_image(bytes);
    if (!image) return std::unexpected(image.error());
    return CheckedArt{*type == media::ImageType::Png, std::move(*image)};
}

std::expected<PendingArt, std::string> write_art_files(const std::filesystem::path& data, std::string_view folder,
                                                       std::string_view thumb_name, ArtKind kind,
                                                       std::string_view bytes, const CheckedArt& checked) {
    SavedArt saved;
    saved.path = fmt::format("media/{}/{}.{}", folder, art_kind_text(kind), checked.png ? "png" : "jpg");
    const auto box = thumbnail_box(kind);
    if (box) saved.thumb_path = fmt::format("thumbs/{}/{}.jpg", art_kind_text(kind), thumb_name);
    PendingArt pending(saved, data);
    auto picture = write_part(data, data / saved.path, bytes);
    if (!picture) return std::unexpected(picture.error());
    pending.add(std::move(*picture), saved.path);
    if (!box) return pending;

    auto jpeg = encode_jpeg(fill_box(checked.image, *box));
    if (!jpeg) return std::unexpected(jpeg.error());
    auto thumb = write_part(data, data / *saved.thumb_path, *jpeg);
    if (!thumb) return std::unexpected(thumb.error());
    pending.add(std::move(*thumb), *saved.thumb_path);
    return pending;
}

std::expected<PendingArt, std::string> prepare_art_file(const std::filesystem::path& data, std::string_view folder,
                                                        std::string_view thumb_name, ArtKind kind,
                                                        std::string_view bytes) {
    auto checked = check_art_bytes(bytes);
    if (!checked) return std::unexpected(checked.error());
    return write_art_files(data, folder, thumb_name, kind, bytes, *checked);
}

std::expected<PendingArt, std::string> write_steam_art(const std::filesystem::path& data, const ArtJob& job,
                                                       std::string_view bytes, const CheckedArt& checked) {
    return write_art_files(data, fmt::format("steam/{}", job.appid), std::to_string(job.appid), job.kind, bytes,
                           checked);
}

std::expected<PendingArt, std::string> prepare_steam_art(const std::filesystem::path& data, const ArtJob& job,
                                                         std::string_view bytes) {
    auto checked = check_art_bytes(bytes);
    if (!checked) return std::unexpected(checked.error());
    return write_steam_art(data, job, bytes, *checked);
}

std::expected<SavedArt, std::string> save_art_file(const std::filesystem::path& data, std::string_view folder,
                                                   std::string_view thumb_name, ArtKind kind, std::string_view bytes) {
    auto pending = prepare_art_file(data, folder, thumb_name, kind, bytes);
    if (!pending) return std::unexpected(pending.error());
    if (auto placed = pending->place(); !placed) return std::unexpected(placed.error());
    return pending->saved();
}

std::expected<SavedArt, std::string> save_steam_art(const std::filesystem::path& data, const ArtJob& job,
                                                    std::string_view bytes) {
    return save_art_file(data, fmt::format("steam/{}", job.appid), std::to_string(job.appid), job.kind, bytes);
}

storage::Status register_art(storage::Connection& conn, const ArtJob& job, std::string_view source_url,
                             const ArtOutcome& outcome, ArtWrite write) {
    if (outcome.kind == ArtOutcome::Kind::Failed) return {};
    const bool saved = outcome.kind == ArtOutcome::Kind::Saved;
    auto stmt = conn.prepare(saved && write == ArtWrite::Replace ? REPLACE_SQL : FILL_EMPTY_SQL);
    if (!stmt) return std::unexpected(stmt.error());
    const std::optional<std::string> path = saved ? std::optional(outcome.saved.path) : std::nullopt;
    const std::optional<std::string> thumb = saved ? outcome.saved.thumb_path : std::nullopt;
    if (auto bound = stmt->bind_all(job.game_id, art_kind_text(job.kind), path, thumb, source_url, unix_now()); !bound)
        return std::unexpected(bound.error());
    if (auto ran = stmt->run(); !ran) return std::unexpected(ran.error());
    return {};
}

std::expected<bool, std::string> store_art(storage::Connection& conn, const ArtJob& job, std::string_view source_url,
                                           PendingArt& pending, ArtWrite write) {
    if (write == ArtWrite::FillEmpty) {
        auto stored = conn.query_value<std::int64_t>(HAS_PICTURE_SQL, job.game_id, art_kind_text(job.kind));
        if (!stored) return std::unexpected(stored.error().message);
        if (*stored) return false;  // chosen or saved since the run began: kept, and these files go
    }
    if (auto placed = pending.place(); !placed) return std::unexpected(placed.error());
    auto recorded = register_art(conn, job, source_url, ArtOutcome::saved_as(pending.saved()), write);
    if (!recorded) return std::unexpected(recorded.error().message);
    return true;
}

std::expected<void, std::string> fetch_art_from_url(HttpGet& http, const std::filesystem::path& data,
                                                    storage::Connection& conn, std::int64_t game_id,
                                                    std::string_view folder, ArtKind kind, std::string_view address) {
    std::string thumb_name(folder);
    std::ranges::replace(thumb_name, '/', '_');
    return download_save_register(http, conn, address, ArtJob{game_id, 0, kind}, [&](std::string_view bytes) {
        return prepare_art_file(data, folder, thumb_name, kind, bytes);
    });
}

std::expected<void, std::string> save_chosen_cover(HttpGet& http, const std::filesystem::path& data,
                                                   storage::Connection& conn, std::int64_t game_id,
                                                   std::uint32_t appid, std::string_view address) {
    const ArtJob job{game_id, appid, ArtKind::Cover};
    return download_save_register(http, conn, address, job,
                                  [&](std::string_view bytes) { return prepare_steam_art(data, job, bytes); });
}

}  // namespace velto::steam
