// The Steam library writer on a real library file: the import list, the chunked merge and the
// install-state refresh.
#include "steam/import.hpp"
#include "storage/settings.hpp"
#include "support/library_file_test.hpp"

#include <gtest/gtest.h>

#include <atomic>

namespace velto::steam {
namespace {

using storage::Connection;

// NotScanned is not a third kind of "not installed": it says that no scan looked. The writer
// stores it as "unknown" for a new copy and leaves the state of an existing copy alone, while the
// other two replace what is stored.
constexpr auto Installed = SteamInstall::Installed;
constexpr auto NotInstalled = SteamInstall::NotInstalled;
constexpr auto NotScanned = SteamInstall::NotScanned;

// The tests write through the connection of the base fixture and then read the file back as plain
// text lines. One string comparison thus covers the game, its platform and its launch target
// together, and a column that changes by accident shows up in it.
class SteamWriterTest : public testing::LibraryFileTest {
protected:
    // Every Steam copy with its game, one line each, in app id order.
    std::vector<std::string> library() {
        // quote() turns NULL into the word NULL, which keeps it apart from 0 and from an empty
        // text; a bare NULL joined with || would make the whole line NULL. The keys are text, so
        // sorting by length first puts 9 before 10. A key such as 'abc' comes after the
        // three-digit ids, because letters sort behind digits.
        return lines(
            "SELECT quote(g.title) || ' ' || quote(g.sort_title) || ' ' || p.name || ' ' || quote(g.play_minutes) || ' ' ||"
            " quote(g.last_played) || ' ' || lt.source_key || ' ' || lt.entitlement || ' ' || lt.install_state || ' ' ||"
            " quote(lt.size_bytes)"
            " FROM launch_targets lt JOIN games g ON g.id = lt.game_id JOIN platforms p ON p.id = g.platform_id"
            " JOIN sources s ON s.id = lt.source_id WHERE s.name = 'Steam' ORDER BY length(lt.source_key), lt.source_key");
    }
    // Finds the line by the id with a blank on both sides, so 44 does not match 440. The first
    // match wins and other columns are searched too: a test must not use an id that also appears
    // as the minutes or the last played time of an earlier line.
    std::string row_of(std::uint32_t app_id) {
        for (const auto& line : library()) {
            if (line.find(" " + std::to_string(app_id) + " ") != std::string::npos) return line;
        }
        // An empty line fails the caller's comparison and shows the expected row, so a missing
        // copy needs no check of its own.
        return "";
    }
};

TEST_F(SteamWriterTest, AnEmptyListOnlyCreatesTheNamedRows) {
    // The first count is of games added, the second of games that were already there.
    EXPECT_EQ(write_steam_library(conn, {}).value(), (SteamImportCounts{0, 0}));
    EXPECT_EQ(conn.query_value<std::int64_t>("SELECT count(*) FROM platforms WHERE name = 'PC'").value(), 1);
    EXPECT_EQ(conn.query_value<std::int64_t>("SELECT count(*) FROM sources WHERE name = 'Steam'").value(), 1);
    EXPECT_EQ(conn.query_value<std::int64_t>("SELECT count(*) FROM games").value(), 0);
}

TEST_F(SteamWriterTest, ImportingTwiceChangesNothingTheSecondTime) {
    const std::vector<SteamImportEntry> entries = {
        {10, "  Ça Va \u0130stanbul ", 0, std::nullopt, true, Installed},
        {20, "Played", 90, 1700000000, true, NotInstalled},
        {30, "On disk", 0, std::nullopt, false, NotScanned},
    };
    EXPECT_EQ(write_steam_library(conn, entries).value(), (SteamImportCounts{3, 0}));
    const std::vector<std::string> first = library();
    EXPECT_EQ(first, (std::vector<std::string>{
                         "'  Ça Va \u0130stanbul ' 'ça va i\u0307stanbul' PC NULL NULL 10 owned installed NULL",
                         "'Played' 'played' PC 90 1700000000 20 owned not_installed NULL",
                         "'On disk' 'on disk' PC NULL NULL 30 unknown unknown NULL",
                     }));
    EXPECT_EQ(write_steam_library(conn, entries).value(), (SteamImportCounts{0, 3}));
    EXPECT_EQ(library(), first);
    // library() starts from the launch targets and would not show a game left without one, so the
    // games are counted separately.
    EXPECT_EQ(conn.query_value<std::int64_t>("SELECT count(*) FROM games").value(), 3);
}

// All cases share one import. Every copy is first written in a neutral state, then its stored
// values are set by SQL, and a single second import brings the updates. The cases stay apart by
// app id, which therefore has to be unique in the table.
TEST_F(SteamWriterTest, MergesIntoExistingCopiesWithoutLoweringAnything) {
    struct Case {
        const char* name;
        const char* stored;  // SET clause for the stored copy and game, or ""
        SteamImportEntry entry;
        const char* expected;  // play minutes, last played, entitlement, install state
    };
    // Minutes and last played are either both NULL or both set: as soon as one is known, the other
    // becomes 0. A stored 120 minutes with no date gives "120 0", a date of 500 with no minutes
    // gives "0 500", and only a game with neither keeps "NULL NULL".
    const Case cases[] = {
        {"a subscription stays when not owned", "entitlement = 'subscription'", {1, "x", 0, {}, false, NotScanned},
         "NULL NULL subscription unknown"},
        {"a subscription becomes owned", "entitlement = 'subscription'", {2, "x", 0, {}, true, NotScanned},
         "NULL NULL owned unknown"},
        {"unscanned keeps the install state", "install_state = 'installed'", {3, "x", 0, {}, false, NotScanned},
         "NULL NULL unknown installed"},
        {"a scanned state replaces it", "install_state = 'installed'", {4, "x", 0, {}, false, NotInstalled},
         "NULL NULL unknown not_installed"},
        {"fewer minutes keep 120", "play_minutes = 120", {5, "x", 90, {}, false, NotScanned}, "120 0 unknown unknown"},
        {"more minutes set 150", "play_minutes = 120", {6, "x", 150, {}, false, NotScanned}, "150 0 unknown unknown"},
        {"an earlier last played is ignored", "last_played = 2000", {7, "x", 0, 1000, false, NotScanned},
         "0 2000 unknown unknown"},
        {"a later last played is taken", "last_played = 2000", {8, "x", 0, 3000, false, NotScanned},
         "0 3000 unknown unknown"},
        {"nothing played leaves NULLs", "", {9, "x", 0, {}, false, NotScanned}, "NULL NULL unknown unknown"},
        {"0 minutes with a last played", "", {10, "x", 0, 500, false, NotScanned}, "0 500 unknown unknown"},
    };
    std::vector<SteamImportEntry> base;
    for (const auto& c : cases) base.push_back({c.entry.app_id, "Game", 0, std::nullopt, false, NotScanned});
    ASSERT_EQ(write_steam_library(conn, base).value(), (SteamImportCounts{std::size(cases), 0}));
    std::vector<SteamImportEntry> updates;
    for (const auto& c : cases) {
        // Without a SET clause the statement would not parse; such a case starts from the plain
        // base row.
        if (*c.stored == '\0') continue;
        const std::string where = " WHERE source_key = '" + std::to_string(c.entry.app_id) + "'";
        const std::string stored = c.stored;
        // The start of the clause picks the table: minutes and last played belong to the game,
        // entitlement and install state to the launch target. A case that sets another games
        // column needs this condition widened.
        if (stored.starts_with("play") || stored.starts_with("last")) {
            sql("UPDATE games SET " + stored + " WHERE id = (SELECT game_id FROM launch_targets" + where + ")");
        } else {
            sql("UPDATE launch_targets SET " + stored + where);
        }
    }
    for (const auto& c : cases) updates.push_back(c.entry);
    // An existing copy counts as present whether or not the import changed it, so the second count
    // is the full number of cases.
    EXPECT_EQ(write_steam_library(conn, updates).value(), (SteamImportCounts{0, std::size(cases)}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = std::to_string(c.entry.app_id);
        const std::string words(c.expected);
        // The app id stands between the two halves in a library line, so the expected text is cut
        // at its second blank. "120 0 unknown unknown" gives "120 0" and "unknown unknown".
        const std::string minutes_and_last = words.substr(0, words.find(' ', words.find(' ') + 1));
        const std::string states = words.substr(minutes_and_last.size() + 1);
        // The title stays "Game" although the entry says "x".
        EXPECT_EQ(row_of(c.entry.app_id), "'Game' 'game' PC " + minutes_and_last + " " + id + " " + states + " NULL");
    }
}

TEST_F(SteamWriterTest, AFailureInTheSecondChunkKeepsTheFirstChunkWhole) {
    std::vector<SteamImportEntry> entries;
    // The writer commits 250 games at a time, so 400 entries make one full chunk and a second one
    // of 150, which holds app 300.
    for (std::uint32_t id = 1; id <= 400; ++id) entries.push_back({id, "Game " + std::to_string(id), 0, {}, true, Installed});
    // Fails halfway through the second chunk, once app 300's game is written but not its launch
    // target: 50 games and 49 targets of that chunk are in the file by then.
    sql("CREATE TEMP TRIGGER fail_midway BEFORE INSERT ON launch_targets WHEN NEW.source_key = '300'"
        " BEGIN SELECT RAISE(ABORT, 'injected failure'); END;");
    const auto failed = write_steam_library(conn, entries);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().message, "injected failure (the first 250 of 400 games were written and are kept)");
    // The failed chunk must be rolled back before the error returns; a transaction left open would
    // also get in the way of the retry below.
    EXPECT_FALSE(conn.in_transaction());
    // Exactly the first chunk's games, each with its own launch target.
    EXPECT_EQ(count("SELECT count(*) FROM games"), 250);
    // A game is inserted before its launch target, so app 300's game would be left here without
    // one if the rollback missed it.
    EXPECT_EQ(count("SELECT count(*) FROM games WHERE id NOT IN (SELECT game_id FROM launch_targets)"), 0);
    // Pairs each title with its key, which shows that the kept rows are apps 1 to 250 and that no
    // target points to another app's game.
    EXPECT_EQ(count("SELECT count(*) FROM launch_targets lt JOIN games g ON g.id = lt.game_id"
                    " WHERE g.title = 'Game ' || lt.source_key AND CAST(lt.source_key AS INTEGER) BETWEEN 1 AND 250"),
              250);

    sql("DROP TRIGGER fail_midway;");
    // The retry needs no clean-up: the 250 kept games are recognised and only the other 150 are
    // added.
    EXPECT_EQ(write_steam_library(conn, entries).value(), (SteamImportCounts{150, 250}));
    EXPECT_EQ(count("SELECT count(*) FROM launch_targets"), 400);
    EXPECT_EQ(count("SELECT count(*) FROM games"), 400);
}

// The ids run from 1 without gaps. With 600 entries the writer makes chunks of 250, 250 and 100.
std::vector<SteamImportEntry> numbered_entries(std::uint32_t count) {
    std::vector<SteamImportEntry> entries;
    for (std::uint32_t id = 1; id <= count; ++id) entries.push_back({id, "Game " + std::to_string(id), 0, {}, true, Installed});
    return entries;
}

// A commit hook that turns the commit numbered `fails_at` (from 1) into a rollback, as a kill just
// before that commit would leave the file, and counts the commits it saw.
struct FailingCommit {
    // The count is raised before it is compared, so the first commit is number 1 and the default 0
    // never matches: the hook then only counts.
    int fails_at = 0;
    int seen = 0;
    // SQLite calls the hook with the pointer given at registration, hence the static function and
    // the cast. A result other than 0 turns the commit into a rollback.
    static int hook(void* self) {
        auto& failing = *static_cast<FailingCommit*>(self);
        return ++failing.seen == failing.fails_at ? 1 : 0;
    }
};

// The pending mark of the chunks that add games is written in the chunk's own transaction: wherever
// the write is cut off, a library that holds games the writer added holds the mark too. The named
// rows are committed first, on their own.
TEST_F(SteamWriterTest, ThePendingMarkIsCommittedWithEveryChunkThatAddsGames) {
    const std::vector<SteamImportEntry> entries = numbered_entries(600);
    // The first run lets every commit through, just to learn how many there are; the loop then
    // repeats the import with the cut at each of them.
    FailingCommit failing;
    sqlite3_commit_hook(conn.raw(), &FailingCommit::hook, &failing);
    ASSERT_TRUE(write_steam_library(conn, entries, NewSteamGames::MarkArtPending));
    const int commits = failing.seen;
    sqlite3_commit_hook(conn.raw(), nullptr, nullptr);
    // The three chunks alone need three commits. With fewer, the loop would not cut between chunks
    // and would prove little.
    ASSERT_GE(commits, 3);

    // The last round places the cut behind the final commit, so that import runs to its end and
    // has to succeed.
    for (int cut = 1; cut <= commits + 1; ++cut) {
        SCOPED_TRACE("cut before commit " + std::to_string(cut));
        // The settings go as well: a mark left from the round before would hide that this round
        // failed to write one.
        sql("DELETE FROM launch_targets; DELETE FROM games; DELETE FROM settings;");
        failing = {cut, 0};
        sqlite3_commit_hook(conn.raw(), &FailingCommit::hook, &failing);
        const auto written = write_steam_library(conn, entries, NewSteamGames::MarkArtPending);
        // The hook comes off before the checks and before the next round's deletes, whose commit
        // would otherwise be counted or refused.
        sqlite3_commit_hook(conn.raw(), nullptr, nullptr);
        EXPECT_EQ(written.has_value(), cut > commits);
        const std::int64_t games = count("SELECT count(*) FROM games");
        // Checked in both directions: games without the mark fail, and so does a mark committed
        // ahead of the first games.
        EXPECT_EQ(storage::get_setting(conn, "steam_art_pending").value(),
                  games > 0 ? std::optional<std::string>("true") : std::nullopt)
            << games << " games in the library";
    }
}

// Once Velto is closing no further chunk begins: the first chunk, committed when the close came, is
// all the library holds, with its mark, and the error says what was kept.
TEST_F(SteamWriterTest, NoChunkBeginsOnceVeltoIsClosing) {
    // The close comes with the commit of the first chunk: the first commit that holds a new game.
    struct Close {
        // The writer is given the address of this flag, so a change made inside the commit hook is
        // there when it looks before the next chunk.
        std::atomic<bool> closing{false};
        bool games_written = false;
    } close;
    // Two hooks are needed because a commit hook is not told what the commit contains. The update
    // hook notes the first insert into games; without it the flag would already rise at the commit
    // of the named rows, and no chunk would be written.
    sqlite3_update_hook(
        conn.raw(),
        [](void* self, int operation, const char*, const char* table, sqlite3_int64) {
            if (operation == SQLITE_INSERT && std::string_view(table) == "games") static_cast<Close*>(self)->games_written = true;
        },
        &close);
    sqlite3_commit_hook(
        conn.raw(),
        [](void* self) {
            auto& c = *static_cast<Close*>(self);
            if (c.games_written) c.closing = true;
            // Zero lets the commit go through, so the chunk during which the close came is kept.
            return 0;
        },
        &close);
    const auto written = write_steam_library(conn, numbered_entries(600), NewSteamGames::MarkArtPending, &close.closing);
    // Both hooks point to a local variable and have to be removed before it goes out of scope,
    // since the connection belongs to the fixture.
    sqlite3_commit_hook(conn.raw(), nullptr, nullptr);
    sqlite3_update_hook(conn.raw(), nullptr, nullptr);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().message, "Velto is closing (the first 250 of 600 games were written and are kept)");
    EXPECT_EQ(count("SELECT count(*) FROM games"), 250);
    EXPECT_EQ(storage::get_setting(conn, "steam_art_pending").value(), "true");
}

// A close already under way when the import begins: not even the first chunk is written.
TEST_F(SteamWriterTest, AnImportBegunDuringTheCloseWritesNothing) {
    const std::atomic<bool> closing{true};
    const auto written = write_steam_library(conn, numbered_entries(600), NewSteamGames::MarkArtPending, &closing);
    ASSERT_FALSE(written.has_value());
    // The message has no part about kept games, as no chunk was committed before the stop.
    EXPECT_EQ(written.error().message, "Velto is closing");
    EXPECT_EQ(count("SELECT count(*) FROM games"), 0);
    EXPECT_EQ(storage::get_setting(conn, "steam_art_pending").value(), std::nullopt);
}

TEST(SteamImportList, MergesOwnedGamesWithScannedApps) {
    const std::vector<SteamApp> owned = {
        {30, "Proton 8.0", 0, std::nullopt},  // tool names are skipped only for scanned apps
        {20, "Owned", 100, 1700},
        {20, "Owned twice", 5, std::nullopt},  // the web answer is taken as it is
    };
    SteamLibraryScan scan;
    scan.found = true;
    // Ids 10 to 14 carry the names of Steam's own tools and are dropped, as are 15 and 16, whose
    // names are blank; the wide space U+3000 counts as blank too. The tool names are matched by
    // case, so 40 stays.
    const std::pair<std::uint32_t, std::string> scanned[] = {
        {10, "Steamworks Common Redistributables"}, {11, "Proton 7.0"}, {12, "Steam Linux Runtime 3.0 (sniper)"},
        {13, "SteamVR"}, {14, "Steam VR Performance Test"}, {15, " \u3000"}, {16, ""}, {20, "Owned on disk"},
        {25, "On disk"}, {40, "proton, lower case"},
    };
    // Only app 25 is listed by the scan as not installed.
    for (const auto& [id, name] : scanned) scan.apps.push_back({id, name, id != 25, std::nullopt, std::nullopt});

    using E = SteamImportEntry;
    // The result is in app id order. App 20 is in both lists: name and minutes come from the owned
    // list, the install state from the scan, and "Owned on disk" adds no entry. App 30 is owned
    // but absent from a scan that worked, so it is not installed.
    EXPECT_EQ(steam_import_skip(owned, scan), (std::vector<E>{
                                                  {20, "Owned", 100, 1700, true, Installed},
                                                  {20, "Owned twice", 5, std::nullopt, true, Installed},
                                                  {25, "On disk", 0, std::nullopt, false, NotInstalled},
                                                  {30, "Proton 8.0", 0, std::nullopt, true, NotInstalled},
                                                  {40, "proton, lower case", 0, std::nullopt, false, Installed},
                                              }));
    // Without an owned list only the scanned apps 20, 25 and 40 are left.
    EXPECT_EQ(steam_import_skip(std::nullopt, scan).size(), 3U);
    // A scan that found no Steam folder says nothing about what is on disk, so the state is
    // NotScanned and not NotInstalled.
    EXPECT_EQ(steam_import_skip(owned, SteamLibraryScan{}),
              (std::vector<E>{{20, "Owned", 100, 1700, true, NotScanned},
                              {20, "Owned twice", 5, std::nullopt, true, NotScanned},
                              {30, "Proton 8.0", 0, std::nullopt, true, NotScanned}}));

    const std::vector<E> mixed = {{1, "a", 0, {}, true, Installed}, {2, "b", 0, {}, true, NotScanned},
                                  {3, "c", 0, {}, false, NotInstalled}, {4, "d", 0, {}, false, Installed}};
    EXPECT_EQ(steam_import_list(mixed, false), mixed);
    // With the flag set only installed entries pass, owned or not; NotScanned is dropped together
    // with NotInstalled.
    EXPECT_EQ(steam_import_list(mixed, true), (std::vector<E>{mixed[0], mixed[3]}));
}

TEST_F(SteamWriterTest, RefreshesInstallStatesFromAScan) {
    const std::vector<SteamImportEntry> entries = {
        {440, "Unknown", 0, {}, true, NotScanned},   {441, "Was installed", 0, {}, true, Installed},
        {442, "Same", 0, {}, true, Installed},       {443, "Gone", 0, {}, true, Installed},
        {444, "Huge", 0, {}, true, NotInstalled},
    };
    ASSERT_TRUE(write_steam_library(conn, entries).has_value());
    // The added copy has a key that is no app id, to show that a refresh passes over it.
    // last_insert_rowid() ties it to the game inserted just before, so the two inserts must stay
    // next to each other.
    sql("UPDATE launch_targets SET size_bytes = 10 WHERE source_key IN ('441', '442');"
        "INSERT INTO games (title, sort_title, platform_id) VALUES ('Odd', 'odd', 1);"
        "INSERT INTO launch_targets (game_id, source_id, source_key, install_state)"
        " SELECT last_insert_rowid(), id, 'abc', 'installed' FROM sources WHERE name = 'Steam';");
    const std::vector<std::string> before = library();

    SteamLibraryScan scan;
    scan.found = true;
    // App 443 is left out on purpose, as a game that has vanished from disk. The size for 444 is
    // the largest unsigned 64-bit number, beyond SQLite's signed 64-bit integers.
    scan.apps = {{440, "", true, std::nullopt, 77}, {441, "", false, std::nullopt, 10}, {442, "", true, std::nullopt, 10},
                 {444, "", true, std::nullopt, 18446744073709551615ULL}};
    {
        SCOPED_TRACE("no Steam folder");
        SteamLibraryScan none;
        EXPECT_EQ(refresh_steam_install_state(conn, none).value(), 0U);
        EXPECT_EQ(library(), before);
    }
    {
        SCOPED_TRACE("a scan with a problem only marks what it found");
        scan.errors = {"/x/steamapps: Permission denied"};
        // Apps 440 and 444 change. 441 is reported as not installed and 443 is absent, but a scan
        // with errors may have missed a folder, so neither is marked as gone.
        EXPECT_EQ(refresh_steam_install_state(conn, scan).value(), 2U);
        EXPECT_EQ(row_of(440), "'Unknown' 'unknown' PC NULL NULL 440 owned installed 77");
        EXPECT_EQ(row_of(441), "'Was installed' 'was installed' PC NULL NULL 441 owned installed 10");
        EXPECT_EQ(row_of(443), "'Gone' 'gone' PC NULL NULL 443 owned installed NULL");
        EXPECT_EQ(row_of(444), "'Huge' 'huge' PC NULL NULL 444 owned installed NULL");  // too big for the column
    }
    {
        SCOPED_TRACE("a clean scan also marks what is missing");
        scan.errors.clear();
        // Now 441 and 443 change, and 441 loses its size along with its state. 440 and 444 were
        // brought up to date by the refresh before and are not counted again.
        EXPECT_EQ(refresh_steam_install_state(conn, scan).value(), 2U);
        EXPECT_EQ(row_of(441), "'Was installed' 'was installed' PC NULL NULL 441 owned not_installed NULL");
        EXPECT_EQ(row_of(442), "'Same' 'same' PC NULL NULL 442 owned installed 10");  // unchanged, not counted
        EXPECT_EQ(row_of(443), "'Gone' 'gone' PC NULL NULL 443 owned not_installed NULL");
        EXPECT_EQ(library().back(), "'Odd' 'odd' PC NULL NULL abc unknown installed NULL");  // never touched
        // The same scan once more finds nothing to change, which shows that the count is of
        // changed rows and not of rows looked at.
        EXPECT_EQ(refresh_steam_install_state(conn, scan).value(), 0U);
    }
}

}  // namespace
}  // namespace velto::steam
