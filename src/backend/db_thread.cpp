// The database thread's passes and the UI side of its queue.
#include "backend/db_thread.hpp"

#include "launch/launch_action.hpp"
#include "logging/logging.hpp"
#include "media/image_decode.hpp"
#include "platform/steam_install.hpp"
#include "storage/settings.hpp"

#include <pthread.h>

#include <algorithm>
#include <system_error>

namespace velto::backend {

namespace {

using storage::DbError;

// What one pass took from the queue.
struct Work {
    std::deque<std::pair<std::string, std::string>> settings;
    bool lists = false;
    bool stop = false;
    std::optional<PendingQuery> query;
    std::optional<DetailsRequest> details;
    std::optional<PageEntry> page;
    std::uint8_t thumb_kind = 0;
    bool warm = false;  ///< nothing else to do: read ahead for one-letter searches

    DbStep heavy_step() const {
        if (query) return DbStep::Query;
        if (details) return DbStep::Details;
        if (page) return DbStep::Page;
        if (warm) return DbStep::Warm;
        return DbStep::Idle;
    }
};

bool has_work(const DbQueue& q) {
    return q.stop || q.reload_lists || q.pending_query || q.details_request || !q.page_jobs.empty() ||
           !q.setting_writes.empty();
}

// How often settings that met a busy library are tried again, while the thread has nothing else to
// do. Shorter than the index build's `WRITERS_QUIET`, so that the build gives way until they are in.
constexpr auto SETTINGS_RETRY = std::chrono::milliseconds(20);

// With `warm_wanted`, an empty queue after the first screen's reads gives a read-ahead step. With
// `retry`, a pass comes after `SETTINGS_RETRY` at the latest, with or without work.
Work take_work(DbQueue& q, bool warm_wanted, bool retry) {
    std::unique_lock lock(q.lock);
    const auto ready = [&] { return has_work(q) || (warm_wanted && q.first_screen_read); };
    if (retry) q.wake.wait_for(lock, SETTINGS_RETRY, ready);
    else q.wake.wait(lock, ready);
    Work work;
    work.warm = !has_work(q) && warm_wanted && q.first_screen_read;
    work.settings = std::exchange(q.setting_writes, {});
    work.lists = std::exchange(q.reload_lists, false);
    work.stop = q.stop;
    work.query = std::exchange(q.pending_query, std::nullopt);
    if (!work.query) work.details = std::exchange(q.details_request, std::nullopt);
    if (!work.query && !work.details && !q.page_jobs.empty()) {
        work.page = std::move(q.page_jobs.front());
        q.page_jobs.pop_front();
    }
    work.thumb_kind = q.thumb_kind;
    q.running = work.lists ? DbStep::Lists : work.heavy_step();
    return work;
}

void set_running(DbQueue& q, DbStep step) {
    std::lock_guard lock(q.lock);
    q.running = step;
}

void send(DbThreadContext& context, DbResult result) {
    if (context.sink) context.sink(std::move(result));
}

// The first screen has its reads: the index thread may start its writes.
void mark_first_screen_read(DbQueue& q) {
    {
        std::lock_guard lock(q.lock);
        if (q.first_screen_read) return;
        q.first_screen_read = true;
    }
    q.indexer_wake.notify_all();
}

void send_error(DbThreadContext& context, const DbError& error) {
    send(context, db_result::Error{error.message});
}

// Lists and details are never superseded by a newer query, so when one is interrupted all the same
// it goes back into the queue (unless a newer request took its place) instead of being lost.
void run_lists(DbThreadContext& context, DbQueue& q) {
    db_result::Lists lists;
    auto platforms = storage::list_platforms_or_sources(context.read, storage::NamedList::Platforms);
    auto sources = platforms ? storage::list_platforms_or_sources(context.read, storage::NamedList::Sources)
                             : decltype(platforms)(std::unexpected(platforms.error()));
    auto collections = sources ? storage::list_collections(context.read)
                               : storage::Result<std::vector<storage::Collection>>(std::unexpected(sources.error()));
    if (!collections) {
        if (storage::is_interrupt(collections.error())) {
            std::lock_guard lock(q.lock);
            q.reload_lists = true;
        } else {
            send_error(context, collections.error());
        }
        return;
    }
    send(context, db_result::Lists{std::move(*platforms), std::move(*sources), std::move(*collections)});
}

// Style 1 shows banners, so their thumbnails come first; every other style shows covers.
storage::Result<std::vector<storage::GameRow>> read_page_rows(DbThreadContext& context, std::span<const std::int64_t> ids,
                                                              std::uint8_t thumb_kind) {
    return storage::load_game_rows(context.read, ids, thumb_kind == 1 ? 1 : 0);
}

void run_query(DbThreadContext& context, DbQueue& q, PendingQuery& pending, storage::SearchWordCache& words,
               std::uint8_t thumb_kind) {
    const auto started = std::chrono::steady_clock::now();
    auto result = storage::query_library_ids(context.read, pending.query, pending.order, &words);
    const auto elapsed = std::max(std::chrono::steady_clock::now() - started, std::chrono::steady_clock::duration::zero());
    if (!result) {
        if (!storage::is_interrupt(result.error())) send_error(context, result.error());
        return;
    }
    const bool empty = !result->ids || result->ids->empty();
    std::optional<std::vector<storage::GameRow>> first_page;
    if (pending.with_first_page && !empty) {
        const std::span<const std::int64_t> ids(result->ids->data(), std::min(result->ids->size(), storage::PAGE));
        auto rows = read_page_rows(context, ids, thumb_kind);
        if (!rows && storage::is_interrupt(rows.error())) return;  // a newer query takes its place
        // A page that could not be read is asked for again, as any other.
        if (rows) first_page = std::move(*rows);
    }
    const bool read = empty || first_page.has_value();
    send(context, db_result::QueryDone{std::move(result->ids), std::move(result->initials), pending.generation,
                                       std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed),
                                       std::move(first_page)});
    if (read) mark_first_screen_read(q);
}

// A picture that is missing or cannot be decoded is simply absent.
template <class Decode>
std::optional<QImage> decode_picture(Decode decode, const std::filesystem::path& folder,
                                     const std::optional<std::string>& relative) {
    if (!relative) return std::nullopt;
    auto decoded = decode(folder / *relative);
    if (!decoded) return std::nullopt;
    return decoded->to_image();
}

void run_details(DbThreadContext& context, DbQueue& q, const DetailsRequest& request) {
    auto details = storage::load_game_details(context.read, request.game_id);
    if (!details) {
        if (storage::is_interrupt(details.error())) {
            std::lock_guard lock(q.lock);
            if (!q.details_request) q.details_request = request;
        } else {
            send(context, db_result::Error{details.error().message, request.game_id});
        }
        return;
    }
    db_result::Details answer{std::move(*details), request.game_id, std::nullopt, std::nullopt};
    if (request.with_pictures) {
        answer.background = decode_picture(media::decode_image_file_rgb, context.data_folder, answer.details.background);
        answer.logo = decode_picture(media::decode_image_file_rgba, context.data_folder, answer.details.logo);
    }
    if (request.drive_of_folders) {
        std::optional<std::filesystem::path> folder;
        if (auto install = launch::install_folder_for_targets(answer.details.launch_targets, *request.drive_of_folders))
            folder = std::move(install->folder);
        else
            folder = platform::find_steam_root();
        if (folder) answer.drive = drive_space_of(*folder);
    }
    if (request.with_row) {
        const std::int64_t ids[] = {request.game_id};
        if (auto rows = storage::load_game_rows(context.read, ids, 0); rows && !rows->empty()) {
            answer.row = std::move(rows->front());
            answer.cover = decode_picture(media::decode_cover_file, context.data_folder, answer.row->thumb);
        }
    }
    send(context, std::move(answer));
}

void run_page(DbThreadContext& context, DbQueue& q, PageEntry& entry, std::uint8_t thumb_kind) {
    auto rows = read_page_rows(context, entry.ids, thumb_kind);
    if (!rows) {
        if (!storage::is_interrupt(rows.error())) send_error(context, rows.error());
        return;
    }
    send(context, db_result::Page{std::move(*rows), entry.generation, entry.page});
    mark_first_screen_read(q);
}

void indexer_main(storage::Connection conn, std::shared_ptr<DbQueue> queue,
                  std::shared_ptr<storage::InterruptHandle> interrupt, std::chrono::milliseconds patience) {
    pthread_setname_np(pthread_self(), "velto-index");
    bool stop = false;
    {
        std::unique_lock lock(queue->lock);
        queue->indexer_wake.wait_for(lock, patience, [&] { return queue->stop || queue->first_screen_read; });
        stop = queue->stop;
    }
    if (!stop) {
        const auto started = std::chrono::steady_clock::now();
        const auto stopping = [&] {
            std::lock_guard lock(queue->lock);
            return queue->stop;
        };
        if (auto made = storage::make_missing_query_indexes(conn, stopping); !made) {
            if (!storage::is_interrupt(made.error()))
                logging::target("velto::db").warn("couldn't make the library's query indexes: {}", made.error().message);
        } else if (stopping()) {
            logging::target("velto::db").info("making the query indexes stopped with the program; the next start goes on");
        } else {
            logging::target("velto::db").info(
                "query indexes made in {} ms",
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
        }
    }
    // The stopping thread may still hold the interrupt handle: it must not reach the closing connection.
    interrupt->clear();
}

// Writes the kept settings in order. One that meets a busy library stays, with those after it, to be
// tried again on a later pass, unless this is the last; any other failure is reported and dropped.
void write_settings(DbThreadContext& context, std::vector<std::pair<std::string, std::string>>& kept, bool last) {
    std::size_t done = 0;
    for (; done < kept.size(); ++done) {
        const auto& [key, value] = kept[done];
        auto written = storage::put_setting(context.write, key, value);
        if (written) continue;
        if (!last && storage::is_busy(written.error())) break;
        db_result::SettingWriteFailed failed;
        failed.key = key;
        failed.message = written.error().message;
        // The interface shows what is kept, so it is told what that is.
        if (auto stored = storage::get_setting(context.write, key)) {
            failed.stored = std::move(*stored);
            failed.stored_known = true;
        }
        send(context, std::move(failed));
    }
    kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(done));
}

// Changes the queue under its lock and wakes the thread once.
template <class Change>
void change_queue(DbHandle& db, Change change) {
    {
        std::lock_guard lock(db.queue->lock);
        change(*db.queue);
        // Reading ahead gives way to every request.
        if (db.interrupt && db.queue->running == DbStep::Warm) db.interrupt->interrupt();
    }
    db.queue->wake.notify_one();
}

}  // namespace

