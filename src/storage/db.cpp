// Connections, the per-connection statement cache, typed column reads and transactions.
#include "storage/db.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <list>
#include <thread>

namespace velto::storage {

namespace {

// Wraps SQLite handles in types that own them and turns its result codes into DbError values. A
// Connection owns the database handle, a cache of idle statements and the settings of its busy
// handler. prepare() takes a statement out of the cache, and the Statement's destructor resets it
// and puts it back, so statements must be gone before their connection is. A Transaction rolls
// back on destruction unless commit() was called. Waits for a lock are noted in one process-wide
// timestamp that other threads can query.
constexpr std::size_t cached_statements = 16;

// When a connection that waits for a lock last noted it, in steady-clock nanoseconds; 0 for never.
std::atomic<std::int64_t> last_lock_wait{0};

std::int64_t steady_nanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string_view type_name(int type) {
    switch (type) {
    case SQLITE_INTEGER: return "an integer";
    case SQLITE_FLOAT: return "a real";
    case SQLITE_TEXT: return "a text";
    case SQLITE_BLOB: return "a blob";
    default: return "NULL";
    }
}

}  // namespace

namespace lock_waits {

// Relaxed order is enough because the timestamp stands alone: no other data is published through
// it.
void note() { last_lock_wait.store(steady_nanoseconds(), std::memory_order_relaxed); }

// With a window of 100 ms, a wait noted 40 ms ago is recent and one noted exactly 100 ms ago is
// not.
bool recent(std::chrono::milliseconds window) {
    const std::int64_t last = last_lock_wait.load(std::memory_order_relaxed);
    return last != 0 && steady_nanoseconds() - last < std::chrono::nanoseconds(window).count();
}

}  // namespace lock_waits

/// What a connection's busy handler goes by.
struct BusyWait {
    // The handler reads this again on each call, so a new limit also applies to a wait already
    // under way.
    std::atomic<std::int64_t> wait_ms{LOCK_WAIT.count()};
    std::atomic<bool> notes{true};
};

namespace {

// SQLite's own busy timeout, with its pauses held short: a waiting connection notes its wait at
// least every 25 ms, so that the index build sees it waiting for as long as it waits.
int on_busy(void* arg, int count) {
    auto* wait = static_cast<BusyWait*>(arg);
    if (wait->notes.load(std::memory_order_relaxed)) lock_waits::note();
    constexpr int PAUSES_MS[] = {1, 2, 5, 10, 15, 20, 25};
    constexpr int STEPS = static_cast<int>(std::size(PAUSES_MS));
    // SQLite passes how often the handler has already run for this lock, so the pauses grow with
    // each call and stay at 25 ms from the seventh on.
    const int pause = PAUSES_MS[std::min(count, STEPS - 1)];
    // The time waited is worked out again from the count, so nothing has to be kept between calls:
    // a count of 3 gives 1 + 2 + 5 = 8 ms. It is the sum of the planned pauses, not a measured
    // time.
    std::int64_t waited = 0;
    for (int i = 0; i < std::min(count, STEPS); ++i) waited += PAUSES_MS[i];
    if (count > STEPS) waited += static_cast<std::int64_t>(count - STEPS) * PAUSES_MS[STEPS - 1];
    const std::int64_t limit = wait->wait_ms.load(std::memory_order_relaxed);
    // The last pause is cut to what is left. With a limit of 100 ms, the first seven pauses add up
    // to 78, the eighth is shortened from 25 to 22, and the ninth call returns 0, which makes
    // SQLite give up as busy. A limit of 0 gives up on the first call.
    if (waited + pause > limit) {
        if (waited >= limit) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(limit - waited));
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    return 1;
}

}  // namespace

/// Idle prepared statements of one connection, most recently used first.
class StatementCache {
public:
    explicit StatementCache(sqlite3* db) : db_(db) {}
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;
    ~StatementCache() {
        for (auto& entry : idle_) sqlite3_finalize(entry.second);
    }

    // A cached statement leaves the list while it is in use. Preparing the same SQL again in the
    // meantime compiles a second statement, so two users never share one cursor.
    Result<Statement> take(std::string_view sql) {
        for (auto it = idle_.begin(); it != idle_.end(); ++it) {
            if (it->first == sql) {
                Statement stmt(this, std::move(it->first), it->second);
                idle_.erase(it);
                return stmt;
            }
        }
        sqlite3_stmt* raw = nullptr;
        // The length is passed because a string_view need not end in a zero byte.
        const int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                                          SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(raw);
            return std::unexpected(DbError{sqlite3_extended_errcode(db_), sqlite3_errmsg(db_)});
        }
        // SQLite reports success with no statement for text that is empty or holds only a comment.
        // It is refused here, because a null handle marks a moved-from Statement.
        if (raw == nullptr) return std::unexpected(DbError{SQLITE_MISUSE, "the statement is empty"});
        return Statement(this, std::string(sql), raw);
    }

