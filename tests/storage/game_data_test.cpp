// Per-profile game data and the editor's save, on the fixture library.
#include "storage/game_data.hpp"
#include "storage/library.hpp"
#include "storage/lower_case.hpp"
#include "storage/profiles.hpp"
#include "support/fixture_library.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace velto::storage {
namespace {

namespace fixture = testing::fixture;

// One profile_game row as stored.
struct Personal {
    bool favorite = false;
    bool hidden = false;
    std::optional<std::string> status = {};
    std::optional<std::int64_t> stars = {};
    std::optional<std::string> notes = {};
    std::optional<double> hours_to_beat = {};
    bool operator==(const Personal&) const = default;
};

// The games row columns the editor writes.
struct SharedInfo {
    std::string title = {}, sort_title = {};
    std::optional<std::int64_t> release_year = {};
    std::optional<std::string> developer = {}, publisher = {}, series = {}, tags = {}, description = {};
    bool operator==(const SharedInfo&) const = default;
};

class GameDataTest : public ::testing::Test {
protected:
    testing::TempDir dir;
    Connection conn = std::move(testing::make_fixture_library(dir / "library.db").value());

    std::optional<Personal> personal(std::int64_t profile, std::int64_t game) {
        auto stmt = conn.prepare("SELECT favorite, hidden, status, stars, notes, hours_to_beat FROM profile_game"
                                 " WHERE profile_id = ?1 AND game_id = ?2")
                        .value();
        EXPECT_TRUE(stmt.bind_all(profile, game));
        if (!stmt.step().value()) return std::nullopt;
        return Personal{stmt.get<bool>(0).value(),
                        stmt.get<bool>(1).value(),
                        stmt.get<std::optional<std::string>>(2).value(),
                        stmt.get<std::optional<std::int64_t>>(3).value(),
                        stmt.get<std::optional<std::string>>(4).value(),
                        stmt.get<std::optional<double>>(5).value()};
    }
    SharedInfo shared(std::int64_t game) {
        auto stmt = conn.prepare("SELECT title, sort_title, release_year, developer, publisher, series, tags,"
                                 " description FROM games WHERE id = ?")
                        .value();
        EXPECT_TRUE(stmt.bind(1, game));
        EXPECT_TRUE(stmt.step().value());
        return SharedInfo{stmt.get<std::string>(0).value(),
                          stmt.get<std::string>(1).value(),
                          stmt.get<std::optional<std::int64_t>>(2).value(),
                          stmt.get<std::optional<std::string>>(3).value(),
                          stmt.get<std::optional<std::string>>(4).value(),
                          stmt.get<std::optional<std::string>>(5).value(),
                          stmt.get<std::optional<std::string>>(6).value(),
                          stmt.get<std::optional<std::string>>(7).value()};
    }
    std::vector<std::int64_t> title_matches(const char* word) {
        auto stmt = conn.prepare("SELECT rowid FROM game_fts WHERE game_fts MATCH ? ORDER BY rowid").value();
        EXPECT_TRUE(stmt.bind(1, std::string("\"") + word + "\"*"));
        return collect_rows<std::int64_t>(stmt, [](const Statement& row) { return row.get<std::int64_t>(0); }).value();
    }
    std::int64_t row_count() { return conn.query_value<std::int64_t>("SELECT count(*) FROM profile_game").value().value(); }
    // Makes every write of a profile_game row of `game` fail, as a full disk or a busy file would.
    void refuse_personal_writes(std::int64_t game) {
        const std::string id = std::to_string(game);
        ASSERT_TRUE(conn.execute_batch(
            "CREATE TEMP TRIGGER refuse_insert BEFORE INSERT ON main.profile_game WHEN new.game_id = " + id +
            " BEGIN SELECT RAISE(ABORT, 'refused'); END;"
            "CREATE TEMP TRIGGER refuse_update BEFORE UPDATE ON main.profile_game WHEN new.game_id = " + id +
            " BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    }
};

TEST_F(GameDataTest, EnsuringARowKeepsWhatIsThere) {
    const auto before = row_count();
    ASSERT_TRUE(ensure_profile_game_row(conn, 15));  // no row yet: one with the defaults
    EXPECT_EQ(personal(fixture::ME, 15), Personal{});
    ASSERT_TRUE(ensure_profile_game_row(conn, 1));  // a row already: unchanged
    EXPECT_EQ(personal(fixture::ME, 1)->notes, "Best so far");
    ASSERT_TRUE(ensure_profile_game_row(conn, 999));  // no such game: nothing
    EXPECT_EQ(row_count(), before + 1);
}

TEST_F(GameDataTest, FlagsCreateRowsForTheCurrentProfileOnly) {
    using Change = ProfileGameChange;
    EXPECT_EQ(set_profile_game_flag(conn, {15}, Change{Change::Favorite{true}}).value(), 1);
    EXPECT_EQ(personal(fixture::ME, 15), (Personal{.favorite = true}));

    // One game of three was deleted meanwhile: the other two change and nothing fails.
    ASSERT_TRUE(conn.execute("DELETE FROM games WHERE id = 20"));
    EXPECT_EQ(set_profile_game_flag(conn, {16, 20, 15}, Change{Change::Hidden{true}}).value(), 2);
    EXPECT_EQ(personal(fixture::ME, 16), (Personal{.hidden = true}));
    EXPECT_EQ(personal(fixture::ME, 15), (Personal{.favorite = true, .hidden = true}));
    EXPECT_EQ(personal(fixture::ME, 20), std::nullopt);

    EXPECT_EQ(set_profile_game_flag(conn, {1, 14}, Change{Change::Status{std::nullopt}}).value(), 2);
    EXPECT_EQ(personal(fixture::ME, 1)->status, std::nullopt);
    EXPECT_EQ(set_profile_game_flag(conn, {14}, Change{Change::Status{"beaten"}}).value(), 1);
    EXPECT_EQ(personal(fixture::ME, 14)->status, "beaten");
    EXPECT_EQ(set_profile_game_flag(conn, {1}, Change{Change::Favorite{false}}).value(), 1);
    EXPECT_FALSE(personal(fixture::ME, 1)->favorite);
    EXPECT_EQ(set_profile_game_flag(conn, {}, Change{Change::Hidden{true}}).value(), 0);

    // Another profile's rows never change.
    ASSERT_TRUE(set_current_profile(conn, fixture::SAM));
    EXPECT_EQ(set_profile_game_flag(conn, {1, 5}, Change{Change::Hidden{false}}).value(), 2);
    EXPECT_EQ(personal(fixture::SAM, 1), Personal{});
    EXPECT_EQ(personal(fixture::SAM, 5), Personal{});
    EXPECT_EQ(personal(fixture::ME, 5), (Personal{.status = "beaten", .stars = 3, .hours_to_beat = 25.0}));
}

TEST_F(GameDataTest, AFlagThatFailsAtOneGameChangesNoGame) {
    using Change = ProfileGameChange;
    refuse_personal_writes(3);
    const auto result = set_profile_game_flag(conn, {15, 2, 3, 16}, Change{Change::Hidden{true}});
    ASSERT_FALSE(result.has_value());
    EXPECT_NE(result.error().message.find("refused"), std::string::npos);
    EXPECT_EQ(personal(fixture::ME, 15), std::nullopt);  // the new row went too
    EXPECT_FALSE(personal(fixture::ME, 2)->hidden);
    EXPECT_FALSE(conn.in_transaction());

    // A status the table does not allow fails the same way.
    const auto bad = set_profile_game_flag(conn, {16}, Change{Change::Status{"finished"}});
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error().code, SQLITE_CONSTRAINT_CHECK);
    EXPECT_EQ(personal(fixture::ME, 16), std::nullopt);
}

TEST_F(GameDataTest, SaveWritesSharedInfoAndThePersonalFields) {
    GameEdits edits;
    edits.title = "  Half  Life  ";
    edits.release_year = 1998;
    edits.publisher = "Northwind Publishing";
    edits.tags = "Action,Shooter";
    edits.favorite = true;
    edits.status = "beaten";
    edits.stars = 4;
    edits.notes = "Again?";
    edits.hours_to_beat = 12.5;
    // Game 15 has no personal row yet; the developer, series and description stay empty.
    EXPECT_EQ(save_game_edits(conn, 15, edits).value(), 1);
    EXPECT_EQ(shared(15), (SharedInfo{.title = "Half  Life",
                                      .sort_title = "half  life",
                                      .release_year = 1998,
                                      .publisher = "Northwind Publishing",
                                      .tags = "Action,Shooter"}));
    EXPECT_EQ(personal(fixture::ME, 15),
              (Personal{.favorite = true, .status = "beaten", .stars = 4, .notes = "Again?", .hours_to_beat = 12.5}));
    EXPECT_EQ(title_matches("half"), std::vector<std::int64_t>{15});
    EXPECT_EQ(title_matches("ruined"), std::vector<std::int64_t>{});

    // Every field is written: empty ones clear what was stored, for this profile only.
    GameEdits cleared;
    cleared.title = "ÉCLAIR";
    EXPECT_EQ(save_game_edits(conn, 1, cleared).value(), 1);
    EXPECT_EQ(shared(1), (SharedInfo{.title = "ÉCLAIR", .sort_title = "éclair"}));
    EXPECT_EQ(personal(fixture::ME, 1), Personal{});
    EXPECT_EQ(personal(fixture::SAM, 1), (Personal{.hidden = true}));
}

// A save writes only the fields it names, and a person's own fields go to the person named, not to
// whoever is current when the save runs.
TEST_F(GameDataTest, ASaveWritesOnlyItsFieldsForItsPerson) {
    const SharedInfo shared_before = shared(1);
    const auto mine_before = personal(fixture::ME, 1);
    GameEdits edits;
    edits.title = "Not written";
    edits.release_year = 2001;
    edits.developer = std::nullopt;  // named fields write their value, also an empty one
    edits.favorite = true;
    edits.notes = "Sam's note";
    edits.stars = 2;
    edits.profile_id = fixture::SAM;
    edits.fields.reset();
    for (const GameField field : {GameField::ReleaseYear, GameField::Developer, GameField::Notes, GameField::Stars})
        edits.fields.set(bit(field));
    EXPECT_EQ(save_game_edits(conn, 1, edits).value(), 1);
    SharedInfo expected = shared_before;
    expected.release_year = 2001;
    expected.developer = std::nullopt;
    EXPECT_EQ(shared(1), expected);
    EXPECT_EQ(personal(fixture::ME, 1), mine_before);
    EXPECT_EQ(personal(fixture::SAM, 1), (Personal{.hidden = true, .stars = 2, .notes = "Sam's note"}));

    // No field at all still tells whether the game is there; a person who is gone gets nothing.
    edits.fields.reset();
    EXPECT_EQ(save_game_edits(conn, 1, edits).value(), 1);
    EXPECT_EQ(save_game_edits(conn, 999, edits).value(), 0);
    const auto rows = row_count();
    edits.fields.set(bit(GameField::Favorite));
    edits.profile_id = 77;
    EXPECT_EQ(save_game_edits(conn, 2, edits).value(), 1);
    EXPECT_EQ(row_count(), rows);
    EXPECT_EQ(shared(1), expected);
}

TEST_F(GameDataTest, SavingAGameThatIsGoneWritesNothing) {
    const auto before = row_count();
    GameEdits edits;
    edits.title = "Ghost";
    edits.favorite = true;
    EXPECT_EQ(save_game_edits(conn, 999, edits).value(), 0);
    EXPECT_EQ(row_count(), before);
    EXPECT_FALSE(conn.in_transaction());
}

TEST_F(GameDataTest, ASaveThatFailsAtThePersonalFieldsLeavesTheGameAsItWas) {
    const SharedInfo before = shared(1);
    const auto personal_before = personal(fixture::ME, 1);
    GameEdits edits;
    edits.title = "Renamed Station";
    edits.developer = "Somebody Else";
    edits.stars = 9;  // outside the table's rule: the second statement fails
    const auto result = save_game_edits(conn, 1, edits);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code, SQLITE_CONSTRAINT_CHECK);
    EXPECT_EQ(shared(1), before);
    EXPECT_EQ(personal(fixture::ME, 1), personal_before);
    EXPECT_EQ(title_matches("renamed"), std::vector<std::int64_t>{});
    EXPECT_EQ(title_matches("alpha"), (std::vector<std::int64_t>{1, 11}));

    // Failing when the row is made: the game keeps its title and no row is left behind.
    refuse_personal_writes(15);
    edits.stars = 2;
    ASSERT_FALSE(save_game_edits(conn, 15, edits).has_value());
    EXPECT_EQ(shared(15).title, "Ruined Kingdom");
    EXPECT_EQ(personal(fixture::ME, 15), std::nullopt);
    EXPECT_FALSE(conn.in_transaction());
}

TEST_F(GameDataTest, NonGamesAreThoseTheCurrentProfileHasNotHidden) {
    const auto sorted = [](std::vector<std::int64_t> ids) {
        std::ranges::sort(ids);
        return ids;
    };
    // 11 is a demo Me has hidden, 12 music only Sam has hidden, 13 a tool; 10 is "dlc", a game.
    EXPECT_EQ(sorted(non_game_ids(conn).value()), (std::vector<std::int64_t>{12, 13}));
    ASSERT_TRUE(set_current_profile(conn, fixture::SAM));
    EXPECT_EQ(sorted(non_game_ids(conn).value()), (std::vector<std::int64_t>{11, 13}));
    for (const auto kind : NON_GAME_KINDS) {
        ASSERT_TRUE(conn.execute("UPDATE games SET kind = ? WHERE id = 15", kind));
        SCOPED_TRACE(kind);
        EXPECT_EQ(sorted(non_game_ids(conn).value()), (std::vector<std::int64_t>{11, 13, 15}));
    }
    ASSERT_TRUE(conn.execute("UPDATE games SET kind = 'Demo' WHERE id = 15"));  // kinds are exact
    EXPECT_EQ(sorted(non_game_ids(conn).value()), (std::vector<std::int64_t>{11, 13}));
}

TEST(ReleaseYear, Reading) {
    const std::string rest = " isn't a year. Use four digits, like 1998, or leave it empty.";
    struct Case {
        const char* text;
        std::optional<std::int64_t> year;  // when the text is a year or empty
        const char* shown = nullptr;       // the text between the quotation marks otherwise
    };
    const Case cases[] = {
        {"", std::nullopt},
        {" \t\u3000", std::nullopt},
        {"1998", 1998},
        {"+1998", 1998},
        {"01998", 1998},
        {"  1998\n", 1998},
        {"1950", 1950},
        {"2100", 2100},
        {"1949", std::nullopt, "1949"},
        {"2101", std::nullopt, "2101"},
        {"98", std::nullopt, "98"},
        {" 19 98 ", std::nullopt, "19 98"},
        {"1998.0", std::nullopt, "1998.0"},
        {"-", std::nullopt, "-"},
        {"+", std::nullopt, "+"},
        {"-1998", std::nullopt, "-1998"},
        {"++1998", std::nullopt, "++1998"},
        {"nineteen", std::nullopt, "nineteen"},
        {"1,998", std::nullopt, "1,998"},
        {"99999999999999999999", std::nullopt, "99999999999999999999"},
        {"١٩٩٨", std::nullopt, "١٩٩٨"},  // digits, but not ASCII ones
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        using Read = std::expected<std::optional<std::int64_t>, std::string>;
        const Read expected = c.shown == nullptr ? Read(c.year) : std::unexpected(std::string("\"") + c.shown + "\"" + rest);
        EXPECT_EQ(parse_release_year(c.text), expected);
    }
}

TEST(LowerCase, FullUnicodeMapping) {
    struct Case {
        const char* text;
        const char* lower;
    };
    const Case cases[] = {
        {"Half  Life", "half  life"},
        {"ÉCLAIR", "éclair"},
        {"Ōkami", "ōkami"},
        {"ΟΔΟΣ ΣΟΦΟΣ", "οδος σοφος"},  // final sigma at each word's end
        {"İstanbul", "i\u0307stanbul"},         // one capital, two characters
        {"STRAẞE", "straße"},
        {"ǅemal", "ǆemal"},
        {"日本語 123 !?", "日本語 123 !?"},
        {"", ""},
        {"AB\xff" "CD", "ab\xff" "cd"},  // not UTF-8: ASCII letters only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(lower_case(c.text), c.lower);
    }
}

// Another connection holds the library's write lock until a writer on the test's connection has
// waited for it once, so a writer that gives up at once instead of waiting fails.
class HeldWriteLock {
public:
    HeldWriteLock(const std::filesystem::path& path, Connection& waiter) : waiter_(waiter) {
        holder_ = std::thread([this, path] {
            Connection other = open_library_db(path).value();
            const bool began = other.execute_batch("BEGIN IMMEDIATE; INSERT INTO profiles (name) VALUES ('Holder')")
                                   .has_value();
            {
                std::unique_lock guard(lock_);
                held_ = true;
                changed_.notify_all();
                changed_.wait(guard, [this] { return waited_; });
            }
            if (began) { EXPECT_TRUE(other.execute_batch("COMMIT")); }
        });
        std::unique_lock guard(lock_);
        changed_.wait(guard, [this] { return held_; });
        sqlite3_busy_handler(waiter_.raw(), &HeldWriteLock::waiting, this);
    }
    ~HeldWriteLock() {
        release();
        holder_.join();
        sqlite3_busy_timeout(waiter_.raw(), 5000);
    }
    bool waited() {
        std::lock_guard guard(lock_);
        return waited_;
    }

private:
    void release() {
        std::lock_guard guard(lock_);
        waited_ = true;
        changed_.notify_all();
    }
    static int waiting(void* self, int tries) {
        static_cast<HeldWriteLock*>(self)->release();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return tries < 20000 ? 1 : 0;
    }

