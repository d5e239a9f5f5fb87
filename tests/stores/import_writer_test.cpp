// The store import writer on a real library file.
#include "stores/import_writer.hpp"

#include "support/library_file_test.hpp"

#include <gtest/gtest.h>

namespace velto::stores {
namespace {

using storage::Connection;

// An entry as a library listing gives it: owned, with the install state unset, which is stored as
// unknown.
StoreGame epic_owned(std::string key, std::string title, std::optional<std::string> cover = std::nullopt) {
    return {"Epic", std::move(key), std::move(title), true, std::nullopt, std::nullopt, std::nullopt, std::move(cover)};
}

// An entry as a scan of the disk gives it. Not being marked as owned is stored as "unknown", since
// a scan can't tell that a game isn't owned.
StoreGame installed(std::string source, std::string key, std::string title, std::optional<std::string> program = {},
                    std::optional<std::string> folder = {}) {
    return {std::move(source), std::move(key), std::move(title), false, true, std::move(program), std::move(folder),
            std::nullopt};
}

class StoreWriterTest : public testing::LibraryFileTest {
protected:
    // Every copy with its game, one line each, by game and copy.
    std::vector<std::string> library() {
        // quote() turns a NULL program or folder into the text NULL. Without it, one NULL would
        // make the whole joined line NULL. The inner joins leave out games that have no copy.
        return lines(
            "SELECT g.id || ' ' || quote(g.title) || ' ' || quote(g.sort_title) || ' ' || p.name || ' ' || s.name || ' ' ||"
            " lt.source_key || ' ' || lt.entitlement || ' ' || lt.install_state || ' ' || quote(lt.program) || ' ' ||"
            " quote(lt.folder)"
            " FROM launch_targets lt JOIN games g ON g.id = lt.game_id JOIN platforms p ON p.id = g.platform_id"
            " JOIN sources s ON s.id = lt.source_id ORDER BY g.id, lt.id");
    }
};

TEST_F(StoreWriterTest, AnEmptyListWritesNothing) {
    EXPECT_EQ(write_store_import(conn, {}).value(), StoreImportResult{});
    EXPECT_EQ(count("SELECT count(*) FROM games"), 0);
}

TEST_F(StoreWriterTest, ImportingTwiceChangesNothingTheSecondTime) {
    const std::vector<StoreGame> entries = {
        epic_owned("ns:1:app", "Alpha", "https://x/a.jpg"),
        installed("GOG", "1207", "Beta", "/g/beta/beta.exe", "/g/beta"),
        installed("Xbox", "Pkg.Gamma", "Gamma"),
    };
    const StoreImportResult first = write_store_import(conn, entries).value();
    EXPECT_EQ(first.new_games, 3u);
    // The counts are unsigned, so a sum of 0 means both are 0.
    EXPECT_EQ(first.joined + first.updated, 0u);
    // Alpha is the one entry with a cover address, listed with the id of the game just created.
    EXPECT_EQ(first.covers, (std::vector<std::pair<std::int64_t, std::string>>{{1, "https://x/a.jpg"}}));
    const auto rows = library();
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "1 'Alpha' 'alpha' PC Epic ns:1:app owned unknown NULL NULL",
                        "2 'Beta' 'beta' PC GOG 1207 unknown installed '/g/beta/beta.exe' '/g/beta'",
                        "3 'Gamma' 'gamma' PC Xbox Pkg.Gamma unknown installed NULL NULL",
                    }));

    const StoreImportResult second = write_store_import(conn, entries).value();
    // The three entries are found again by source and key, so they count as updated. The cover
    // isn't listed a second time.
    EXPECT_EQ(second, (StoreImportResult{0, 0, 3, {}}));
    EXPECT_EQ(library(), rows);
}

TEST_F(StoreWriterTest, OwnershipAndInstallStateAreSeparateFacts) {
    ASSERT_TRUE(write_store_import(conn, {epic_owned("ns:1:app", "Alpha")}));
    // This entry doesn't claim ownership, yet the copy must stay "owned" from the first import. It
    // adds the install state and the folder.
    ASSERT_TRUE(write_store_import(conn, {installed("Epic", "ns:1:app", "Alpha", std::nullopt, "/epic/alpha")}));
    EXPECT_EQ(library(), std::vector<std::string>{"1 'Alpha' 'alpha' PC Epic ns:1:app owned installed NULL '/epic/alpha'"});
    // A later library listing leaves the install state and the folder as they are.
    ASSERT_TRUE(write_store_import(conn, {epic_owned("ns:1:app", "Renamed in the store")}));
    // The store's new title isn't taken over either: the copy is found by its key, and the game
    // keeps 'Alpha'.
    EXPECT_EQ(library(), std::vector<std::string>{"1 'Alpha' 'alpha' PC Epic ns:1:app owned installed NULL '/epic/alpha'"});
}

