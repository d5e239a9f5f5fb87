// Art files: downloads with their retries and waits, files moved into place whole, the saved
// picture and its thumbnail, and the rules of the media rows.
#include "steam/art_files.hpp"

#include "art_fixture.hpp"
#include "steam/art_run.hpp"
#include "steam/shots.hpp"
#include "steam/trailers.hpp"
#include "support/picture_bytes.hpp"

#include <QImage>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

// The files and folders this process flushes to the disk while the recording is on, by the name
// each had then, and the files it renames (writer locks aside), in the order they happened: stand-ins at the edge of
// the machine that pass every call on to the system.
namespace {
struct FileEvent {
    enum Kind { Flush, Rename, Commit } kind;
    std::filesystem::path path;  ///< Flush: what was flushed; Rename: the new name
    std::filesystem::path from;  ///< Rename: the old name
};
std::mutex flushed_lock;
std::vector<std::filesystem::path> flushed;
std::vector<FileEvent> file_events;
std::atomic<bool> recording_flushes{false};
/// While set, every flush of a folder fails as a disk that gave up would fail it.
std::atomic<bool> failing_folder_flushes{false};
/// Called on the renaming thread at each recorded rename, before it is recorded.
std::function<void()> on_rename;

void record(FileEvent event) {
    std::lock_guard guard(flushed_lock);
    if (event.kind == FileEvent::Flush) flushed.push_back(event.path);
    file_events.push_back(std::move(event));
}
}  // namespace

// A flush is recorded once it is done, as a flush running on another thread may not be yet.
extern "C" int fdatasync(int fd) {
    static const auto system_call = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fdatasync"));
    struct stat file {};
    if (failing_folder_flushes.load() && ::fstat(fd, &file) == 0 && S_ISDIR(file.st_mode)) {
        errno = EIO;
        return -1;
    }
    const int done = system_call(fd);
    if (done == 0 && recording_flushes.load()) {
        std::error_code error;
        record({FileEvent::Flush, std::filesystem::read_symlink(fmt::format("/proc/self/fd/{}", fd), error), {}});
    }
    return done;
}

extern "C" int rename(const char* from, const char* to) noexcept {
    static const auto system_call = reinterpret_cast<int (*)(const char*, const char*)>(dlsym(RTLD_NEXT, "rename"));
    const int renamed = system_call(from, to);
    // A writer lock that takes its name holds no data: nothing needs it on the disk.
    if (std::filesystem::path(to).parent_path().filename() == "writers") return renamed;
    if (renamed == 0 && recording_flushes.load() && on_rename) on_rename();
    if (renamed == 0 && recording_flushes.load())
        record({FileEvent::Rename, std::filesystem::canonical(to), std::filesystem::weakly_canonical(from)});
    return renamed;
}

namespace velto::steam {
namespace {

using namespace std::chrono_literals;
using test::HttpTestResponse;

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

bool near(QRgb pixel, QColor want) {
    return std::abs(qRed(pixel) - want.red()) < 40 && std::abs(qGreen(pixel) - want.green()) < 40 &&
           std::abs(qBlue(pixel) - want.blue()) < 40;
}

class ArtFilesTest : public test::ArtLibraryTest {
protected:
    // Answers `path` with the statuses in order, the last one repeated.
    void script(const std::string& path, std::vector<HttpTestResponse> answers) {
        auto calls = std::make_shared<std::atomic<std::size_t>>(0);
        on(path, [answers, calls](const test::HttpTestRequest&) {
            return answers[std::min(calls->fetch_add(1), answers.size() - 1)];
        });
    }
    Download download(const std::string& path) { return download_with_retry(http(), server_.url(path), cancel, sleeper.sleeper()); }

    // One screenshot of a new game through the screenshot run's workers.
    storage::Status run_one_screenshot(ArtProgress& progress) {
        const std::int64_t game = add_game("Game", "570");
        on("/ss/a.png", HttpTestResponse::text(200, test::png_bytes(4, 4)));
        conn.execute("INSERT INTO screenshots (game_id, ordinal, url) VALUES (?, 0, ?)", game, server_.url("/ss/a.png"))
            .value();
        auto shots = pending_screenshots(conn).value();
        EXPECT_EQ(shots.size(), 1u);
        ScreenshotQueue queue;
        queue.items.assign(shots.begin(), shots.end());
        const Sleeper sleep = [](std::chrono::milliseconds) {};
        return run_screenshot_workers(queue, progress, http(), sleep, data, conn);
    }

