// The SQLite layer under the library: connections, cached statements, typed columns, transactions.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <concepts>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace velto::storage {

/// A failure of the library database: SQLite's extended result code and its message.
struct DbError {
    int code = SQLITE_ERROR;
    std::string message;
};

template <class T>
using Result = std::expected<T, DbError>;
using Status = Result<void>;

class StatementCache;

/// A prepared statement borrowed from its connection's cache. Destroying it resets it, clears its
/// bindings and gives it back, so the fixed SQL of each operation is compiled once per connection.
class Statement {
public:
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    /// Binds one parameter; indexes start at 1.
    Status bind(int index, std::int64_t value);
    Status bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Status bind(int index, bool value) { return bind(index, static_cast<std::int64_t>(value ? 1 : 0)); }
    Status bind(int index, double value);
    Status bind(int index, std::string_view text);
    Status bind(int index, const char* text) { return bind(index, std::string_view(text)); }
    Status bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
    Status bind(int index, std::nullptr_t);
    template <class T>
    Status bind(int index, const std::optional<T>& value) {
        return value ? bind(index, *value) : bind(index, nullptr);
    }

    /// Binds the arguments to parameters 1, 2, 3 ... in order.
    template <class... Args>
    Status bind_all(const Args&... args) {
        int index = 0;
        Status status;
        ((status = status ? bind(++index, args) : status), ...);
        return status;
    }

    /// Runs one step: true when a row is ready, false when the statement is done.
    Result<bool> step();
    /// Steps until done; returns the number of rows the statement changed.
    Result<int> run();
    /// Makes a held statement ready to run again; its bindings stay.
    void reset();

    /// Reads a column of the current row. Integers, texts and reals must be stored as such (an
    /// integer column also reads as a real); NULL reads only into std::optional.
    template <class T>
    Result<T> get(int column) const;

    bool is_null(int column) const;
    sqlite3_stmt* raw() const { return stmt_; }

private:
    friend class StatementCache;
    Statement(StatementCache* cache, std::string sql, sqlite3_stmt* stmt);
    DbError error(int rc) const;
    DbError type_error(int column, std::string_view wanted) const;
    Result<std::int64_t> get_int(int column) const;
    Result<double> get_real(int column) const;
    Result<std::string> get_text(int column) const;

    StatementCache* cache_ = nullptr;
    std::string sql_;
    sqlite3_stmt* stmt_ = nullptr;
};

/// How long a connection waits for a lock that another connection holds, unless told otherwise.
inline constexpr std::chrono::milliseconds LOCK_WAIT{5000};

/// The waits for the library's locks, as every connection of the program notes them while it waits.
/// The index build watches them: a writer that waits makes it stop the index it is making (which it
/// starts again later), so that nothing a person does waits behind it.
namespace lock_waits {
/// Notes that a connection waits for a lock now.
void note();
/// Whether a connection noted a wait within the last `window`.
bool recent(std::chrono::milliseconds window);
}  // namespace lock_waits

struct BusyWait;

/// One connection to a database file, used by the one thread that opened it.
class Connection {
public:
    /// Opens `path` with the given sqlite3_open_v2 flags. Finding a lock taken, the connection waits
    /// for it up to `LOCK_WAIT`, noting its wait in `lock_waits` all the while.
    static Result<Connection> open(const std::filesystem::path& path, int flags);

    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    /// Prepares `sql` through the statement cache (16 statements are kept).
    Result<Statement> prepare(std::string_view sql);

    /// Runs a batch of fixed SQL with no parameters (schema and pragma batches only).
    Status execute_batch(const std::string& sql);

    /// Prepares, binds and runs one statement; returns the number of rows it changed.
    template <class... Args>
    Result<int> execute(std::string_view sql, const Args&... args) {
        auto stmt = prepare(sql);
        if (!stmt) return std::unexpected(stmt.error());
        if (auto bound = stmt->bind_all(args...); !bound) return std::unexpected(bound.error());
        return stmt->run();
    }

    /// The first column of the first row, or nothing when there is no row.
    template <class T, class... Args>
    Result<std::optional<T>> query_value(std::string_view sql, const Args&... args) {
        auto stmt = prepare(sql);
        if (!stmt) return std::unexpected(stmt.error());
        if (auto bound = stmt->bind_all(args...); !bound) return std::unexpected(bound.error());
        auto row = stmt->step();
        if (!row) return std::unexpected(row.error());
        if (!*row) return std::optional<T>();
        auto value = stmt->template get<T>(0);
        if (!value) return std::unexpected(value.error());
        return std::optional<T>(std::move(*value));
    }

