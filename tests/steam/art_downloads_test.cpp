// The art thread's whole run on a real library: the screenshot run follows the art run only when
// screenshots are ticked and no stop was asked for. The game's store information is already read and
// no picture kind is asked for, so the screenshots' own loopback addresses are the only ones fetched.
#include "steam/art_downloads.hpp"

#include "art_fixture.hpp"
#include "steam/import.hpp"
#include "storage/settings.hpp"

#include <fmt/format.h>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string_view>

namespace velto::steam {
namespace {

using test::HttpTestResponse;

class ArtDownloadsTest : public test::ArtLibraryTest {
protected:
    ArtDownloadsTest() {
        const auto game = add_game("Game", "570");
        first_game = game;
        conn.execute("UPDATE games SET info_fetched_at = 1 WHERE id = ?", game).value();
        on("/ss/a.png", HttpTestResponse::text(200, test::png_bytes(4, 4)));
        on("/ss/b.png", HttpTestResponse::text(200, test::png_bytes(4, 4)));
        conn.execute("INSERT INTO screenshots (game_id, ordinal, url) VALUES (?, 0, ?), (?, 1, ?)", game,
                     server_.url("/ss/a.png"), game, server_.url("/ss/b.png"))
            .value();
    }

    // A quiet sync's chunk that adds the Steam app `app`, marking the run pending as the sync does,
    // on a connection of its own; its store information counts as read, so no run asks for it.
    void sync_adds(std::uint32_t app) {
        auto sync = storage::open_library_db(library).value();
        ASSERT_TRUE(write_steam_library(sync, {{app, fmt::format("Synced {}", app), 0, {}, true, SteamInstall::Installed}},
                                        NewSteamGames::MarkArtPending));
        ASSERT_TRUE(sync.execute_batch("UPDATE games SET info_fetched_at = 1"));
    }

    std::int64_t first_game = 0;
};

TEST_F(ArtDownloadsTest, ScreenshotsOnlyWhenTickedAndNotStopped) {
    struct Case {
        const char* name;
        bool screenshots;
        bool stop;
        std::uint64_t total;
        std::int64_t saved;
    };
    const Case cases[] = {
        {"ticked", true, false, 2, 2},
        {"stopped before the screenshots", true, true, 0, 0},
        {"not ticked", false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        conn.execute_batch("UPDATE screenshots SET path = NULL").value();
        ArtProgress progress;
        progress.stop = c.stop;
        const auto ran = run_art_downloads({data, library, {}, c.screenshots}, progress);
        ASSERT_TRUE(ran) << ran.error();
        // A screenshot run that started would have counted its screenshots, stopped or not.
        EXPECT_EQ(progress.total, c.total);
        EXPECT_EQ(count("SELECT count(*) FROM screenshots WHERE path IS NOT NULL"), c.saved);
    }
    EXPECT_EQ(targets("/ss/a.png").size(), 1u);
}

// The run marks itself pending as it starts and clears the flag only when no Steam game came in
// while it ran: a sync's game that it never looked at keeps the flag for a run of its own.
TEST_F(ArtDownloadsTest, ThePendingFlagIsClearedOnlyWhenNoSteamGameCameInMeanwhile) {
    struct Case {
        const char* name;
        bool stop;
        bool game_comes_in;
        ArtRunEnding ending;
        const char* pending;
    };
    const Case cases[] = {
        {"finished", false, false, ArtRunEnding::Finished, "false"},
        {"a game came in", false, true, ArtRunEnding::GamesAdded, "true"},
        {"stopped", true, false, ArtRunEnding::Stopped, "true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        conn.execute_batch("UPDATE screenshots SET path = NULL; DELETE FROM settings").value();
        std::atomic<int> seen{0};
        on("/ss/a.png", [&](const test::HttpTestRequest&) {
            // The run reads the flag's state at its start: it is set by then.
            EXPECT_EQ(storage::get_setting(conn, "steam_art_pending").value(), "true");
            if (c.game_comes_in && seen++ == 0) add_game(fmt::format("Late {}", c.name), "730");
            return HttpTestResponse::text(200, test::png_bytes(4, 4));
        });
        ArtProgress progress;
        progress.stop = c.stop;
        const auto ran = run_art_downloads({data, library, {}, !c.stop}, progress);
        ASSERT_TRUE(ran) << ran.error();
        EXPECT_EQ(*ran, c.ending);
        EXPECT_EQ(storage::get_setting(conn, "steam_art_pending").value(), c.pending);
    }
}

// The information run after a manual import clears the flag only when every Steam game there is was
// there before the import, with no run owed then, or was made by the import: whatever the order of
// a sync, the check, the import and the run, a sync's games get a run with pictures or keep the flag.
TEST_F(ArtDownloadsTest, TheRunAfterAnImportKeepsTheFlagForEveryGameItDidNotTakeUp) {
    enum class Sync { None, DuringTheCheck, DuringTheImport, DuringTheRun, RunStoppedBefore };
    struct Case {
        const char* name;
        Sync sync;
        ArtRunEnding ending;
        const char* pending;
    };
    const Case cases[] = {
        {"an import alone", Sync::None, ArtRunEnding::Finished, "false"},
        {"a sync that ended during the check", Sync::DuringTheCheck, ArtRunEnding::PendingKept, "true"},
        {"a sync that wrote during the import", Sync::DuringTheImport, ArtRunEnding::GamesAdded, "true"},
        {"a sync that wrote during the run", Sync::DuringTheRun, ArtRunEnding::GamesAdded, "true"},
        {"a run with pictures stopped before the check", Sync::RunStoppedBefore, ArtRunEnding::PendingKept, "true"},
    };
    std::uint32_t next_app = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        conn.execute("DELETE FROM launch_targets WHERE game_id != ?", first_game).value();
        conn.execute("DELETE FROM games WHERE id != ?", first_game).value();
        conn.execute_batch("DELETE FROM settings; UPDATE screenshots SET path = NULL").value();
        if (c.sync == Sync::RunStoppedBefore) storage::put_setting(conn, "steam_art_pending", "true").value();
        if (c.sync == Sync::DuringTheCheck) sync_adds(next_app++);

        auto imported = steam_games_before_import(conn);
        ASSERT_TRUE(imported) << imported.error().message;
        if (c.sync == Sync::DuringTheImport) sync_adds(next_app++);
        std::vector<SteamImportEntry> list;
        for (int n = 0; n < 3; ++n) list.push_back({next_app++, "Imported", 0, {}, true, SteamInstall::Installed});
        ASSERT_TRUE(write_steam_library(conn, list, NewSteamGames::MarkArtPending, nullptr, &imported->games));
        conn.execute_batch("UPDATE games SET info_fetched_at = 1").value();
        EXPECT_EQ(storage::get_setting(conn, "steam_art_pending").value(), "true") << "the import marked nothing";

        const std::uint32_t late = next_app++;
        on("/ss/a.png", [&](const test::HttpTestRequest&) {
            if (c.sync == Sync::DuringTheRun) sync_adds(late);
            return HttpTestResponse::text(200, test::png_bytes(4, 4));
        });
        ArtProgress progress;
        const auto ran = run_art_downloads({data, library, {}, true, *imported}, progress);
        ASSERT_TRUE(ran) << ran.error();
        EXPECT_EQ(*ran, c.ending);
        EXPECT_EQ(storage::get_setting(conn, "steam_art_pending").value(), c.pending);
    }
}

// Every statement each connection of this process finishes is shown to `on_statement`, from the
// thread that ran it, while the watch lasts.
class StatementWatch {
public:
    explicit StatementWatch(std::function<void(std::string_view)> on_statement) {
        watcher() = std::move(on_statement);
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&StatementWatch::install));
    }
    ~StatementWatch() {
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&StatementWatch::install));
        watcher() = nullptr;
    }
    StatementWatch(const StatementWatch&) = delete;
    StatementWatch& operator=(const StatementWatch&) = delete;

