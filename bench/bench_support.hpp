// What the benchmarks share: a scratch folder with generated libraries, a raw SQLite connection
// for the floors, and skipping a benchmark on an error.
#pragma once

#include "library_generator.hpp"

#include "storage/db.hpp"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <string_view>
#include <utility>

namespace velto::bench {

/// A folder of its own for this process's libraries, removed at exit. Each template library is
/// generated once, on first use, so a filtered run only pays for the ones it needs.
class Workspace {
public:
    static Workspace& get();

    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;
    ~Workspace();

    storage::Result<std::filesystem::path> library(int games, int version);
    std::filesystem::path file(std::string_view name) const { return folder_ / name; }

private:
    Workspace();

    std::filesystem::path folder_;
    std::map<std::pair<int, int>, std::filesystem::path> libraries_;
};

void skip(benchmark::State& state, const storage::DbError& error);

/// Runs the benchmarks the command line selects; 1 when it holds an argument nobody knows.
int run_benchmarks(int argc, char** argv);

/// A raw connection, closed on every way out.
class RawDb {
public:
    explicit RawDb(const std::filesystem::path& path, int flags) { rc_ = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;
    ~RawDb() { sqlite3_close_v2(db_); }

    sqlite3* get() const { return db_; }
    int open_rc() const { return rc_; }
    storage::DbError error(int rc) const {
        return storage::DbError{rc, db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc)};
    }

private:
    sqlite3* db_ = nullptr;
    int rc_ = SQLITE_OK;
};

}  // namespace velto::bench