    Connection& waiter_;
    std::mutex lock_;
    std::condition_variable changed_;
    bool held_ = false, waited_ = false;
    std::thread holder_;
};

// A save (a title change runs the search index's trigger, which reads before the first write) and a
// flag from the game menu wait for another writer instead of failing with "database is locked", on a
// connection of their own as the editor's and the menu's jobs open one.
TEST_F(GameDataTest, WritersWaitForAnotherWritersLock) {
    using Change = ProfileGameChange;
    GameEdits retitled;
    retitled.title = "Harbour Lights";
    retitled.notes = "Typed";
    retitled.fields.reset();
    retitled.fields.set(bit(GameField::Title));
    retitled.fields.set(bit(GameField::Notes));
    GameEdits noted = retitled;
    noted.fields.reset(bit(GameField::Title));
    using Writer = std::function<Result<std::int64_t>(Connection&)>;
    const std::vector<std::pair<const char*, Writer>> writers{
        {"a save with a new title", [&](Connection& c) -> Result<std::int64_t> { return save_game_edits(c, 1, retitled); }},
        {"a save of a note", [&](Connection& c) -> Result<std::int64_t> { return save_game_edits(c, 2, noted); }},
        {"a flag", [](Connection& c) { return set_profile_game_flag(c, {3}, Change{Change::Favorite{true}}); }},
    };
    for (const auto& [name, write] : writers) {
        SCOPED_TRACE(name);
        Connection job = open_library_db(dir / "library.db").value();
        HeldWriteLock held(dir / "library.db", job);
        const auto written = write(job);
        ASSERT_TRUE(written.has_value()) << written.error().message;
        EXPECT_EQ(*written, 1);
        EXPECT_TRUE(held.waited());
    }
    EXPECT_EQ(shared(1).title, "Harbour Lights");
    EXPECT_EQ(personal(fixture::ME, 1)->notes, "Typed");
    EXPECT_EQ(personal(fixture::ME, 2)->notes, "Typed");
    EXPECT_TRUE(personal(fixture::ME, 3)->favorite);
}

}  // namespace
}  // namespace velto::storage