private:
    static std::function<void(std::string_view)>& watcher() {
        static std::function<void(std::string_view)> chosen;
        return chosen;
    }
    static int install(sqlite3* db, char**, const void*) {
        sqlite3_trace_v2(
            db, SQLITE_TRACE_PROFILE,
            [](unsigned, void*, void* statement, void*) {
                if (const auto& watch = watcher()) watch(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
                return 0;
            },
            nullptr);
        return SQLITE_OK;
    }
};

// The run's last look for Steam games and its clearing of the flag hold one write lock: a sync's
// chunk that commits once the look is done waits for the clear, and marks the flag after it. The
// chunk is tried from the moment the look ends, for up to half a second, before the run goes on.
TEST_F(ArtDownloadsTest, TheLastLookAndTheClearingOfTheFlagAreOneWriteLock) {
    std::atomic<int> looks{0};
    std::future<void> sync;
    std::atomic<bool> synced_before_the_clear{false};
    {
        StatementWatch watch([&](std::string_view statement) {
            if (!statement.starts_with("SELECT DISTINCT lt.game_id FROM launch_targets")) return;
            if (++looks != 2) return;  // the first is the run's start
            sync = std::async(std::launch::async, [this] { sync_adds(2000); });
            synced_before_the_clear = sync.wait_for(std::chrono::milliseconds(500)) == std::future_status::ready;
        });
        ArtProgress progress;
        const auto ran = run_art_downloads({data, library, {}, false}, progress);
        ASSERT_TRUE(ran) << ran.error();
        EXPECT_EQ(*ran, ArtRunEnding::Finished);
    }
    ASSERT_EQ(looks.load(), 2);
    ASSERT_TRUE(sync.valid());
    sync.get();
    EXPECT_FALSE(synced_before_the_clear.load()) << "the sync's chunk committed between the look and the clear";
    EXPECT_EQ(count("SELECT count(*) FROM launch_targets WHERE source_key = '2000'"), 1);
    EXPECT_EQ(storage::get_setting(conn, "steam_art_pending").value(), "true");
}

}  // namespace
}  // namespace velto::steam