    // Resetting ends the statement's hold on its read, and clearing the bindings keeps one user's
    // values from reaching the next, who would otherwise run with them wherever a bind was left
    // out.
    void give_back(std::string sql, sqlite3_stmt* stmt) {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        idle_.emplace_front(std::move(sql), stmt);
        // New arrivals go to the front, so the back is the one idle longest: the seventeenth idle
        // statement pushes it out.
        while (idle_.size() > cached_statements) {
            sqlite3_finalize(idle_.back().second);
            idle_.pop_back();
        }
    }

private:
    sqlite3* db_;
    std::list<std::pair<std::string, sqlite3_stmt*>> idle_;
};

// --- Statement ---------------------------------------------------------------------------------

Statement::Statement(StatementCache* cache, std::string sql, sqlite3_stmt* stmt)
    : cache_(cache), sql_(std::move(sql)), stmt_(stmt) {}

// The source is left with a null handle, which tells its destructor that there is nothing to give
// back.
Statement::Statement(Statement&& other) noexcept
    : cache_(std::exchange(other.cache_, nullptr)),
      sql_(std::move(other.sql_)),
      stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        // The statement held so far goes back to its own cache first, which may belong to another
        // connection than the incoming one.
        if (stmt_ != nullptr) cache_->give_back(std::move(sql_), stmt_);
        cache_ = std::exchange(other.cache_, nullptr);
        sql_ = std::move(other.sql_);
        stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
}

Statement::~Statement() {
    if (stmt_ != nullptr) cache_->give_back(std::move(sql_), stmt_);
}

// The message belongs to the connection and the next SQLite call may replace it, so this has to
// run straight after the failure.
DbError Statement::error(int rc) const {
    sqlite3* db = sqlite3_db_handle(stmt_);
    return DbError{db ? sqlite3_extended_errcode(db) : rc, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)};
}

DbError Statement::type_error(int column, std::string_view wanted) const {
    const char* name = sqlite3_column_name(stmt_, column);
    return DbError{SQLITE_MISMATCH,
                   fmt::format("column {} ({}) holds {} where {} was expected", column,
                               name ? name : "?", type_name(sqlite3_column_type(stmt_, column)), wanted)};
}

Status Statement::bind(int index, std::int64_t value) {
    if (const int rc = sqlite3_bind_int64(stmt_, index, value); rc != SQLITE_OK) return std::unexpected(error(rc));
    return {};
}

Status Statement::bind(int index, double value) {
    if (const int rc = sqlite3_bind_double(stmt_, index, value); rc != SQLITE_OK) return std::unexpected(error(rc));
    return {};
}

Status Statement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer may go away before the
    // statement is stepped.
    const int rc = sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK) return std::unexpected(error(rc));
    return {};
}

Status Statement::bind(int index, std::nullptr_t) {
    if (const int rc = sqlite3_bind_null(stmt_, index); rc != SQLITE_OK) return std::unexpected(error(rc));
    return {};
}

Result<bool> Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // The error is taken before the reset, while the connection still describes this failure.
    DbError err = error(rc);
    sqlite3_reset(stmt_);
    return std::unexpected(std::move(err));
}

// Steps to the end and drops any rows on the way. The count is that of the connection's latest
// INSERT, UPDATE or DELETE, so it says nothing about other kinds of statement.
Result<int> Statement::run() {
    for (;;) {
        auto row = step();
        if (!row) return std::unexpected(row.error());
        if (!*row) break;
    }
    return sqlite3_changes(sqlite3_db_handle(stmt_));
}

void Statement::reset() { sqlite3_reset(stmt_); }

bool Statement::is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

Result<std::int64_t> Statement::get_int(int column) const {
    if (sqlite3_column_type(stmt_, column) != SQLITE_INTEGER) return std::unexpected(type_error(column, "an integer"));
    return sqlite3_column_int64(stmt_, column);
}

Result<double> Statement::get_real(int column) const {
    const int type = sqlite3_column_type(stmt_, column);
    // An integer is accepted as a real, since an expression such as SELECT 1 yields an integer;
    // the reverse is refused in get_int, where a fraction would be lost.
    if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) return std::unexpected(type_error(column, "a real"));
    return sqlite3_column_double(stmt_, column);
}

