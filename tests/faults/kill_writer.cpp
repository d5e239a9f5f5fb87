// The writer process of the kill tests: runs one of the real writers against a library and reports
// each write as soon as its transaction has committed, on standard output, one line each:
//   velto_kill_writer LIBRARY steam APPS     "chunk END" once entries [0, END) are committed
//   velto_kill_writer LIBRARY stores BATCHES SIZE   "imported N" once store imports [0, N) are committed
//   velto_kill_writer LIBRARY saves FIRST LAST GAMES   "saved SEQ" once save SEQ is committed
// Every run starts with "open" and ends with "done"; an error ends it with exit code 1.
#include "faults/kill_jobs.hpp"
#include "storage/library.hpp"
#include "stores/import_writer.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

namespace {

using namespace velto;

// Written straight to the pipe, so that nothing a report said is still in a buffer at the kill.
void report(const std::string& line) {
    const std::string text = line + "\n";
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data() + written, text.size() - written);
        if (n <= 0) std::_Exit(3);
        written += static_cast<std::size_t>(n);
    }
}

int fail(const storage::DbError& error) {
    std::fprintf(stderr, "velto_kill_writer: %s (%d)\n", error.message.c_str(), error.code);
    return 1;
}

int import_steam(storage::Connection& conn, int apps) {
    auto entries = faults::steam_entries(conn, apps);
    if (!entries) return fail(entries.error());
    const std::span<const steam::SteamImportEntry> all(*entries);
    for (std::size_t start = 0; start < all.size(); start += steam::STEAM_IMPORT_CHUNK) {
        const std::size_t size = std::min(steam::STEAM_IMPORT_CHUNK, all.size() - start);
        // One call per chunk, so that each committed transaction can be reported.
        const std::vector<steam::SteamImportEntry> chunk(all.begin() + static_cast<std::ptrdiff_t>(start),
                                                         all.begin() + static_cast<std::ptrdiff_t>(start + size));
        if (auto written = steam::write_steam_library(conn, chunk); !written) return fail(written.error());
        report(fmt::format("chunk {}", start + size));
    }
    return 0;
}

int import_stores(storage::Connection& conn, int batches, int size) {
    for (int batch = 0; batch < batches; ++batch) {
        if (auto written = stores::write_store_import(conn, faults::store_batch(batch, size)); !written) {
            return fail(written.error());
        }
        report(fmt::format("imported {}", batch + 1));
    }
    return 0;
}

int save_edits(storage::Connection& conn, std::int64_t first, std::int64_t last, std::int64_t games) {
    for (std::int64_t seq = first; seq <= last; ++seq) {
        auto saved = storage::save_game_edits(conn, faults::game_for(seq, games), faults::edits_for(seq));
        if (!saved) return fail(saved.error());
        report(fmt::format("saved {}", seq));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: velto_kill_writer LIBRARY steam APPS | stores BATCHES SIZE | saves FIRST LAST GAMES\n");
        return 2;
    }
    auto conn = storage::open_library_db(argv[1]);
    if (!conn) return fail(conn.error());
    report("open");
    const std::string job = argv[2];
    int rc = 2;
    if (job == "steam") rc = import_steam(*conn, std::atoi(argv[3]));
    else if (job == "stores" && argc >= 5) rc = import_stores(*conn, std::atoi(argv[3]), std::atoi(argv[4]));
    else if (job == "saves" && argc >= 6) rc = save_edits(*conn, std::atoll(argv[3]), std::atoll(argv[4]), std::atoll(argv[5]));
    if (rc == 0) report("done");
    return rc;
}
