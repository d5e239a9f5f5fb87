// The library after SIGKILL: a writer process runs the real writers (the Steam import, the store
// import writer, editor saves) and is killed at random moments. Each time the library must open whole, keep every write that was reported committed
// before the kill, show no write half done, and take a rerun to the end.
#include "faults/kill_jobs.hpp"
#include "library_generator.hpp"
#include "storage/library.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace velto::faults {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using storage::Connection;

// The defaults keep the test to a few seconds; a longer loop by hand sets them, for example
// VELTO_KILL_ROUNDS=100 VELTO_KILL_GAMES=100000 VELTO_KILL_APPS=5000.
int setting(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::atoi(value) : fallback;
}

const int ROUNDS = setting("VELTO_KILL_ROUNDS", 3);
const int GAMES = setting("VELTO_KILL_GAMES", 2000);
const int APPS = setting("VELTO_KILL_APPS", 1000);
const int SAVES = setting("VELTO_KILL_SAVES", 200);
const int STORE_BATCHES = setting("VELTO_KILL_STORE_BATCHES", 20);
constexpr int STORE_BATCH_SIZE = 100;

struct WriterRun {
    std::vector<std::string> lines;  ///< complete lines only
    bool killed = false;
    int exit_code = -1;
};

// Runs the writer; with `kill_after`, sends it SIGKILL once that much time has passed since the start.
WriterRun run_writer(const std::vector<std::string>& args, std::optional<Clock::duration> kill_after) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return {};
    std::vector<std::string> argv_text{VELTO_KILL_WRITER};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);

    const Clock::time_point started = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipe_fds[1], STDOUT_FILENO);
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipe_fds[1]);
    WriterRun run;
    std::string text;
    bool open = true;
    while (open) {
        int timeout_ms = -1;
        if (kill_after && !run.killed) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(started + *kill_after - Clock::now());
            if (left.count() <= 0) {
                ::kill(pid, SIGKILL);
                run.killed = true;
            } else {
                timeout_ms = static_cast<int>(left.count());
            }
        }
        pollfd fd{pipe_fds[0], POLLIN, 0};
        if (::poll(&fd, 1, timeout_ms) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
        if (n <= 0) open = false;
        else text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A writer that ended by itself before the kill time was not killed.
    run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    for (std::size_t start = 0, end = 0; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        run.lines.push_back(text.substr(start, end - start));
    }
    return run;
}

// The number after `word` in the last line that starts with it, or 0.
std::int64_t last_reported(const WriterRun& run, std::string_view word) {
    std::int64_t last = 0;
    for (const std::string& line : run.lines) {
        if (line.starts_with(word) && line.size() > word.size() + 1) last = std::atoll(line.c_str() + word.size() + 1);
    }
    return last;
}

void copy_library(const fs::path& from, const fs::path& to) {
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(to.string() + suffix);
    fs::copy_file(from, to);
}

// Opens the library as the program does and checks that the file is whole.
Connection open_whole(const fs::path& path) {
    auto conn = storage::open_library_db(path);
    EXPECT_TRUE(conn) << conn.error().message;
    if (!conn) std::abort();
    EXPECT_EQ(conn->query_value<std::string>("PRAGMA integrity_check").value().value_or(""), "ok");
    EXPECT_EQ(conn->query_value<std::int64_t>("SELECT count(*) FROM pragma_foreign_key_check").value().value_or(-1), 0);
    return std::move(*conn);
}

class KillTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new testing::TempDir;
        template_ = new fs::path(dir_->path() / "template.db");
        ASSERT_TRUE(bench::generate_library(*template_, {.games = GAMES, .version = storage::LIBRARY_VERSION, .seed = 3}));
        // Opened once as the program opens it, so that every copy starts with its indexes.
        ASSERT_TRUE(storage::open_library_db(*template_));
    }
    static void TearDownTestSuite() {
        delete template_;
        delete dir_;
    }

    fs::path fresh_copy() const {
        const fs::path path = dir_->path() / "library.db";
        copy_library(*template_, path);
        return path;
    }

    // A random moment within the time a whole run takes.
    Clock::duration random_moment(Clock::duration whole) {
        std::uniform_int_distribution<std::int64_t> pick(0, std::chrono::duration_cast<std::chrono::microseconds>(whole).count());
        return std::chrono::microseconds(pick(random_));
    }

    using Args = std::function<std::vector<std::string>(const fs::path&)>;

    // Runs the writer whole once to time it; then, ROUNDS times on a fresh copy, kills it at a
    // random moment of that time and checks the library with the last number reported after
    // `word`, runs it again to its end and checks the library whole.
    void kill_rounds(const Args& args, std::string_view word,
                     const std::function<void(Connection&, const WriterRun&, std::int64_t)>& after_kill,
                     const std::function<void(Connection&)>& after_rerun) {
        const Clock::time_point started = Clock::now();
        const WriterRun whole = run_writer(args(fresh_copy()), std::nullopt);
        const Clock::duration took = Clock::now() - started;
        ASSERT_EQ(whole.exit_code, 0);
        ASSERT_EQ(whole.lines.back(), "done");

        for (int round = 0; round < ROUNDS; ++round) {
            SCOPED_TRACE(fmt::format("round {}", round));
            const fs::path path = fresh_copy();
            const WriterRun run = run_writer(args(path), random_moment(took));
            const std::int64_t reported = last_reported(run, word);
            std::printf("%s round %d: %s after %lld reported\n", std::string(word).c_str(), round,
                        run.killed ? "killed" : "finished", static_cast<long long>(reported));
            std::fflush(stdout);
            {
                Connection conn = open_whole(path);
                after_kill(conn, run, reported);
            }
            const WriterRun rerun = run_writer(args(path), std::nullopt);
            ASSERT_EQ(rerun.exit_code, 0);
            EXPECT_EQ(rerun.lines.back(), "done");
            Connection conn = open_whole(path);
            after_rerun(conn);
        }
    }

    static testing::TempDir* dir_;
    static fs::path* template_;
    std::mt19937_64 random_{std::random_device{}()};
};

testing::TempDir* KillTest::dir_ = nullptr;
fs::path* KillTest::template_ = nullptr;

// --- The Steam import ---

// Entries of a chunk count as written when the new games exist, or the known copies carry the
// import's play time (always above what the generated library holds).
void expect_steam_prefix_written(Connection& conn, const std::vector<steam::SteamImportEntry>& entries,
                                 std::int64_t committed) {
    auto written = [&](const steam::SteamImportEntry& entry) {
        auto found = conn.query_value<std::int64_t>(
            "SELECT COALESCE(g.play_minutes, 0) FROM launch_targets lt JOIN sources s ON s.id = lt.source_id"
            " JOIN games g ON g.id = lt.game_id WHERE s.name = 'Steam' AND lt.source_key = ?",
            std::to_string(entry.app_id));
        EXPECT_TRUE(found);
        if (!found || !*found) return false;
        return entry.app_id >= FIRST_NEW_APP || **found >= static_cast<std::int64_t>(entry.play_minutes);
    };
    std::size_t written_chunks = 0;
    bool gap = false;
    for (std::size_t start = 0; start < entries.size(); start += steam::STEAM_IMPORT_CHUNK) {
        const std::size_t end = std::min(entries.size(), start + steam::STEAM_IMPORT_CHUNK);
        std::size_t count = 0;
        for (std::size_t i = start; i < end; ++i) count += written(entries[i]) ? 1 : 0;
        SCOPED_TRACE(fmt::format("entries {} to {}", start, end));
        EXPECT_TRUE(count == 0 || count == end - start) << count << " written: a chunk is all or nothing";
        if (count == 0) gap = true;
        else EXPECT_FALSE(gap) << "a chunk was written after one that was not";
        if (count != 0) ++written_chunks;
    }
    EXPECT_GE(written_chunks * steam::STEAM_IMPORT_CHUNK, static_cast<std::size_t>(committed))
        << "an import chunk reported committed is missing";
}

TEST_F(KillTest, SteamImportKeepsEveryCommittedChunk) {
    std::vector<steam::SteamImportEntry> entries;
    {
        auto conn = storage::open_library_read_only(*template_).value();
        entries = steam_entries(conn, APPS).value();
    }
    ASSERT_EQ(entries.size(), static_cast<std::size_t>(APPS));
    const auto new_games = std::ranges::count_if(entries, [](const auto& e) { return e.app_id >= FIRST_NEW_APP; });
    kill_rounds([](const fs::path& path) { return std::vector<std::string>{path.string(), "steam", std::to_string(APPS)}; },
                "chunk",
                [&](Connection& conn, const WriterRun&, std::int64_t committed) {
                    expect_steam_prefix_written(conn, entries, committed);
                },
                [&](Connection& conn) {
                    expect_steam_prefix_written(conn, entries, APPS);
                    EXPECT_EQ(conn.query_value<std::int64_t>("SELECT count(*) FROM games").value().value_or(0),
                              GAMES + new_games)
                        << "the rerun added each new game once";
                });
}

