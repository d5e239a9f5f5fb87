// The benchmarks' scratch folder and error reporting.
#include "bench_support.hpp"

#include "storage/library.hpp"
#include "storage/query.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <random>
#include <system_error>

namespace velto::bench {

namespace fs = std::filesystem;
using storage::DbError;
using storage::Result;
using storage::Status;

// The function-local static is built on the first call and destroyed at normal exit, which is when
// its destructor deletes the folder with the libraries in it.
Workspace& Workspace::get() {
    static Workspace workspace;
    return workspace;
}

Workspace::~Workspace() {
    std::error_code ec;
    if (!folder_.empty()) fs::remove_all(folder_, ec);
}

// Templates are keyed by game count and version, and the path returned is the shared template
// itself, so a caller that writes must work on a fresh_copy. A failed generation is not
// remembered, so a later call tries again.
Result<fs::path> Workspace::library(int games, int version) {
    if (folder_.empty()) return std::unexpected(DbError{SQLITE_CANTOPEN, "no temporary folder"});
    const auto found = libraries_.find({games, version});
    if (found != libraries_.end()) return found->second;
    const fs::path path = file(fmt::format("template-{}-v{}.db", games, version));
    const auto started = std::chrono::steady_clock::now();
    if (auto made = generate_library(path, {.games = games, .version = version, .seed = 1}); !made) {
        return std::unexpected(made.error());
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    std::error_code ec;
    fmt::print(stderr, "generated {} games at version {} in {:.2f} s ({} MB)\n", games, version, took.count(),
               fs::file_size(path, ec) >> 20);
    libraries_.emplace(std::pair{games, version}, path);
    return path;
}

Workspace::Workspace() {
    std::random_device entropy;
    std::error_code ec;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const fs::path candidate =
            fs::temp_directory_path(ec) / fmt::format("velto-bench-{}-{:08x}", ::getpid(), entropy());
        // create_directory returns false without an error for a name that is taken, so the loop
        // draws another one. Testing ec first keeps a failed temp_directory_path from making a
        // folder in the current directory. After 16 failures folder_ stays empty, which library
        // reports as SQLITE_CANTOPEN.
        if (!ec && fs::create_directory(candidate, ec) && !ec) {
            folder_ = candidate;
            return;
        }
    }
}

Result<fs::path> library_folder(std::string_view name, int games) {
    const fs::path folder = Workspace::get().file(name);
    const fs::path library = folder / storage::LIBRARY_FILE_NAME;
    std::error_code ec;
    // copy_file makes no parent folders, so this must come before fresh_copy below.
    fs::create_directories(folder, ec);
    if (games > 0) {
        auto source = Workspace::get().library(games, storage::LIBRARY_VERSION);
        if (!source) return std::unexpected(source.error());
        if (auto copied = fresh_copy(*source, (fs::path(name) / storage::LIBRARY_FILE_NAME).string()); !copied) {
            return std::unexpected(copied.error());
        }
    } else {
        for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(library.string() + suffix, ec);
    }
    auto opened = storage::open_library_db(library);
    if (!opened) return std::unexpected(opened.error());
    // As the program leaves it after its first start.
    if (auto made = storage::create_query_indexes(*opened); !made) return std::unexpected(made.error());
    return folder;
}

void skip(benchmark::State& state, const DbError& error) {
    state.SkipWithError(fmt::format("{} ({})", error.message, error.code).c_str());
}

Result<fs::path> fresh_copy(const fs::path& from, std::string_view name) {
    const fs::path to = Workspace::get().file(name);
    std::error_code ec;
    // A -wal or -shm left by an earlier copy belongs to another database, and SQLite could take it
    // for the new one's. Errors are ignored here because copy_file sets ec anew and itself fails
    // on a target that still exists.
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(to.string() + suffix, ec);
    if (!fs::copy_file(from, to, ec) || ec) return std::unexpected(DbError{SQLITE_CANTOPEN, ec.message()});
    return to;
}

BareImport::BareImport(const fs::path& library, std::string_view copy_name) {
    auto path = fresh_copy(library, copy_name);
    if (!path) {
        // The whole error is kept because db_ stays empty on this path, so commit has no
        // connection to ask for a message. The code in rc_ turns begin, add_game and add_target
        // into no-ops.
        open_error_ = path.error();
        rc_ = path.error().code;
        return;
    }
    db_.emplace(*path, SQLITE_OPEN_READWRITE);
    rc_ = db_->open_rc();
    // Must run before begin opens its transaction: SQLite ignores a change of foreign_keys inside
    // one.
    if (rc_ == SQLITE_OK) rc_ = sqlite3_exec(db_->get(), LIBRARY_PRAGMAS, nullptr, nullptr, nullptr);
}

BareImport::~BareImport() {
    // Runs before db_ is destroyed, so the statements are gone when the connection closes.
    // Finalizing a null statement, left by a prepare that did not run, does nothing.
    for (sqlite3_stmt* stmt : {game_, target_, owned_target_}) sqlite3_finalize(stmt);
}

void BareImport::begin() {
    if (rc_ == SQLITE_OK) rc_ = sqlite3_exec(db_->get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    const auto prepare = [&](const char* sql, sqlite3_stmt** stmt) {
        if (rc_ == SQLITE_OK) rc_ = sqlite3_prepare_v2(db_->get(), sql, -1, stmt, nullptr);
    };
    prepare("INSERT INTO games (title, sort_title, platform_id) VALUES (?, ?, 1)", &game_);
    prepare("INSERT INTO launch_targets (game_id, source_id, source_key) VALUES (?, ?, ?)", &target_);
    prepare("INSERT INTO launch_targets (game_id, source_id, source_key, entitlement) VALUES (?, ?, ?, 'owned')",
            &owned_target_);
}

std::int64_t BareImport::add_game(std::string_view title) {
    if (rc_ != SQLITE_OK) return 0;
    // SQLITE_STATIC makes SQLite keep the pointer and not a copy, so the title has to live until
    // the step below is done.
    sqlite3_bind_text(game_, 1, title.data(), static_cast<int>(title.size()), SQLITE_STATIC);
    sqlite3_bind_text(game_, 2, title.data(), static_cast<int>(title.size()), SQLITE_STATIC);
    rc_ = sqlite3_step(game_) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db_->get());
    // Without the reset the next call could not bind its title: SQLite refuses a bind on a
    // statement that has been stepped.
    sqlite3_reset(game_);
    return sqlite3_last_insert_rowid(db_->get());
}

void BareImport::add_target(std::int64_t game_id, std::int64_t source_id, std::string_view key, bool owned) {
    if (rc_ != SQLITE_OK) return;
    // The plain statement leaves entitlement out, so that column gets the table's default.
    sqlite3_stmt* stmt = owned ? owned_target_ : target_;
    sqlite3_bind_int64(stmt, 1, game_id);
    sqlite3_bind_int64(stmt, 2, source_id);
    sqlite3_bind_text(stmt, 3, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    rc_ = sqlite3_step(stmt) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db_->get());
    sqlite3_reset(stmt);
}

Status BareImport::commit() {
    if (open_error_) return std::unexpected(*open_error_);
    if (rc_ == SQLITE_OK) rc_ = sqlite3_exec(db_->get(), "COMMIT", nullptr, nullptr, nullptr);
    // With no COMMIT, the open transaction is rolled back when the connection closes, so nothing
    // from a failed import stays in the copy.
    if (rc_ != SQLITE_OK) return std::unexpected(db_->error(rc_));
    return {};
}

std::map<std::string, double> parse_figures(std::string_view report) {
    std::map<std::string, double> figures;
    std::size_t start = 0;
    while (start < report.size()) {
        const std::size_t end = std::min(report.find('\n', start), report.size());
        const std::string_view line = report.substr(start, end - start);
        if (const std::size_t space = line.find(' '); space != std::string_view::npos) {
            double value = 0;
            // A line such as "rss 512 kB" gives 512, as from_chars stops at the first character it
            // cannot use. It skips no blanks, so a second space before the number leaves 0. When a
            // name repeats, emplace keeps the first figure.
            std::from_chars(line.data() + space + 1, line.data() + line.size(), value);
            figures.emplace(std::string(line.substr(0, space)), value);
        }
        start = end + 1;
    }
    return figures;
}

int run_benchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize takes out the flags it knows, so whatever remains is unknown.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace velto::bench
