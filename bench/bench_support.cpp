// The benchmarks' scratch folder and error reporting.
#include "bench_support.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <system_error>

namespace velto::bench {

namespace fs = std::filesystem;
using storage::DbError;
using storage::Result;

Workspace& Workspace::get() {
    static Workspace workspace;
    return workspace;
}

Workspace::~Workspace() {
    std::error_code ec;
    if (!folder_.empty()) fs::remove_all(folder_, ec);
}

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
        if (!ec && fs::create_directory(candidate, ec) && !ec) {
            folder_ = candidate;
            return;
        }
    }
}

void skip(benchmark::State& state, const DbError& error) {
    state.SkipWithError(fmt::format("{} ({})", error.message, error.code).c_str());
}

int run_benchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace velto::bench