Result<std::string> Statement::get_text(int column) const {
    if (sqlite3_column_type(stmt_, column) != SQLITE_TEXT) return std::unexpected(type_error(column, "a text"));
    // The text is fetched before its byte count, so that the count is for the UTF-8 form. Using
    // the count also keeps zero bytes inside the text.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

// --- Connection --------------------------------------------------------------------------------

Connection::Connection(sqlite3* db)
    : db_(db), cache_(std::make_unique<StatementCache>(db)), busy_(std::make_unique<BusyWait>()) {
    // SQLite keeps this raw pointer. The settings live on the heap, so their address holds when
    // the Connection is moved.
    sqlite3_busy_handler(db_, on_busy, busy_.get());
}

Connection::Connection(Connection&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), cache_(std::move(other.cache_)), busy_(std::move(other.busy_)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        // Takes over the old handles and closes them at the end of this block, by the same path as
        // the destructor.
        Connection gone(std::move(*this));
        db_ = std::exchange(other.db_, nullptr);
        cache_ = std::move(other.cache_);
        busy_ = std::move(other.busy_);
    }
    return *this;
}

Connection::~Connection() {
    cache_.reset();  // statements first: the close below must find none open
    if (db_ != nullptr) sqlite3_close_v2(db_);
}

void Connection::set_lock_wait(std::chrono::milliseconds wait) {
    // A negative wait is treated as 0, which means no waiting.
    busy_->wait_ms.store(std::max<std::int64_t>(0, wait.count()), std::memory_order_relaxed);
}

void Connection::set_notes_lock_waits(bool notes) { busy_->notes.store(notes, std::memory_order_relaxed); }

Result<Connection> Connection::open(const std::filesystem::path& path, int flags) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle. Its message is copied out first, and the
        // handle must then be closed all the same.
        DbError err{db ? sqlite3_extended_errcode(db) : rc, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)};
        sqlite3_close_v2(db);
        return std::unexpected(std::move(err));
    }
    sqlite3_extended_result_codes(db, 1);
    return Connection(db);
}

Result<Statement> Connection::prepare(std::string_view sql) { return cache_->take(sql); }

// Runs the statements in order and stops at the first failure. What the earlier ones did stays
// unless a surrounding transaction is rolled back.
Status Connection::execute_batch(const std::string& sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        DbError err{sqlite3_extended_errcode(db_), message ? message : sqlite3_errstr(rc)};
        sqlite3_free(message);
        return std::unexpected(std::move(err));
    }
    return {};
}

std::int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }

bool Connection::in_transaction() const { return sqlite3_get_autocommit(db_) == 0; }

DbError Connection::last_error(int rc) const {
    return DbError{db_ ? sqlite3_extended_errcode(db_) : rc, db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc)};
}

// --- Transaction -------------------------------------------------------------------------------

Result<Transaction> Transaction::begin(Connection& conn, Kind kind) {
    auto started = conn.execute_batch(kind == Kind::Immediate ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED");
    if (!started) return std::unexpected(started.error());
    return Transaction(conn);
}

namespace {

// Ends the connection's transaction. Another thread's interrupt can reach the ROLLBACK itself, which
// then fails and leaves the transaction open: a reader would go on reading its old snapshot, and
// never see what was written since. Each interrupt stops one statement, so the ROLLBACK is run again.
void roll_back(Connection& conn) {
    constexpr int ATTEMPTS = 100;
    // Checking for an open transaction ends the loop after a successful ROLLBACK, and skips it
    // when SQLite has already rolled back by itself after an error.
    for (int attempt = 0; attempt < ATTEMPTS && conn.in_transaction(); ++attempt) {
        auto done = conn.execute_batch("ROLLBACK");
        if (!done && (done.error().code & 0xFF) != SQLITE_INTERRUPT) return;
    }
}

}  // namespace

Transaction::~Transaction() {
    if (conn_ != nullptr) roll_back(*conn_);
}

Status Transaction::commit() {
    // Letting go of the connection here keeps the destructor from rolling back afterwards. It also
    // means that commit() may be called only once.
    Connection* conn = std::exchange(conn_, nullptr);
    auto committed = conn->execute_batch("COMMIT");
    // A COMMIT that fails, for instance as busy, can leave the transaction open. The caller gets
    // the error of the COMMIT, not that of the rollback.
    if (!committed) roll_back(*conn);
    return committed;
}

bool is_busy(const DbError& error) {
    // The low byte of an extended code is its primary code: 517, a busy snapshot, gives 5, which
    // is SQLITE_BUSY.
    const int primary = error.code & 0xFF;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// --- InterruptHandle ---------------------------------------------------------------------------

void InterruptHandle::interrupt() {
    // The lock is held during the call, so clear() cannot return while an interrupt is still using
    // the handle.
    std::lock_guard lock(mutex_);
    if (db_ != nullptr) sqlite3_interrupt(db_);
}

// Has to run before the database is closed; from then on interrupt() does nothing.
void InterruptHandle::clear() {
    std::lock_guard lock(mutex_);
    db_ = nullptr;
}

}  // namespace velto::storage
