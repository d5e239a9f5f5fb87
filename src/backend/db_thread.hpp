// The database thread "velto-db": it answers the grid, the details screens and the filter choosers
// from its own connections, and writes the settings the interface changes, so the UI thread never
// waits on the disk. The UI thread talks to it only through the short-locked queue below.
#pragma once

#include "storage/collections.hpp"
#include "storage/db.hpp"
#include "storage/games.hpp"
#include "storage/query.hpp"

#include <QImage>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace velto::backend {

using storage::PAGE;

/// The answers the thread sends.
namespace db_result {

struct Lists {
    std::vector<storage::NamedId> platforms;
    std::vector<storage::NamedId> sources;
    std::vector<storage::Collection> collections;
};

struct QueryDone {
    std::shared_ptr<const std::vector<std::int64_t>> ids;
    std::shared_ptr<const std::vector<storage::Initial>> initials;
    std::uint64_t generation = 0;
    std::chrono::nanoseconds elapsed{0};
    /// The result's first page, when the query asked for it with its ids.
    std::optional<std::vector<storage::GameRow>> first_page{};
};

struct Page {
    std::vector<storage::GameRow> rows;
    std::uint64_t generation = 0;
    std::uint64_t page = 0;
};

/// The space of the drive that holds a game's folder, in bytes.
struct DriveSpace {
    std::uint64_t available = 0;  ///< to the user
    std::uint64_t total = 0;

    bool operator==(const DriveSpace&) const = default;
};

struct Details {
    storage::GameDetails details;
    std::int64_t game_id = 0;
    std::optional<QImage> background;  ///< RGB
    std::optional<QImage> logo;        ///< RGBA
    /// The drive of the game's install folder (or of Steam's folder), for the details screen's
    /// requests; none for other requests, when no folder is known or the drive cannot be asked.
    std::optional<DriveSpace> drive{};
    /// The game's grid row and its decoded cover, when the request asked for them.
    std::optional<storage::GameRow> row{};
    std::optional<QImage> cover{};
};

/// A failed read of the library.
struct Error {
    std::string message;
    /// The game whose details could not be read, when it was a details request.
    std::optional<std::int64_t> details_game_id{};
};

/// A setting that could not be written: the interface says so in its own words, since the value it
/// shows was not kept.
struct SettingWriteFailed {
    std::string key;
    std::string message;
    std::optional<std::string> stored;  ///< the key's value in the table after the failure
    bool stored_known = false;          ///< false when even reading it back failed
};

}  // namespace db_result

using DbResult = std::variant<db_result::Lists, db_result::QueryDone, db_result::Page, db_result::Details,
                              db_result::Error, db_result::SettingWriteFailed>;

/// Receives every answer on the database thread; it must not block.
using DbResultSink = std::function<void(DbResult)>;

/// One page load as the queue keeps it: the page's ids and the query generation they come from.
struct PageEntry {
    std::vector<std::int64_t> ids;
    std::uint64_t generation = 0;
    std::uint64_t page = 0;
};

struct PendingQuery {
    storage::LibraryQuery query;
    std::uint64_t generation = 0;
    storage::SortOrder order = storage::SortOrder::TitleAscending;
    bool with_first_page = false;
};

struct DetailsRequest {
    std::int64_t game_id = 0;
    bool with_pictures = false;
    /// Set by the details screen: the install folders Steam reported, by app id, to find the game's
    /// folder whose drive the answer measures.
    std::optional<std::map<std::uint32_t, std::filesystem::path>> drive_of_folders{};
    /// Also the game's grid row and cover, for a screen that had neither cached.
    bool with_row = false;
};

/// The kind of step the thread is running, so a new query interrupts only work it supersedes. `Warm`
/// reads ahead what one-letter searches need while nothing else is asked for; any request stops it.
enum class DbStep { Idle, Lists, Query, Details, Page, Warm };

/// The requests shared by the UI thread and the database thread; every field is guarded by `lock`.
struct DbQueue {
    std::mutex lock;
    std::condition_variable wake;

    std::optional<PendingQuery> pending_query;
    std::deque<PageEntry> page_jobs;
    std::deque<std::pair<std::string, std::string>> setting_writes;
    std::optional<DetailsRequest> details_request;
    bool reload_lists = true;
    bool stop = false;
    std::uint8_t thumb_kind = 0;
    DbStep running = DbStep::Idle;
    /// Set once the first query's answer and its first page (or its empty answer) were sent: the
    /// first screen has what it reads, and the query indexes may be made.
    bool first_screen_read = false;
    /// Wakes the index thread (apart from `wake`, which the database thread alone waits on).
    std::condition_variable indexer_wake;
};