    std::atomic<bool> cancel{false};
    test::RecordingSleeper sleeper;
};

HttpTestResponse status(int code) { return HttpTestResponse::text(code, "x"); }
HttpTestResponse retry_after(int code, const char* seconds) {
    return {.status = code, .headers = {{"Retry-After", seconds}}, .body = ""};
}

TEST_F(ArtFilesTest, DownloadsRetryWithTheirWaits) {
    struct Case {
        const char* name;
        std::vector<HttpTestResponse> answers;
        Download expected;
        std::size_t requests;
        std::vector<std::pair<int, int>> waits_ms;  // each wait within [low, high]
    };
    const std::vector<Case> cases = {
        {"404 is no picture", {status(404)}, std::optional<std::string>(), 1, {}},
        {"410 is no picture", {status(410)}, std::optional<std::string>(), 1, {}},
        {"503 three times, then the body",
         {status(503), status(503), status(503), status(200)},
         std::optional<std::string>("x"),
         4,
         {{500, 749}, {1000, 1249}, {2000, 2249}}},
        {"503 four times",
         {status(503)},
         std::unexpected(std::string("gave up after 4 tries: status 503")),
         4,
         {{500, 749}, {1000, 1249}, {2000, 2249}, {4000, 4249}}},
        {"retry time capped at 120 s", {retry_after(429, "300"), status(200)}, std::optional<std::string>("x"), 2,
         {{120'000, 120'000}}},
        {"retry time of 7 s on a 5xx", {retry_after(502, "7"), status(200)}, std::optional<std::string>("x"), 2,
         {{7'000, 7'000}}},
        {"401 at once", {status(401)}, std::unexpected(std::string("status 401")), 1, {}},
        {"a redirect status without a place", {status(302)}, std::unexpected(std::string("status 302")), 1, {}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = fmt::format("/case/{}", n++);
        script(path, c.answers);
        sleeper.waits->clear();
        EXPECT_EQ(download(path), c.expected);
        EXPECT_EQ(targets(path).size(), c.requests);
        ASSERT_EQ(sleeper.waits->size(), c.waits_ms.size());
        for (std::size_t i = 0; i < c.waits_ms.size(); ++i) {
            EXPECT_GE(sleeper.waits->at(i).count(), c.waits_ms[i].first);
            EXPECT_LE(sleeper.waits->at(i).count(), c.waits_ms[i].second);
        }
    }
}

TEST_F(ArtFilesTest, DownloadsStopOnCancelRefusalAndSize) {
    cancel = true;
    EXPECT_EQ(download("/any"), Download(std::unexpected(std::string("cancelled"))));
    EXPECT_TRUE(server_.requests().empty());
    cancel = false;

    // A transport failure is tried four times; an address the client refuses is not tried again.
    const std::string dead = fmt::format("http://127.0.0.1:{}/x.jpg", testing::unused_loopback_port());
    auto failed = download_with_retry(http(), dead, cancel, sleeper.sleeper());
    EXPECT_EQ(failed.error(), fmt::format("gave up after 4 tries: error sending request for url ({})", dead));
    sleeper.waits->clear();
    for (const char* address : {"ftp://127.0.0.1/x.jpg", "http://example.org/x.jpg"}) {
        EXPECT_TRUE(download_with_retry(http(), address, cancel, sleeper.sleeper()).error().starts_with("builder error"));
    }
    on("/away", HttpTestResponse::redirect(302, "http://example.org/x.jpg"));
    EXPECT_TRUE(download("/away").error().starts_with("error following redirect"));
    EXPECT_TRUE(sleeper.waits->empty());

    on("/exact", HttpTestResponse::text(200, std::string(PICTURE_LIMIT, 'x')));
    EXPECT_EQ(download("/exact")->value().size(), PICTURE_LIMIT);
    for (bool chunked : {false, true}) {
        on("/big", {.status = 200, .headers = {}, .body = std::string(PICTURE_LIMIT + 1, 'x'), .chunked = chunked});
        EXPECT_EQ(download("/big"), Download(std::unexpected(std::string("file is too large"))));
    }
}

TEST_F(ArtFilesTest, ACoverIsSavedWithItsCentredThumbnail) {
    // Three columns: red, then the quadrants the thumbnail must show, then white.
    QImage picture(1200, 600, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QColor quadrants[2][2] = {{Qt::green, Qt::yellow}, {Qt::blue, Qt::magenta}};
    for (int y = 0; y < 600; ++y)
        for (int x = 400; x < 1200; ++x)
            picture.setPixel(x, y, x >= 800 ? qRgb(255, 255, 255) : quadrants[y >= 300][x >= 600].rgb());
    const std::string bytes = testing::picture_bytes(picture, "JPG", 95);

    const auto saved = save_steam_art(data, {1, 440, ArtKind::Cover}, bytes);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(*saved, (SavedArt{"media/steam/440/cover.jpg", "thumbs/cover/440.jpg"}));
    EXPECT_EQ(read_file(data / "media/steam/440/cover.jpg"), bytes);
    const QImage thumb(QString::fromStdString((data / "thumbs/cover/440.jpg").string()));
    ASSERT_EQ(thumb.size(), QSize(400, 600));
    for (int qy = 0; qy < 2; ++qy)
        for (int qx = 0; qx < 2; ++qx) {
            EXPECT_TRUE(near(thumb.pixel(10 + qx * 380, 10 + qy * 580), quadrants[qy][qx])) << qx << "," << qy;
            EXPECT_TRUE(near(thumb.pixel(100 + qx * 200, 150 + qy * 300), quadrants[qy][qx])) << qx << "," << qy;
        }

    // A banner is cut from the middle rows; a logo has no thumbnail; the bytes decide the extension.
    const auto banner = save_steam_art(data, {1, 440, ArtKind::Banner}, test::jpeg_bytes(1000, 1000));
    ASSERT_TRUE(banner) << banner.error();
    EXPECT_EQ(QImage(QString::fromStdString((data / *banner->thumb_path).string())).size(), QSize(690, 322));
    const auto logo = save_steam_art(data, {1, 440, ArtKind::Logo}, test::png_bytes(50, 20));
    EXPECT_EQ(*logo, (SavedArt{"media/steam/440/logo.png", std::nullopt}));
    EXPECT_FALSE(std::filesystem::exists(data / "thumbs/logo"));
}

TEST_F(ArtFilesTest, WhatIsNoUsablePictureIsRefusedAndNothingWritten) {
    const std::string png = test::png_bytes(40, 40);
    struct Case {
        const char* name;
        std::string bytes;
        std::string error_start;
    };
    const Case cases[] = {
        {"html", "<html>Not here</html>", "not a picture"},
        {"gif", "GIF89a\x01\x00\x01\x00", "unsupported picture type Gif"},
        {"webp", std::string("RIFF\0\0\0\0WEBPVP8 ", 16), "unsupported picture type WebP"},
        {"truncated png", png.substr(0, png.size() / 2), ""},
        {"wider than 16384", test::png_header(16'385, 10), "the picture is 16385 x 10 pixels, over the limit"},
        {"over 100 megapixels", test::png_header(10'001, 10'000), "the picture is 10001 x 10000 pixels, over the limit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto saved = save_steam_art(data, {1, 7, ArtKind::Cover}, c.bytes);
        ASSERT_FALSE(saved);
        EXPECT_FALSE(saved.error().empty());
        EXPECT_TRUE(saved.error().starts_with(c.error_start)) << saved.error();
        EXPECT_FALSE(std::filesystem::exists(data / "media"));
    }
}

TEST_F(ArtFilesTest, WritersOfOneFileNeverShareATemporaryName) {
    const auto target = data / "media/steam/440/cover.jpg";
    std::atomic<int> failures{0};
    const auto writer = [&](char fill) {
        const std::string bytes(200'000, fill);
        for (int i = 0; i < 100; ++i)
            if (!write_file_atomic(data, target, bytes)) ++failures;
    };
    std::jthread a(writer, 'a'), b(writer, 'b');
    a.join();
    b.join();
    EXPECT_EQ(failures, 0);
    const std::string content = read_file(target);
    EXPECT_TRUE(content == std::string(200'000, 'a') || content == std::string(200'000, 'b'));
    for (const auto& entry : std::filesystem::directory_iterator(target.parent_path()))
        EXPECT_EQ(entry.path().filename(), "cover.jpg");
}

TEST_F(ArtFilesTest, MediaRowsNeverLoseAStoredPicture) {
    const std::int64_t game = add_game("Game", "440");
    const ArtJob job{game, 440, ArtKind::Cover};
    const auto saved = [](const char* path) { return ArtOutcome::saved_as({path, "thumbs/cover/440.jpg"}); };
    struct Case {
        const char* name;
        std::optional<ArtOutcome> before;  // applied first by the art run
        ArtOutcome outcome;
        ArtWrite write;
        std::optional<std::string> path;  // what the row holds after; none: no row
    };
    const Case cases[] = {
        {"none found makes a row without a path", {}, ArtOutcome::no_picture(), ArtWrite::FillEmpty, std::nullopt},
        {"a saved picture fills a row without one", ArtOutcome::no_picture(), saved("a.jpg"), ArtWrite::FillEmpty, "a.jpg"},
        {"none found keeps a stored picture", saved("a.jpg"), ArtOutcome::no_picture(), ArtWrite::FillEmpty, "a.jpg"},
        {"the art run keeps the first picture", saved("a.jpg"), saved("b.jpg"), ArtWrite::FillEmpty, "a.jpg"},
        {"a chosen cover replaces it", saved("a.jpg"), saved("b.jpg"), ArtWrite::Replace, "b.jpg"},
        {"none found never empties a chosen cover", saved("a.jpg"), ArtOutcome::no_picture(), ArtWrite::Replace, "a.jpg"},
        {"a failure writes nothing", {}, ArtOutcome::failed("status 500"), ArtWrite::FillEmpty, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        conn.execute("DELETE FROM media_assets").value();
        if (c.before) {
            ASSERT_TRUE(register_art(conn, job, "first", *c.before));
        }
        ASSERT_TRUE(register_art(conn, job, "second", c.outcome, c.write));
        const bool row_expected = c.before || c.outcome.kind != ArtOutcome::Kind::Failed;
        EXPECT_EQ(count("SELECT count(*) FROM media_assets"), row_expected ? 1 : 0);
        if (!row_expected) continue;
        EXPECT_EQ(conn.query_value<std::optional<std::string>>("SELECT path FROM media_assets").value().value(), c.path);
        EXPECT_EQ(count("SELECT count(*) FROM media_assets WHERE kind = 'cover' AND fetched_at > 0"), 1);
    }
}

// A power cut after the row is committed never leaves it naming an empty file: the picture and
// its thumbnail are on the disk under their ".part" names before they move into place.
TEST_F(ArtFilesTest, FilesAreFlushedBeforeTheyMoveIntoPlace) {
    {
        std::lock_guard guard(flushed_lock);
        flushed.clear();  // what the tests before this one recorded
    }
    recording_flushes = true;
    const auto saved = save_steam_art(data, {1, 440, ArtKind::Cover}, test::jpeg_bytes(60, 90));
    recording_flushes = false;
    ASSERT_TRUE(saved) << saved.error();
    std::vector<std::filesystem::path> folders;
    for (const auto& name : flushed) {
        EXPECT_EQ(name.extension(), ".part") << name;
        folders.push_back(name.parent_path());
    }
    const auto folder = [&](const char* relative) { return std::filesystem::canonical(data / relative); };
    EXPECT_EQ(folders, (std::vector{folder("media/steam/440"), folder("thumbs/cover")}));
}

TEST_F(ArtFilesTest, ImportedArtAndChosenCoversAreSavedAndRecorded) {
    const std::int64_t game = add_game("Game", "1207", 2);
    on("/box.jpg", HttpTestResponse::text(200, test::jpeg_bytes(300, 200)));
    ASSERT_TRUE(fetch_art_from_url(http(), data, conn, game, "gog/1207", ArtKind::Banner, server_.url("/box.jpg")));
    EXPECT_TRUE(std::filesystem::exists(data / "thumbs/banner/gog_1207.jpg"));
    EXPECT_EQ(conn.query_value<std::string>("SELECT path FROM media_assets WHERE kind = 'banner'").value(),
              "media/gog/1207/banner.jpg");

    on("/gone.jpg", HttpTestResponse::text(404, ""));
    EXPECT_EQ(save_chosen_cover(http(), data, conn, game, 440, server_.url("/gone.jpg")).error(),
              "That picture is no longer there.");
    ASSERT_TRUE(register_art(conn, {game, 440, ArtKind::Cover}, "run", ArtOutcome::saved_as({"old.jpg", {}})));
    on("/chosen.png", HttpTestResponse::text(200, test::png_bytes(60, 90)));
    ASSERT_TRUE(save_chosen_cover(http(), data, conn, game, 440, server_.url("/chosen.png")));
    EXPECT_EQ(conn.query_value<std::string>("SELECT path || ' ' || thumb_path || ' ' || source_url FROM media_assets "
                                            "WHERE kind = 'cover'").value(),
              "media/steam/440/cover.png thumbs/cover/440.jpg " + server_.url("/chosen.png"));
}

// Runs `body` with the file events of this process recorded, and the commits of `conn` among them.
template <class Body>
void record_file_events(storage::Connection& conn, Body body) {
    sqlite3_commit_hook(conn.raw(), [](void*) { record({FileEvent::Commit, {}, {}}); return 0; }, nullptr);
    file_events.clear();
    recording_flushes = true;
    body();
    recording_flushes = false;
    sqlite3_commit_hook(conn.raw(), nullptr, nullptr);
}

bool flushed_between(std::vector<FileEvent>::const_iterator from, std::vector<FileEvent>::const_iterator to,
                     const std::filesystem::path& path) {
    return std::any_of(from, to, [&](const FileEvent& e) { return e.kind == FileEvent::Flush && e.path == path; });
}

// Each recorded rename moved a file that was flushed before, under its temporary name. Returns the
// number of renames.
std::size_t expect_files_flushed_before_their_rename() {
    std::size_t renames = 0;
    for (auto moved = file_events.cbegin(); moved != file_events.cend(); ++moved) {
        if (moved->kind != FileEvent::Rename) continue;
        ++renames;
        EXPECT_TRUE(flushed_between(file_events.cbegin(), moved, moved->from)) << moved->from << " moved unflushed";
    }
    return renames;
}

// Each renamed file's folder, and those above it up to `data` (each may have been made for it),
// was flushed after the rename and before the next commit.
void expect_folders_flushed_before_the_next_commit(const std::filesystem::path& data) {
    const std::filesystem::path canonical_data = std::filesystem::canonical(data);
    for (auto moved = file_events.cbegin(); moved != file_events.cend(); ++moved) {
        if (moved->kind != FileEvent::Rename) continue;
        const auto commit =
            std::find_if(moved, file_events.cend(), [](const FileEvent& e) { return e.kind == FileEvent::Commit; });
        ASSERT_NE(commit, file_events.cend()) << "no row was committed after " << moved->path;
        for (std::filesystem::path folder = moved->path.parent_path(); folder != canonical_data.parent_path();
             folder = folder.parent_path())
            EXPECT_TRUE(flushed_between(moved, commit, folder))
                << "the row of " << moved->path << " was committed before " << folder << " was flushed";
    }
}

// A power cut never leaves a committed row of the art run naming a file that is empty, partial or
// not there: each picture is flushed under its ".part" name before it moves into place, and the
// folders it moved into, up to the data folder, are flushed before the row is committed.
TEST_F(ArtFilesTest, TheArtRunFlushesFilesThenTheirFoldersBeforeEachCommit) {
    on("/IStoreBrowseService/GetItems/v1/", test::json_answer(R"({"response":{"store_items":[]}})"));
    std::vector<ArtJob> jobs;
    for (int n = 0; n < 40; ++n) {
        const auto app = static_cast<std::uint32_t>(2000 + n);
        jobs.push_back({add_game(fmt::format("Game {:02}", n), std::to_string(app)), app, ArtKind::Cover});
        on(fmt::format("/pictures/store_item_assets/steam/apps/{}/library_600x900_2x.jpg", app),
           HttpTestResponse::text(200, test::jpeg_bytes(60, 90)));
    }
    ArtQueue queue;
    for (auto& item : build_art_queue(jobs, {}, endpoints)) queue.items.push_back(std::move(item));
    ArtProgress progress;
    const LocalArtSources sources;
    const SteamCacheIndex cache;
    ArtPacer pacer;
    const Sleeper sleep = [](std::chrono::milliseconds) {};
    record_file_events(conn, [&] {
        run_art_workers(queue, {http(), sleep, data, sources, cache, progress, pacer, server_.url("/grid")}, conn);
    });
    ASSERT_EQ(count("SELECT count(*) FROM media_assets WHERE path IS NOT NULL"), 40);
    EXPECT_EQ(expect_files_flushed_before_their_rename(), 80u);  // each cover and its thumbnail
    expect_folders_flushed_before_the_next_commit(data);
}

// A chosen cover and imported art go into place under the library's write lock, so that an art run
// under way sees their row and keeps their files, and their folders are flushed before the row.
TEST_F(ArtFilesTest, ChosenCoversAndImportedArtAreStoredUnderTheWriteLockWithTheirFoldersFlushed) {
    const std::int64_t game = add_game("Game", "440");
    on("/chosen.png", HttpTestResponse::text(200, test::png_bytes(60, 90)));
    on("/box.jpg", HttpTestResponse::text(200, test::jpeg_bytes(300, 200)));
    struct Case {
        const char* name;
        std::function<std::expected<void, std::string>()> store;
    };
    const Case cases[] = {
        {"chosen cover", [&] { return save_chosen_cover(http(), data, conn, game, 440, server_.url("/chosen.png")); }},
        {"imported art",
         [&] { return fetch_art_from_url(http(), data, conn, game, "gog/1207", ArtKind::Banner, server_.url("/box.jpg")); }},
    };
    auto other = storage::open_library_db(library).value();
    sqlite3_busy_timeout(other.raw(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<bool> locked;
        on_rename = [&] {
            const bool got = other.execute_batch("BEGIN IMMEDIATE").has_value();
            if (got) other.execute_batch("ROLLBACK").value();
            locked.push_back(!got);
        };
        std::expected<void, std::string> stored;
        record_file_events(conn, [&] { stored = c.store(); });
        on_rename = nullptr;
        ASSERT_TRUE(stored) << stored.error();
        EXPECT_EQ(locked, (std::vector<bool>{true, true})) << "the picture and its thumbnail moved without the lock";
        EXPECT_EQ(expect_files_flushed_before_their_rename(), 2u);
        expect_folders_flushed_before_the_next_commit(data);
    }
}

// Screenshots and trailers are on the disk before they take their names, and a screenshot's
// folders are on the disk before its row is committed.
TEST_F(ArtFilesTest, ScreenshotsAndTrailersAreFlushedBeforeTheirRenameAndScreenshotFoldersBeforeTheirRow) {
    ArtProgress progress;
    record_file_events(conn, [&] { ASSERT_TRUE(run_one_screenshot(progress)); });
    ASSERT_EQ(count("SELECT count(*) FROM screenshots WHERE path IS NOT NULL"), 1);
    EXPECT_EQ(expect_files_flushed_before_their_rename(), 1u);
    expect_folders_flushed_before_the_next_commit(data);

    on("/IStoreBrowseService/GetItems/v1/",
       test::json_answer(R"({"response":{"store_items":[{"trailers":{"highlights":[{"microtrailer":[)"
                         R"({"type":"video/mp4","filename":"570.mp4"}]}]}}]}})"));
    on("/videos/store_trailers/570.mp4", HttpTestResponse::text(200, "not really a film"));
    std::expected<std::optional<std::filesystem::path>, std::string> trailer;
    const Sleeper sleep = [](std::chrono::milliseconds) {};
    record_file_events(conn, [&] {
        trailer = download_trailer(data, http(), {server_.url(), server_.url("/videos")}, 570, cancel, sleep);
    });
    ASSERT_TRUE(trailer && *trailer) << (trailer ? "no trailer" : trailer.error());
    EXPECT_EQ(expect_files_flushed_before_their_rename(), 1u);
}

// A screenshot whose folders could not be flushed keeps no row naming it, which a power cut could
// leave naming a file that is not there; the next run fetches it again.
TEST_F(ArtFilesTest, AScreenshotIsNotRecordedWhenItsFoldersCannotBeFlushed) {
    ArtProgress progress;
    failing_folder_flushes = true;
    const auto ran = run_one_screenshot(progress);
    failing_folder_flushes = false;
    ASSERT_TRUE(ran) << ran.error().message;
    EXPECT_EQ(count("SELECT count(*) FROM screenshots WHERE path IS NULL"), 1) << "the row was committed all the same";
    EXPECT_EQ(progress.failed.load(), 1u);
    EXPECT_EQ(progress.saved.load(), 0u);
}

}  // namespace
}  // namespace velto::steam