void db_thread_loop(DbThreadContext& context, DbQueue& q) {
    storage::SearchWordCache words;
    bool warm_wanted = context.read_ahead;
    // Settings that met a busy library, the newest value of each key, in the order of their last writes.
    std::vector<std::pair<std::string, std::string>> kept;
    // The thread never waits for the write lock while it runs: the grid's reads would wait with it.
    context.write.set_lock_wait(std::chrono::milliseconds(0));
    for (;;) {
        Work work = take_work(q, warm_wanted, !kept.empty());
        for (auto& setting : work.settings) {
            std::erase_if(kept, [&](const auto& older) { return older.first == setting.first; });
            kept.push_back(std::move(setting));
        }
        // The last writes wait for the lock as any other writer does (the index thread stops first).
        if (work.stop) context.write.set_lock_wait(storage::LOCK_WAIT);
        write_settings(context, kept, work.stop);
        if (work.stop) return;
        if (work.lists) {
            run_lists(context, q);
            if (work.heavy_step() != DbStep::Idle) set_running(q, work.heavy_step());
        }
        if (work.warm) {
            // An interrupted read changes nothing and is tried again on the next idle pass.
            auto more = storage::fill_search_word_cache(context.read, words);
            warm_wanted = more ? *more : storage::is_interrupt(more.error());
        }
        if (work.query) {
            run_query(context, q, *work.query, words, work.thumb_kind);
            warm_wanted = context.read_ahead;  // the library may have changed since the cache was filled
        }
        if (work.details) run_details(context, q, *work.details);
        if (work.page) run_page(context, q, *work.page, work.thumb_kind);
    }
}