/// The UI thread's handle on the database thread. Dropping it stops and joins the thread.
struct DbHandle {
    std::shared_ptr<DbQueue> queue = std::make_shared<DbQueue>();
    std::shared_ptr<storage::InterruptHandle> interrupt;
    std::uint64_t generation = 0;
    std::thread thread;
    /// "velto-index", while it makes the missing query indexes, with its connection's interrupt.
    std::thread indexer;
    std::shared_ptr<storage::InterruptHandle> indexer_interrupt;

    DbHandle() = default;
    DbHandle(const DbHandle&) = delete;
    DbHandle& operator=(const DbHandle&) = delete;
    ~DbHandle();
};

/// What the thread owns besides the queue.
struct DbThreadContext {
    storage::Connection read;
    storage::Connection write;
    std::filesystem::path data_folder;  ///< picture paths are relative to it
    DbResultSink sink;
    /// Once the first screen is read, idle passes read ahead the games of one-letter searches.
    bool read_ahead = false;
};

/// Starts "velto-db" with its two connections. Fails only when the thread cannot be created.
std::expected<std::unique_ptr<DbHandle>, std::string> start_db_thread(DbThreadContext context);

// --- UI side: each call takes the lock briefly, changes the queue and wakes the thread. --------

/// Replaces the pending query, drops the pending pages and interrupts a running query or page
/// load; returns the new query's generation (the first is 1). With `with_first_page` the answer
/// also holds the rows of the result's first page, read right after its ids (for a screen that
/// shows the top of the result, as the first one does).
std::uint64_t db_submit_query(DbHandle& db, storage::LibraryQuery query, storage::SortOrder order,
                              bool with_first_page = false);
/// Replaces the pending page loads with `jobs`, in order, for query `generation`.
void db_request_pages(DbHandle& db, std::uint64_t generation, std::vector<storage::PageJob> jobs);
void db_request_details(DbHandle& db, std::int64_t game_id);
void db_request_details_with_art(DbHandle& db, std::int64_t game_id);
/// The details screen's request: with the pictures, and with the space of the drive that holds the
/// game's install folder (found with `steam_folders`), else of the drive that holds Steam; with
/// `with_row` also the game's grid row and cover.
void db_request_details_for_screen(DbHandle& db, std::int64_t game_id,
                                   std::map<std::uint32_t, std::filesystem::path> steam_folders, bool with_row);
void db_request_lists(DbHandle& db);
/// Sets the grid art style the pages are loaded for and drops the pending pages.
void db_set_thumb_kind(DbHandle& db, std::uint8_t style);
/// Queues a settings write; writes happen in queue order and are all done before the thread ends.
/// The thread never waits for the write lock: a write that finds the library busy (another writer
/// holds it) is kept, only the newest value of its key, and tried again every few milliseconds while
/// the grid's reads go on; the last pass before the thread ends waits for the lock.
void db_queue_setting(DbHandle& db, std::string key, std::string value);
/// How long the index thread waits for the first screen's reads at most.
inline constexpr std::chrono::milliseconds INDEXER_PATIENCE{3000};

/// Starts "velto-index" on `conn` (a read-write connection of its own): once the first screen's reads
/// are done, or after `patience` at most, it makes the missing query indexes and ends (the query
/// answers the same without them, only slower). Stopping the database thread interrupts and joins it.
/// False, with the reason logged, when it cannot start.
bool db_start_indexer(DbHandle& db, storage::Connection conn, std::chrono::milliseconds patience = INDEXER_PATIENCE);
/// Stops the thread after its current pass and the settings still queued, and waits for it; a read
/// in progress is interrupted and answers nothing. The index thread is interrupted and joined too.
void db_thread_stop(DbHandle& db);

// --- Thread side. -----------------------------------------------------------------------------

/// The body of "velto-db": the loop, then the interrupt handle is cleared and both connections close.
void db_thread_main(DbThreadContext context, std::shared_ptr<DbQueue> queue,
                    std::shared_ptr<storage::InterruptHandle> interrupt);

/// The space of the drive that holds `path`; none when the system cannot say.
std::optional<db_result::DriveSpace> drive_space_of(const std::filesystem::path& path);

/// Runs passes until the queue says stop: settings writes, then the lists when asked, then one of
/// the newest query, the newest details request or the first page load. `context.write` no longer
/// waits for locks (see `db_queue_setting`).
void db_thread_loop(DbThreadContext& context, DbQueue& queue);

}  // namespace velto::backend