// --- Store imports ---

// Each store import is one transaction: its copies are all there or none, and the imports that
// are there are the first ones.
void expect_store_imports(Connection& conn, std::int64_t committed) {
    int present = 0;
    bool gap = false;
    for (int batch = 0; batch < STORE_BATCHES; ++batch) {
        SCOPED_TRACE(fmt::format("store import {}", batch));
        const auto copies = conn.query_value<std::int64_t>("SELECT count(*) FROM launch_targets WHERE source_key LIKE ?",
                                                           fmt::format("kill-{}-%", batch))
                                .value()
                                .value_or(-1);
        EXPECT_TRUE(copies == 0 || copies == STORE_BATCH_SIZE) << copies << " copies: an import is all or nothing";
        if (copies == 0) gap = true;
        else EXPECT_FALSE(gap) << "an import was written after one that was not";
        present += copies != 0 ? 1 : 0;
    }
    EXPECT_GE(present, committed) << "a store import reported committed is missing";
    // Two copies to a title: every title that is there has its one game.
    EXPECT_EQ(conn.query_value<std::int64_t>("SELECT count(*) FROM games WHERE title LIKE 'Store Kill %'").value().value_or(-1),
              present * STORE_BATCH_SIZE / 2);
}

TEST_F(KillTest, StoreImportsAreWholeAndKeptOnceCommitted) {
    kill_rounds(
        [](const fs::path& path) {
            return std::vector<std::string>{path.string(), "stores", std::to_string(STORE_BATCHES),
                                            std::to_string(STORE_BATCH_SIZE)};
        },
        "imported", [](Connection& conn, const WriterRun&, std::int64_t committed) { expect_store_imports(conn, committed); },
        [](Connection& conn) { expect_store_imports(conn, STORE_BATCHES); });
}

// --- Editor saves ---

// Checks that the saves that survived are exactly saves 1 to C for C the last reported one or the
// one after it (written, but killed before it was reported), each game holding its last save whole.
void expect_saves_prefix(Connection& conn, std::int64_t reported, std::int64_t last_possible) {
    std::map<std::int64_t, std::pair<std::int64_t, std::int64_t>> held;  // game: title's save, notes' save
    auto stmt = conn.prepare(
        "SELECT g.id, g.title, pg.notes FROM games g LEFT JOIN profile_game pg ON pg.profile_id = 1 AND pg.game_id = g.id"
        " WHERE g.title LIKE 'Saved Game %'");
    ASSERT_TRUE(stmt);
    while (stmt->step().value()) {
        const std::int64_t id = stmt->get<std::int64_t>(0).value();
        const std::int64_t from_title = seq_of_title(stmt->get<std::string>(1).value());
        const auto notes = stmt->get<std::optional<std::string>>(2).value();
        const std::int64_t from_notes = notes && notes->starts_with("save ") ? std::atoll(notes->c_str() + 5) : 0;
        held[id] = {from_title, from_notes};
    }
    auto expected_after = [&](std::int64_t last) {
        std::map<std::int64_t, std::pair<std::int64_t, std::int64_t>> expected;
        for (std::int64_t seq = 1; seq <= last; ++seq) expected[game_for(seq, GAMES)] = {seq, seq};
        return expected;
    };
    for (const auto& [id, seqs] : held) {
        EXPECT_EQ(seqs.first, seqs.second) << "game " << id << " holds half of a save";
    }
    const bool matches = held == expected_after(reported) ||
                         (reported < last_possible && held == expected_after(reported + 1));
    EXPECT_TRUE(matches) << "the saved games are not those of saves 1 to " << reported << " (or one more)";
}

TEST_F(KillTest, EditorSavesAreWholeAndKeptOnceCommitted) {
    kill_rounds(
        [](const fs::path& path) {
            return std::vector<std::string>{path.string(), "saves", "1", std::to_string(SAVES), std::to_string(GAMES)};
        },
        "saved",
        [](Connection& conn, const WriterRun& run, std::int64_t reported) {
            expect_saves_prefix(conn, reported, run.killed ? SAVES : reported);
        },
        [](Connection& conn) { expect_saves_prefix(conn, SAVES, SAVES); });
}

}  // namespace
}  // namespace velto::faults