void db_thread_main(DbThreadContext context, std::shared_ptr<DbQueue> queue,
                    std::shared_ptr<storage::InterruptHandle> interrupt) {
    pthread_setname_np(pthread_self(), "velto-db");
    db_thread_loop(context, *queue);
    // The UI thread may still hold the interrupt handle: it must not reach the closing connection.
    if (interrupt) interrupt->clear();
}

std::expected<std::unique_ptr<DbHandle>, std::string> start_db_thread(DbThreadContext context) {
    auto db = std::make_unique<DbHandle>();
    db->interrupt = storage::InterruptHandle::of(context.read);
    try {
        db->thread = std::thread(db_thread_main, std::move(context), db->queue, db->interrupt);
    } catch (const std::system_error& error) {
        db->interrupt->clear();
        return std::unexpected(std::string(error.what()));
    }
    return db;
}

bool db_start_indexer(DbHandle& db, storage::Connection conn, std::chrono::milliseconds patience) {
    if (db.indexer.joinable()) return false;
    auto interrupt = storage::InterruptHandle::of(conn);
    try {
        db.indexer = std::thread(indexer_main, std::move(conn), db.queue, interrupt, patience);
    } catch (const std::system_error& error) {
        logging::target("velto::db").warn("couldn't start making the library's query indexes: {}", error.what());
        return false;
    }
    db.indexer_interrupt = std::move(interrupt);
    return true;
}