TEST_F(StoreWriterTest, JoinsByCaseAndWhiteSpaceOnlyOnPc) {
    // Later rows rely on the ids given by insert order: PC is 1 and Switch 2, while the games are
    // Hades 1, Celeste 2 and "celeste (again)" 3.
    sql("INSERT INTO platforms (name) VALUES ('PC'), ('Switch');"
        "INSERT INTO games (title, sort_title, platform_id) VALUES"
        " ('Hades', 'hades', 2),"             // same sort title on another platform: not a candidate
        " ('Celeste', 'celeste', 1),"
        " ('celeste (again)', 'celeste', 1);"  // of two candidates the lowest id wins
        "INSERT INTO sources (name) VALUES ('Steam');"
        "INSERT INTO launch_targets (game_id, source_id, source_key) VALUES (2, 1, '504230');");
    // "  CELESTE\t" is trimmed and lowercased to "celeste" and joins game 2. "HADES" matches a
    // Switch game and nothing on PC, so it becomes a new game with id 4.
    const StoreImportResult result =
        write_store_import(conn, {epic_owned("a", "  CELESTE\t"), epic_owned("b", "HADES")}).value();
    EXPECT_EQ(result.new_games, 1u);
    EXPECT_EQ(result.joined, 1u);
    // Game 2 keeps its title and its Steam copy and gains an Epic one. Games 1 and 3 have no
    // copies, so they don't show up here.
    EXPECT_EQ(library(), (std::vector<std::string>{
                             "2 'Celeste' 'celeste' PC Steam 504230 unknown unknown NULL NULL",
                             "2 'Celeste' 'celeste' PC Epic a owned unknown NULL NULL",
                             "4 'HADES' 'hades' PC Epic b owned unknown NULL NULL",
                         }));
}

TEST_F(StoreWriterTest, TwoEntriesOfOneListCreateThenJoinAndBothListTheCover) {
    // The second entry must see the game that the first one created in the same call. Its source
    // differs, so it adds a copy of its own instead of updating one.
    const StoreImportResult result =
        write_store_import(conn, {epic_owned("e", "Tunic", "https://e/t.jpg"),
                                  StoreGame{"GOG", "9", "tunic ", true, std::nullopt, {}, {}, "https://g/t.jpg"}})
            .value();
    EXPECT_EQ(result.new_games, 1u);
    EXPECT_EQ(result.joined, 1u);
    // Both addresses name game 1, in list order. The game has no picture yet when the second copy
    // is added, so that address is listed too.
    EXPECT_EQ(result.covers,
              (std::vector<std::pair<std::int64_t, std::string>>{{1, "https://e/t.jpg"}, {1, "https://g/t.jpg"}}));
    EXPECT_EQ(count("SELECT count(*) FROM games"), 1);
}

TEST_F(StoreWriterTest, CoversAreListedOnlyForNewCopiesOfGamesWithoutAPicture) {
    // "Looked for" has a cover row whose path is NULL, which must count as having no picture. A
    // check for the mere presence of a row would lose its cover.
    sql("INSERT INTO platforms (name) VALUES ('PC');"
        "INSERT INTO games (title, sort_title, platform_id) VALUES ('Pictured', 'pictured', 1), ('Looked for', 'looked for', 1);"
        "INSERT INTO media_assets (game_id, kind, path) VALUES (1, 'cover', 'covers/1.jpg'), (2, 'cover', NULL);");
    const StoreImportResult result = write_store_import(conn, {
                                                                  epic_owned("1", "Pictured", "https://c/1.jpg"),
                                                                  epic_owned("2", "Looked for", "https://c/2.jpg"),
                                                                  epic_owned("3", "No address"),
                                                              })
                                         .value();
    EXPECT_EQ(result.covers, (std::vector<std::pair<std::int64_t, std::string>>{{2, "https://c/2.jpg"}}));
    // An updated copy never lists a cover, even for a game without pictures.
    EXPECT_TRUE(write_store_import(conn, {epic_owned("2", "Looked for", "https://c/2.jpg")}).value().covers.empty());
}

TEST_F(StoreWriterTest, AFailureInTheMiddleLeavesNothingOfTheList) {
    // RAISE(ABORT) undoes just the statement that fired the trigger. The rows of "One" and "Two"
    // would stay unless the writer rolls back the whole list.
    sql("INSERT INTO platforms (name) VALUES ('PC');"
        "CREATE TRIGGER refuse AFTER INSERT ON launch_targets WHEN new.source_key = 'bad'"
        " BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;");
    auto result = write_store_import(conn, {epic_owned("1", "One"), installed("GOG", "2", "Two"),
                                            epic_owned("bad", "Three"), epic_owned("4", "Four")});
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().message.find("refused by the test"), std::string::npos);
    EXPECT_EQ(count("SELECT count(*) FROM games"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM launch_targets"), 0);
    // Sources are created along the way as well, so they have to vanish with the games and copies.
    EXPECT_EQ(count("SELECT count(*) FROM sources"), 0);
    // A transaction left open would take in whatever is written next on this connection.
    EXPECT_FALSE(conn.in_transaction());
}

}  // namespace
}  // namespace velto::stores