    /// How long the connection waits for a lock from now on; zero tries once (and still notes it).
    void set_lock_wait(std::chrono::milliseconds wait);
    /// Whether this connection's own waits are noted in `lock_waits` (true unless set otherwise): the
    /// index build's are not, so that it never gives way to itself.
    void set_notes_lock_waits(bool notes);

    std::int64_t last_insert_rowid() const;
    bool in_transaction() const;
    /// The error SQLite holds for this connection after a failed call.
    DbError last_error(int rc) const;
    sqlite3* raw() const { return db_; }

private:
    Connection(sqlite3* db);
    sqlite3* db_ = nullptr;
    std::unique_ptr<StatementCache> cache_;
    std::unique_ptr<BusyWait> busy_;  ///< the busy handler's state: its address stays as the connection moves
};

/// Whether an error means that a lock another connection holds stopped the statement.
bool is_busy(const DbError& error);

/// Lets another thread stop whatever statement one connection is running. The connection's owner
/// clears the handle before closing the connection; from then on `interrupt` does nothing, so the
/// handle can never reach a closed connection.
class InterruptHandle {
public:
    static std::shared_ptr<InterruptHandle> of(Connection& conn) {
        return std::make_shared<InterruptHandle>(conn.raw());
    }
    explicit InterruptHandle(sqlite3* db) : db_(db) {}

    void interrupt();
    void clear();

private:
    std::mutex mutex_;
    sqlite3* db_;
};

/// A transaction that rolls back unless committed.
/// A writer's transaction takes the write lock when it begins: one that has read first cannot wait
/// for another writer (the library answers "database is locked" at once), so only a read that wants
/// one snapshot asks for a deferred one.
class Transaction {
public:
    enum class Kind { Deferred, Immediate };

    static Result<Transaction> begin(Connection& conn, Kind kind = Kind::Immediate);

    Transaction(Transaction&& other) noexcept : conn_(std::exchange(other.conn_, nullptr)) {}
    Transaction& operator=(Transaction&&) = delete;
    Transaction(const Transaction&) = delete;
    ~Transaction();

    /// Commits; when COMMIT fails while still inside the transaction, rolls back and returns
    /// COMMIT's error.
    Status commit();

private:
    explicit Transaction(Connection& conn) : conn_(&conn) {}
    Connection* conn_;
};

/// Steps through every row, reading each with `read_row(const Statement&) -> Result<T>`. The first
/// error ends the whole read: no partial list is returned.
template <class T, class ReadRow>
Result<std::vector<T>> collect_rows(Statement& stmt, ReadRow read_row) {
    std::vector<T> rows;
    for (;;) {
        auto row = stmt.step();
        if (!row) return std::unexpected(row.error());
        if (!*row) return rows;
        Result<T> value = read_row(stmt);
        if (!value) return std::unexpected(value.error());
        rows.push_back(std::move(*value));
    }
}

/// Reads columns 0, 1, 2 ... of the current row into `out...` in order; the first error ends it.
template <class... Ts>
Status read_columns(const Statement& stmt, Ts&... out);

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

template <class T>
Result<T> Statement::get(int column) const {
    if constexpr (is_optional<T>::value) {
        if (is_null(column)) return T();
        auto inner = get<typename T::value_type>(column);
        if (!inner) return std::unexpected(inner.error());
        return T(std::move(*inner));
    } else if constexpr (std::same_as<T, std::string>) {
        return get_text(column);
    } else if constexpr (std::same_as<T, double>) {
        return get_real(column);
    } else if constexpr (std::same_as<T, bool>) {
        auto value = get_int(column);
        if (!value) return std::unexpected(value.error());
        return *value != 0;
    } else {
        static_assert(std::integral<T>, "unsupported column type");
        auto value = get_int(column);
        if (!value) return std::unexpected(value.error());
        if (!std::in_range<T>(*value)) return std::unexpected(type_error(column, "a smaller integer"));
        return static_cast<T>(*value);
    }
}

template <class... Ts>
Status read_columns(const Statement& stmt, Ts&... out) {
    int column = 0;
    Status status;
    auto read_one = [&](auto& target) {
        if (!status) return;
        auto value = stmt.get<std::remove_reference_t<decltype(target)>>(column++);
        if (value) target = std::move(*value);
        else status = std::unexpected(value.error());
    };
    (read_one(out), ...);
    return status;
}

}  // namespace velto::storage