DbHandle::~DbHandle() { db_thread_stop(*this); }

std::uint64_t db_submit_query(DbHandle& db, storage::LibraryQuery query, storage::SortOrder order,
                              bool with_first_page) {
    const std::uint64_t generation = ++db.generation;
    change_queue(db, [&](DbQueue& q) {
        q.pending_query = PendingQuery{std::move(query), generation, order, with_first_page};
        q.page_jobs.clear();
        // Issued before the lock is released, so it can only reach work taken before this query.
        if (db.interrupt && (q.running == DbStep::Query || q.running == DbStep::Page)) db.interrupt->interrupt();
    });
    return generation;
}

void db_request_pages(DbHandle& db, std::uint64_t generation, std::vector<storage::PageJob> jobs) {
    change_queue(db, [&](DbQueue& q) {
        q.page_jobs.clear();
        for (auto& job : jobs) q.page_jobs.push_back(PageEntry{std::move(job.ids), generation, job.page});
    });
}

void db_request_details(DbHandle& db, std::int64_t game_id) {
    change_queue(db, [&](DbQueue& q) { q.details_request = DetailsRequest{game_id, false}; });
}

void db_request_details_with_art(DbHandle& db, std::int64_t game_id) {
    change_queue(db, [&](DbQueue& q) { q.details_request = DetailsRequest{game_id, true}; });
}

void db_request_details_for_screen(DbHandle& db, std::int64_t game_id,
                                   std::map<std::uint32_t, std::filesystem::path> steam_folders, bool with_row) {
    change_queue(db, [&](DbQueue& q) {
        q.details_request = DetailsRequest{game_id, true, std::move(steam_folders), with_row};
    });
}

std::optional<db_result::DriveSpace> drive_space_of(const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::space_info space = std::filesystem::space(path, error);
    constexpr auto unknown = static_cast<std::uintmax_t>(-1);
    if (error || space.available == unknown || space.capacity == unknown) return std::nullopt;
    return db_result::DriveSpace{static_cast<std::uint64_t>(space.available), static_cast<std::uint64_t>(space.capacity)};
}

void db_request_lists(DbHandle& db) {
    change_queue(db, [](DbQueue& q) { q.reload_lists = true; });
}

void db_set_thumb_kind(DbHandle& db, std::uint8_t style) {
    change_queue(db, [&](DbQueue& q) {
        q.thumb_kind = style;
        q.page_jobs.clear();
    });
}

void db_queue_setting(DbHandle& db, std::string key, std::string value) {
    change_queue(db, [&](DbQueue& q) { q.setting_writes.emplace_back(std::move(key), std::move(value)); });
}

void db_thread_stop(DbHandle& db) {
    if (!db.queue) return;
    change_queue(db, [&db](DbQueue& q) {
        q.stop = true;
        // A long read would hold up the shut-down and its answer is no longer wanted; the settings
        // writes go through the other connection and are not touched.
        if (db.interrupt && q.running != DbStep::Idle) db.interrupt->interrupt();
        // Index building is only upkeep: the next start finishes what is left.
        if (db.indexer_interrupt) db.indexer_interrupt->interrupt();
    });
    db.queue->indexer_wake.notify_all();
    if (db.indexer.joinable()) db.indexer.join();
    if (db.thread.joinable()) db.thread.join();
}

}  // namespace velto::backend
