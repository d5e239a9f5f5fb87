// The library query over the fixture library: filters, search, sort orders and initials.
#include "storage/query.hpp"

#include "library_generator.hpp"
#include "storage/games.hpp"
#include "storage/library.hpp"
#include "storage/settings.hpp"
#include "support/fixture_library.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace velto::storage {
namespace {

using testing::fixture::EPIC;
using testing::fixture::MY_COUCH;
using testing::fixture::STEAM;
using testing::fixture::SWITCH;
using Ids = std::vector<std::int64_t>;

// Every test gets a newly made fixture library of 20 games, and the expected lists are the ids of
// those games. Most tests set up a LibraryQuery with one of the small builders below, run it
// through ids() or sorted_ids() and compare the result. The later suites do without this fixture
// and open libraries of their own, because they need to control whether the query indexes exist.
class QueryTest : public ::testing::Test {
protected:
    // The library is opened here and not in a constructor because ASSERT needs a function it can
    // return from; that is also why the connection is optional.
    void SetUp() override {
        auto conn = testing::make_fixture_library(dir_.path() / LIBRARY_FILE_NAME);
        ASSERT_TRUE(conn) << conn.error().message;
        conn_.emplace(std::move(*conn));
    }

    // Runs without a cache, so that the cache tests can use it as their reference.
    Ids ids(const LibraryQuery& query, SortOrder order = SortOrder::TitleAscending) {
        auto result = query_library_ids(*conn_, query, order);
        EXPECT_TRUE(result) << result.error().message;
        return result ? *result->ids : Ids{};
    }

    // Sorted by id, the expected lists of the filter and search tests do not depend on titles; the
    // order itself has a test of its own.
    Ids sorted_ids(const LibraryQuery& query) {
        Ids found = ids(query);
        std::sort(found.begin(), found.end());
        return found;
    }

    // Declared before the connection so that it is destroyed after it, once the file is closed.
    testing::TempDir dir_;
    std::optional<Connection> conn_;
};

// Takes a plain function pointer, to which a lambda without captures converts, so that a case in a
// table can set its rules in one expression.
LibraryQuery with_rules(void (*set)(Rules&)) {
    LibraryQuery query;
    set(query.rules);
    return query;
}

LibraryQuery with(void (*set)(LibraryQuery&)) {
    LibraryQuery query;
    set(query);
    return query;
}

// The counterpart of QueryTest::ids for tests that hold their own connection.
Ids ids_of(Connection& conn, const LibraryQuery& query) {
    auto result = query_library_ids(conn, query, SortOrder::TitleAscending);
    EXPECT_TRUE(result) << result.error().message;
    return result ? *result->ids : Ids{};
}

LibraryQuery searching(std::string text) {
    LibraryQuery query;
    query.search = std::move(text);
    return query;
}

TEST_F(QueryTest, FiltersNarrowTheCurrentProfilesGames) {
    // All of 1 to 20 except 11 and 17, the two games that profile 1 hides.
    const Ids everyone_but_hidden{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 18, 19, 20};
    struct Case {
        const char* name;
        LibraryQuery query;
        Ids expected;
    };
    // Except in the hidden view, each filter works on the games that are not hidden: 17 is a
    // favourite too, but shows up only where both flags are set. The misspelt "Playable" finds the
    // same games as any level other than "verified" would, whereas "Beaten" finds nothing, as
    // statuses are compared exactly.
    const std::vector<Case> cases = {
        {"nothing: every game not hidden, rows or not", {}, everyone_but_hidden},
        {"hidden view", with([](LibraryQuery& q) { q.hidden_view = true; }), {11, 17}},
        {"hidden view with favourites", with([](LibraryQuery& q) { q.favorites_only = q.hidden_view = true; }), {17}},
        {"favourites", with([](LibraryQuery& q) { q.favorites_only = true; }), {1, 4, 8}},
        {"status unplayed includes no status and no row",
         with_rules([](Rules& r) { r.status = "unplayed"; }), {3, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 19, 20}},
        {"status beaten exactly", with_rules([](Rules& r) { r.status = "beaten"; }), {2, 5}},
        {"status compared case-sensitively", with_rules([](Rules& r) { r.status = "Beaten"; }), {}},
        {"at least three stars", with_rules([](Rules& r) { r.min_stars = 3; }), {1, 2, 5, 18}},
        {"tag as a whole entry after a comma and a space", with_rules([](Rules& r) { r.tag = "RPG"; }),
         {1, 2, 5, 7}},
        {"tag with spaces around it in the text does not match", with_rules([](Rules& r) { r.tag = "Shooter"; }),
         {}},
        {"developer", with_rules([](Rules& r) { r.developer = "Pixel Forge"; }), {3, 5, 10, 19}},
        {"years inclusive at both ends", with_rules([](Rules& r) {
             r.year_from = 2001;
             // Game 1 has to pass both bounds, and games without a year pass neither.
             r.year_to = 2006;
         }),
         {1, 5, 16, 20}},
        {"year from leaves out unknown years", with_rules([](Rules& r) { r.year_from = 2015; }),
         {4, 6, 8, 9, 10, 18, 19}},
        {"full controller support only", with_rules([](Rules& r) { r.controller = "full"; }), {1, 3, 6, 8, 10, 19}},
        {"any other controller level is at least partial", with_rules([](Rules& r) { r.controller = "partial"; }),
         {1, 2, 3, 4, 6, 8, 9, 10, 14, 18, 19}},
        {"deck verified only", with_rules([](Rules& r) { r.deck = "verified"; }), {1, 6, 8, 19}},
        {"any other deck level is verified or playable", with_rules([](Rules& r) { r.deck = "Playable"; }),
         {1, 2, 6, 7, 8, 14, 18, 19}},
        {"never played: no minutes or zero", with_rules([](Rules& r) { r.never_played = true; }),
         {5, 6, 9, 12, 13, 14, 15, 16}},
        {"platform", with([](LibraryQuery& q) { q.platform_id = SWITCH; }), {3, 9, 10, 19}},
        {"store", with([](LibraryQuery& q) { q.source_id = EPIC; }), {1, 2, 4, 10, 18}},
        {"installed", with([](LibraryQuery& q) { q.installed_only = true; }), {1, 2, 4, 5, 8, 13, 16, 18, 20}},
        {"collection without its hidden game", with([](LibraryQuery& q) { q.collection_id = MY_COUCH; }), {3, 9, 10}},
        {"store and never played together", with([](LibraryQuery& q) {
             q.source_id = STEAM;
             // The two conditions are joined by AND: of the eight games never played listed above,
             // only 12 and 16 come from this store.
             q.rules.never_played = true;
         }), {12, 16}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sorted_ids(c.query), c.expected);
    }
}

TEST_F(QueryTest, AnotherProfileSeesItsOwnHiddenGames) {
    // The query reads the current profile from the setting each time, so writing it is enough; the
    // connection need not be opened again.
    ASSERT_TRUE(put_setting(*conn_, "profile", "2"));
    EXPECT_EQ(sorted_ids(with([](LibraryQuery& q) { q.hidden_view = true; })), (Ids{1, 12}));
    EXPECT_EQ(sorted_ids(with([](LibraryQuery& q) { q.favorites_only = true; })), (Ids{2}));
}

TEST_F(QueryTest, SearchMatchesWordPrefixesFoldingCaseAndAccents) {
    struct Case {
        const char* search;
        Ids expected;
    };
    // Every word has to match the start of some word, in any order. A search without a letter or
    // digit turns into a LIKE instead: "%" and "_" each find game 13 as literal characters, while
    // "%_" finds nothing because no title has the two side by side.
    const std::vector<Case> cases = {
        {"alpha", {1}},
        {"ALP sta", {1}},
        {"sta alp", {1}},
        {"cafe", {4}},
        {"eclair", {6}},
        {"okami", {5}},
        {"zeta switch", {9}},  // the edition is searched too
        {"hop & skip", {10}},  // the lone ampersand is dropped
        {"1942", {7}},
        {"100%", {13}},
        {"&", {10}},     // no word: LIKE
        {"_", {13}},     // a literal underscore, not any character
        {"%", {13}},
        {"%_", {}},
        {"ze\"ta", {}},  // the quote stays inside one term
        {"   ", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 18, 19, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search);
        EXPECT_EQ(sorted_ids(searching(c.search)), c.expected);
    }
    // The length is given because a string built from the literal alone would end at the NUL. With
    // the NUL dropped the search reads "alpha".
    EXPECT_EQ(sorted_ids(searching(std::string("al\0pha", 6))), (Ids{1})) << "a NUL is read as absent";
    // Five letters and 195 spaces make 200 characters, so "zeta" begins just past the cut. Were it
    // read, both words would be required.
    EXPECT_EQ(sorted_ids(searching("alpha" + std::string(195, ' ') + "zeta")), (Ids{1}))
        << "only the first 200 characters count";
}

// Checks the clause by itself, without a library: both its kind and the exact text that is bound
// to MATCH or LIKE.
TEST(SearchClauseTest, AwkwardTexts) {
    using Kind = SearchClause::Kind;
    struct Case {
        const char* name;
        std::string search;
        SearchClause expected;
    };
    // Each word is put in double quotes, so that full-text syntax inside it is plain text, and
    // followed by a star for a prefix match. A quote within a word is doubled, which is why "hi"
    // typed with its quotes ends up with three on each side. In a LIKE the backslash is doubled
    // before the others are escaped; done later, it would double the backslashes just added.
    const std::vector<Case> cases = {
        {"empty", "", {}},
        {"blank", " \t\u3000 ", {}},
        {"one word", "mario", {Kind::Fts, "\"mario\"*"}},
        {"many spaces between words", "  mario    kart ", {Kind::Fts, "\"mario\"* \"kart\"*"}},
        {"punctuation word among words", "mario & luigi", {Kind::Fts, "\"mario\"* \"luigi\"*"}},
        {"digits count as a word", "1942", {Kind::Fts, "\"1942\"*"}},
        {"letters outside ASCII", "ōkami", {Kind::Fts, "\"ōkami\"*"}},
        {"ideographic space splits words", "a\u3000b", {Kind::Fts, "\"a\"* \"b\"*"}},
        {"quotes doubled", "say \"hi\"", {Kind::Fts, "\"say\"* \"\"\"hi\"\"\"*"}},
        {"punctuation only", "???", {Kind::Like, "%???%"}},
        {"percent and underscore escaped", "%_", {Kind::Like, "%\\%\\_%"}},
        {"backslash doubled first", "\\%", {Kind::Like, "%\\\\\\%%"}},
        {"NUL dropped", std::string("ab\0c", 4), {Kind::Fts, "\"abc\"*"}},
        {"NUL only", std::string("\0\0", 2), {}},
        {"cut at 200 characters", std::string(199, 'x') + " " + std::string(50, 'y'),
         {Kind::Fts, "\"" + std::string(199, 'x') + "\"*"}},
        {"characters, not bytes", std::string(100, 'a') + std::string(150, ' ') + "b",
         {Kind::Fts, "\"" + std::string(100, 'a') + "\"*"}},
        {"200 two-byte characters kept whole", [] {
             std::string s;
             // 250 letters of two bytes each are 500 bytes. The cut keeps 200 letters, or 400
             // bytes; a cut at 200 bytes would keep only 100.
             for (int i = 0; i < 250; ++i) s += "é";
             return s;
         }(),
         {Kind::Fts, [] {
              std::string s = "\"";
              // The expected text holds whole letters only, so a cut through the middle of one
              // would show.
              for (int i = 0; i < 200; ++i) s += "é";
              return s + "\"*";
          }()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(build_search_clause(c.search), c.expected);
    }
}

TEST_F(QueryTest, EverySortOrderIsTotalWithItsTieBreaks) {
    struct Case {
        SortOrder order;
        Ids expected;
    };
    // Descending title order is the exact reverse of ascending, ids included. The years are not
    // mirrored like that: games 13 and 15, which have no year, come last in both directions, and
    // 12 stands before 14 both times because games of the same year fall back to ascending titles.
    const std::vector<Case> cases = {
        {SortOrder::TitleAscending, {7, 1, 2, 3, 13, 4, 20, 12, 10, 18, 14, 15, 19, 16, 8, 9, 6, 5}},
        {SortOrder::TitleDescending, {5, 6, 9, 8, 16, 19, 15, 14, 18, 10, 12, 20, 4, 13, 3, 2, 1, 7}},
        {SortOrder::Newest, {19, 9, 8, 18, 10, 4, 6, 12, 14, 3, 5, 20, 16, 1, 2, 7, 13, 15}},
        {SortOrder::Oldest, {7, 2, 1, 16, 20, 5, 3, 12, 14, 4, 6, 10, 18, 8, 9, 19, 13, 15}},
        {SortOrder::LastPlayed, {1, 2, 3, 4, 8, 18, 20, 19, 7, 10, 6, 13, 12, 14, 15, 16, 9, 5}},
        {SortOrder::MostPlayed, {1, 2, 3, 18, 19, 20, 4, 7, 8, 10, 14, 6, 13, 12, 15, 16, 9, 5}},
        {SortOrder::BestReviewed, {1, 7, 8, 2, 4, 6, 10, 3, 13, 20, 12, 18, 14, 15, 19, 16, 9, 5}},
        {SortOrder::RecentlyAdded, {20, 19, 18, 16, 15, 14, 13, 12, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(sort_order_label(c.order));
        EXPECT_EQ(ids({}, c.order), c.expected);
    }
    EXPECT_EQ(sort_order_label(SortOrder::BestReviewed), "Best reviewed");
    // The eight orders have the indexes 0 to 7, so 8 is the first one refused.
    EXPECT_FALSE(sort_order_from_index(8));
}

TEST_F(QueryTest, InitialsMarkEachRunOfRows) {
    auto result = query_library_ids(*conn_, {}, SortOrder::TitleAscending);
    ASSERT_TRUE(result);
    // Each entry pairs an initial with the row where its run starts, counted from 0. The A run
    // starts at row 1 and the B run at row 3, so rows 1 and 2 are the games under A. The titles
    // beginning with an accented letter sort after Z and share the ellipsis from row 16 on.
    const std::vector<Initial> expected{{U'#', 0},  {U'A', 1},  {U'B', 3},  {U'C', 5},  {U'E', 6},
                                        {U'H', 7},  {U'L', 9},  {U'Q', 10}, {U'R', 11}, {U'S', 12},
                                        {U'T', 13}, {U'Z', 14}, {U'\u2026', 16}};
    EXPECT_EQ(*result->initials, expected);
}

// Uses an order that is not alphabetical, where an initial can come back after others.
TEST(InitialsTest, RunsOfTheExampleTitles) {
    testing::TempDir dir;
    auto conn = open_library_db(dir.path() / LIBRARY_FILE_NAME);
    ASSERT_TRUE(conn);
    // Inserted so that "Recently added" lists them in this order.
    ASSERT_TRUE(conn->execute_batch(
        "INSERT INTO platforms (id, name) VALUES (1, 'PC');"
        "INSERT INTO games (id, title, sort_title, platform_id) VALUES (6, 'alpha', 'alpha', 1),"
        " (5, 'Avalon', 'Avalon', 1), (4, 'beta', 'beta', 1), (3, '9 Lives', '9 lives', 1),"
        " (2, 'Été', 'été', 1), (1, '', '', 1);"));
    auto result = query_library_ids(*conn, {}, SortOrder::RecentlyAdded);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result->ids, (Ids{6, 5, 4, 3, 2, 1}));
    // Runs are marked and not letters, so '#' appears twice: at row 3 for the title starting with
    // a digit and at row 5 for the empty title. "alpha" and "Avalon" form a single A run although
    // their case differs.
    const std::vector<Initial> expected{{U'A', 0}, {U'B', 2}, {U'#', 3}, {U'\u2026', 4}, {U'#', 5}};
    EXPECT_EQ(*result->initials, expected);
}

TEST_F(QueryTest, InterruptIsReportedAsSuch) {
    auto interrupt = InterruptHandle::of(*conn_);
    // SQLite calls the handler after about every instruction, so the interrupt arrives while the
    // query is running. The handler returns 0, which asks for no stop, so the error comes from the
    // interrupt itself.
    sqlite3_progress_handler(
        conn_->raw(), 1, [](void* handle) { static_cast<InterruptHandle*>(handle)->interrupt(); return 0; },
        interrupt.get());
    auto result = query_library_ids(*conn_, {}, SortOrder::TitleAscending);
    // Taken away before the checks, since the query in the last one would otherwise be interrupted
    // as well.
    sqlite3_progress_handler(conn_->raw(), 0, nullptr, nullptr);
    ASSERT_FALSE(result);
    EXPECT_TRUE(is_interrupt(result.error()));
    EXPECT_TRUE(query_library_ids(*conn_, {}, SortOrder::TitleAscending)) << "the next query runs normally";
}

TEST_F(QueryTest, OneLetterSearchesFromTheCacheMatchTheLibraryAndFollowItsChanges) {
    SearchWordCache cache;
    // Runs the search with the shared cache; ids() gives the answer without it for comparison.
    const auto cached = [&](const std::string& text) {
        auto result = query_library_ids(*conn_, searching(text), SortOrder::TitleAscending, &cache);
        EXPECT_TRUE(result) << result.error().message;
        return result ? *result->ids : Ids{};
    };
    // Every query twice: once filling the cache, once reading from it.
    for (const char* text : {"s", "S", "a", "z", "ō", "s a", "su m", "super"}) {
        SCOPED_TRACE(text);
        const Ids expected = ids(searching(text));
        EXPECT_EQ(cached(text), expected);
        EXPECT_EQ(cached(text), expected);
    }
    // The keys are the full-text expressions, quotes and star included, in lower case.
    EXPECT_TRUE(cache.games.contains("\"s\"*"));
    EXPECT_FALSE(cache.games.contains("\"S\"*")) << "upper and lower case share one entry";

    // A game given a title with a word starting with "s" changes the full-text index: the cached
    // set gives way.
    const Ids before = ids(searching("s"));
    const Ids all = ids({});
    // Picks a game that the search does not find yet, so that its new title is sure to change the
    // answer.
    const auto outside = std::ranges::find_if(all, [&](std::int64_t id) { return std::ranges::find(before, id) == before.end(); });
    ASSERT_NE(outside, all.end());
    ASSERT_TRUE(conn_->execute_batch("UPDATE games SET title = 'Sunrise Valley' WHERE id = " + std::to_string(*outside)));
    // Asked through the same cache object, which still holds the set from before the update.
    // Returning that set would leave out the renamed game.
    const Ids after = cached("s");
    EXPECT_EQ(after, ids(searching("s")));
    EXPECT_NE(std::ranges::find(after, *outside), after.end());
}

TEST_F(QueryTest, FillingTheSearchWordCacheReadsEveryFirstLetterOnce) {
    SearchWordCache cache;
    int steps = 0;
    // Each call does one step and answers whether there is more to do, which lets a caller do
    // other work in between. The loop ends on the first false.
    for (;;) {
        auto more = fill_search_word_cache(*conn_, cache);
        ASSERT_TRUE(more) << more.error().message;
        ++steps;
        if (!*more) break;
    }
    // As many steps as entries: the call that adds the last entry already answers false, so no
    // empty step follows.
    EXPECT_EQ(steps, 36);
    EXPECT_EQ(cache.games.size(), 36u);
    // On a full cache a further call is a success that finds nothing to do.
    EXPECT_FALSE(*fill_search_word_cache(*conn_, cache));
    auto result = query_library_ids(*conn_, searching("m"), SortOrder::TitleAscending, &cache);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result->ids, ids(searching("m")));
}

TEST(QueryIndexesTest, OpeningLeavesThemToTheBackgroundAndEachIsMadeOnce) {
    testing::TempDir dir;
    auto conn = open_library_db(dir.path() / LIBRARY_FILE_NAME);
    ASSERT_TRUE(conn);
    EXPECT_FALSE(*query_indexes_exist(*conn));
    // A callback that says stop from the outset still gives a success: being cancelled is no
    // error.
    EXPECT_TRUE(make_missing_query_indexes(*conn, [] { return true; }));
    EXPECT_FALSE(*query_indexes_exist(*conn)) << "cancelled before the first";
    ASSERT_TRUE(make_missing_query_indexes(*conn));
    EXPECT_TRUE(*query_indexes_exist(*conn));
    // Looks for one index by name, next to the function's own answer that all of them exist. A
    // lookup that finds no value counts as 0 and fails the check.
    EXPECT_EQ(conn->query_value<std::int64_t>("SELECT count(*) FROM sqlite_schema WHERE name = 'games_for_filters'")
                  ->value_or(0),
              1);
    EXPECT_TRUE(make_missing_query_indexes(*conn)) << "a second run finds them all";
    EXPECT_TRUE(create_query_indexes(*conn));
}

// An index that exists costs no write lock: at a start beside another writer the builder neither
// waits for it nor fails.
TEST(QueryIndexesTest, IndexesThatExistAreMadeWithoutTheWriteLock) {
    testing::TempDir dir;
    auto conn = open_library_db(dir.path() / LIBRARY_FILE_NAME);
    ASSERT_TRUE(conn);
    ASSERT_TRUE(make_missing_query_indexes(*conn));
    auto writer = open_library_db(dir.path() / LIBRARY_FILE_NAME);
    ASSERT_TRUE(writer);
    // Keeps the write lock on a second connection until the test ends.
    auto held = Transaction::begin(*writer);
    ASSERT_TRUE(held);
    // With no busy timeout, any attempt to take the lock would fail at once instead of waiting, so
    // a success shows that none was made.
    sqlite3_busy_timeout(conn->raw(), 0);
    const auto made = make_missing_query_indexes(*conn);
    EXPECT_TRUE(made) << made.error().message;
}

// A library whose indexes take SQLite many steps to make, so that the build is asked whether to stop
// while it makes one.
Connection generated_library(const testing::TempDir& dir) {
    // The directory belongs to the caller, who has to declare it before the connection so that it
    // outlives it.
    const auto path = dir.path() / LIBRARY_FILE_NAME;
    EXPECT_TRUE(bench::generate_library(path, {.games = 3000, .version = LIBRARY_VERSION, .seed = 5}));
    auto conn = open_library_db(path);
    EXPECT_TRUE(conn) << conn.error().message;
    return std::move(*conn);
}

// Stopped inside an index, the build leaves that index out (its transaction rolled back), makes no
// other and answers a success.
TEST(QueryIndexesTest, CancelledInsideAnIndexLeavesItOut) {
    testing::TempDir dir;
    Connection conn = generated_library(dir);
    int asked_inside = 0;
    // Answers no until the build has a transaction open, then yes. That lets the first index begin
    // and stops it partway.
    const auto made = make_missing_query_indexes(conn, [&] {
        if (!conn.in_transaction()) return false;
        ++asked_inside;
        return true;
    });
    ASSERT_TRUE(made) << made.error().message;
    // One yes is enough: the build does not ask again and does not move on to the next index.
    EXPECT_EQ(asked_inside, 1);
    EXPECT_FALSE(conn.in_transaction());
    // The name is that of the index that was under way. The fallback of -1 keeps a failed lookup
    // from passing as "not there".
    EXPECT_EQ(conn.query_value<std::int64_t>("SELECT count(*) FROM sqlite_schema WHERE name = 'games_by_newest'")
                  ->value_or(-1),
              0);
    // A later run without a callback picks up what the cancelled one left out.
    ASSERT_TRUE(make_missing_query_indexes(conn));
    EXPECT_TRUE(*query_indexes_exist(conn));
}

// A writer that finds the build holding the write lock gets it at once: the build stops the index it
// is making, and makes it again once the writer is through. The build is held inside its first index
// until the writer waits, and then (were it to go on) until the writer is through, so a build that
// did not give way would keep the writer waiting past its lock wait, and its write would fail.
TEST(QueryIndexesTest, TheBuildGivesWayToAWriterThatWaits) {
    testing::TempDir dir;
    Connection builder = generated_library(dir);
    constexpr auto PATIENCE = std::chrono::seconds(20);
    std::mutex mutex;
    std::condition_variable changed;
    bool inside = false;
    bool writer_through = false;
    // Called on the building thread. It always answers false, so it never asks for a stop itself;
    // whatever makes the index give way has to come from the build noticing the waiting writer.
    const auto cancelled = [&] {
        // Outside a transaction the build holds no lock that a writer could be waiting for, so
        // there is nothing to hold up.
        if (!builder.in_transaction()) return false;
        std::unique_lock lock(mutex);
        if (!inside) {
            inside = true;
            changed.notify_all();
            const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
            // The record of lock waits does not signal this condition variable, so it is polled
            // every 5 ms. The deadline keeps the test from hanging when no writer ever waits.
            while (!lock_waits::recent(WRITERS_QUIET) && std::chrono::steady_clock::now() < deadline)
                changed.wait_for(lock, std::chrono::milliseconds(5));
            return false;
        }
        // Reached when the build asks again inside a transaction. The lock would then stay held
        // until the writer is through or 20 seconds have passed.
        changed.wait_for(lock, PATIENCE, [&] { return writer_through; });
        return false;
    };
    Status built;
    std::thread building([&] { built = make_missing_query_indexes(builder, cancelled); });
    {
        std::unique_lock lock(mutex);
        // The writer starts only once the build is known to be inside a transaction, so that the
        // two really meet.
        ASSERT_TRUE(changed.wait_for(lock, PATIENCE, [&] { return inside; }));
    }
    auto writer = open_library_db(dir.path() / LIBRARY_FILE_NAME);
    ASSERT_TRUE(writer);
    const Status written = put_setting(*writer, "volume", "75");
    {
        std::lock_guard lock(mutex);
        writer_through = true;
        // Releases a callback that may still be waiting, so that the build can finish and the join
        // returns.
        changed.notify_all();
    }
    // The result is written by the other thread, so it is read only after the join.
    building.join();
    EXPECT_TRUE(written) << written.error().message;
    ASSERT_TRUE(built) << built.error().message;
    EXPECT_TRUE(*query_indexes_exist(*writer)) << "the index given up was made again";
    EXPECT_EQ(*get_setting(*writer, "volume"), "75");
}

// The statements a query runs, as SQLite read them: each with its values and its plan.
struct RunStatement {
    std::string sql;
    std::string plan;
};

// Runs the query while a trace collects the text of each statement, then asks SQLite for the plan
// of each. The plans are read afterwards on the same connection, where the SQL functions used by
// the statements are registered.
std::vector<RunStatement> statements_run(Connection& conn, const LibraryQuery& query, SortOrder order) {
    std::vector<std::string> texts;
    sqlite3_trace_v2(
        conn.raw(), SQLITE_TRACE_STMT,
        [](unsigned, void* into, void* stmt, void*) {
            // The expanded text has the bound values written in, so it can be prepared again
            // without binding anything. It can be null, for instance when memory runs out, and the
            // caller has to free it with sqlite3_free, which accepts null.
            char* expanded = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(stmt));
            if (expanded != nullptr) static_cast<std::vector<std::string>*>(into)->emplace_back(expanded);
            sqlite3_free(expanded);
            return 0;
        },
        &texts);
    const bool ran = query_library_ids(conn, query, order).has_value();
    // Ends the trace before the plans are read, so that the EXPLAIN statements are not collected
    // too, and before the local list it points to goes away.
    sqlite3_trace_v2(conn.raw(), 0, nullptr, nullptr);
    EXPECT_TRUE(ran);
    std::vector<RunStatement> run;
    for (const std::string& sql : texts) {
        // Keeps the statements that read the library, and skips those that look in the schema.
        if (!(sql.starts_with("SELECT") || sql.starts_with("WITH")) || sql.find("sqlite_schema") != std::string::npos) continue;
        auto explain = conn.prepare("EXPLAIN QUERY PLAN " + sql);
        EXPECT_TRUE(explain) << sql;
        // Column 3 of EXPLAIN QUERY PLAN is the readable description; each plan step becomes one
        // line.
        std::string plan;
        while (explain && explain->step().value_or(false)) plan += explain->get<std::string>(3).value_or("") + "\n";
        run.push_back({sql, std::move(plan)});
    }
    return run;
}

// With the query indexes made, every sort order is one scan of an index that holds the order and
// what the scan reads; a search or a tag alone is tested in that scan when its index holds the
// column, instead of a narrowing that reads every title or every tag first; and a set that keeps
// less than half the games is tested inside SQLite.
TEST(QueryIndexesTest, EachQueryReadsTheIndexesMadeForIt) {
    testing::TempDir dir;
    auto made = testing::make_fixture_library(dir.path() / LIBRARY_FILE_NAME);
    ASSERT_TRUE(made);
    Connection& conn = *made;
    ASSERT_TRUE(create_query_indexes(conn));
    // The statement with an ORDER BY is the one that yields the rows in order. If there is none,
    // the empty plan fails the comparisons below.
    const auto scan_of = [](const std::vector<RunStatement>& run) {
        const auto found = std::ranges::find_if(run, [](const RunStatement& s) { return s.sql.find("ORDER BY") != std::string::npos; });
        return found == run.end() ? RunStatement{} : *found;
    };
    for (std::size_t o = 0; o < SORT_ORDER_COUNT; ++o) {
        const auto order = static_cast<SortOrder>(o);
        const RunStatement scan = scan_of(statements_run(conn, {}, order));
        // A covering index holds every column that the statement reads, so the table itself is not
        // touched.
        EXPECT_NE(scan.plan.find("COVERING INDEX"), std::string::npos) << sort_order_label(order) << ":\n" << scan.plan;
        // A temporary B-tree in the plan would mean that SQLite sorts the rows itself instead of
        // reading them in order.
        EXPECT_EQ(scan.plan.find("TEMP B-TREE"), std::string::npos) << sort_order_label(order) << ":\n" << scan.plan;
    }
    EXPECT_EQ(scan_of(statements_run(conn, {}, SortOrder::TitleAscending)).plan,
              "SCAN g USING COVERING INDEX games_by_title_packed\n")
        << "the packed copy of the narrowest index with the title order";
    EXPECT_EQ(scan_of(statements_run(conn, {}, SortOrder::Oldest)).plan,
              "SCAN g USING COVERING INDEX games_by_year_packed\n");

    LibraryQuery tag;
    tag.rules.tag = "RPG";
    struct Case {
        const char* name;
        LibraryQuery query;
        SortOrder order;
        const char* index;
    };
    // "&" has no word and so becomes a LIKE on the title, which this index can answer. Z to A
    // names the same index, as SQLite can read one backwards. In the last-played order the tag
    // needs a different index, one that has the tags beside that order.
    const Case cases[] = {
        {"a search without words", searching("&"), SortOrder::TitleAscending, "games_by_title_filters"},
        {"the same, Z-A", searching("&"), SortOrder::TitleDescending, "games_by_title_filters"},
        {"a tag", tag, SortOrder::TitleAscending, "games_by_title_filters"},
        {"a tag, last played", tag, SortOrder::LastPlayed, "games_by_last_played_tags"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = statements_run(conn, c.query, c.order);
        const RunStatement scan = scan_of(run);
        // The whole plan is compared, so a second step of any kind would fail the case.
        EXPECT_EQ(scan.plan, fmt::format("SCAN g USING COVERING INDEX {}\n", c.index));
        for (const RunStatement& s : run) {
            // A separate statement that first gathers the ids matching the text would show up in
            // the run with these words.
            EXPECT_EQ(s.sql.find("SELECT id FROM games"), std::string::npos) << "a narrowing of the games: " << s.sql;
        }
    }

    LibraryQuery favourites;  // 3 of the fixture's 20 games
    favourites.favorites_only = true;
    // Three games are fewer than half of twenty, so the scan tests each id against the kept set
    // with a function call in its SQL.
    EXPECT_NE(scan_of(statements_run(conn, favourites, SortOrder::MostPlayed)).sql.find("velto_kept(g.id, NULL)"),
              std::string::npos);
    // The plan says nothing about the answer, so the ids are checked as well.
    EXPECT_EQ(ids_of(conn, favourites), (Ids{1, 4, 8}));

    // A set comes back in one step, gathered inside SQLite from the index that holds its ids.
    LibraryQuery installed;
    installed.installed_only = true;
    const auto run = statements_run(conn, installed, SortOrder::MostPlayed);
    const auto read = std::ranges::find_if(run, [](const RunStatement& s) { return s.sql.find("install_state") != std::string::npos; });
    ASSERT_NE(read, run.end());
    // The statement returns one row with a count, while the function called for each id does the
    // gathering; the ids do not come back row by row.
    EXPECT_TRUE(read->sql.starts_with("WITH n(id) AS (SELECT game_id FROM launch_targets") &&
                read->sql.find("SELECT count(velto_collect(id, NULL)) FROM n") != std::string::npos)
        << read->sql;
    EXPECT_EQ(read->plan, "SCAN launch_targets USING COVERING INDEX launch_targets_installed\n");
}

// The few games that one set keeps are looked up in the narrow index of ids and titles, not in their
// table rows, when the order reads nothing else: at a million games those rows lie all over the file.
TEST(QueryIndexesTest, FewGamesAreLookedUpInTheNarrowIndex) {
    testing::TempDir dir;
    Connection conn = generated_library(dir);
    const auto scan_plan = [&](const LibraryQuery& query, SortOrder order) {
        const auto run = statements_run(conn, query, order);
        const auto found = std::ranges::find_if(run, [](const RunStatement& s) { return s.sql.find("json_each") != std::string::npos; });
        // When no statement looks up a list of ids, this text comes back in place of a plan, so
        // the failure message says what was missing.
        return found == run.end() ? std::string("no lookup of few games") : found->plan;
    };
    LibraryQuery hidden;
    hidden.hidden_view = true;
    // The same query before the indexes are made, to show that the later plan is due to them.
    EXPECT_NE(scan_plan(hidden, SortOrder::TitleAscending).find("PRIMARY KEY"), std::string::npos)
        << "without the index, the rows";
    ASSERT_TRUE(create_query_indexes(conn));
    for (const auto& [query, order] : {std::pair{hidden, SortOrder::TitleAscending}, std::pair{hidden, SortOrder::TitleDescending},
                                       std::pair{hidden, SortOrder::RecentlyAdded}}) {
        SCOPED_TRACE(sort_order_label(order));
        const std::string plan = scan_plan(query, order);
        // A SEARCH with id=? seeks each kept game in the index, where a SCAN would walk through
        // all of them.
        EXPECT_NE(plan.find("SEARCH g USING COVERING INDEX games_by_added (id=?)"), std::string::npos) << plan;
        EXPECT_EQ(plan.find("PRIMARY KEY"), std::string::npos) << plan;
    }
    // Checks the ids and their order against a plain join on the hidden flag of profile 1, sorted
    // as the title order is.
    EXPECT_EQ(ids_of(conn, hidden), [&] {
        Ids by_rows;
        auto stmt = conn.prepare("SELECT g.id FROM games g JOIN profile_game pg ON pg.game_id = g.id AND pg.profile_id = 1 "
                                 "AND pg.hidden = 1 ORDER BY g.sort_title, g.id");
        while (stmt && stmt->step().value_or(false)) by_rows.push_back(*stmt->get<std::int64_t>(0));
        return by_rows;
    }());
}

// A grid page's statement, with the query indexes made, sorts nothing and reads each game's oldest
// store from the index of its launch targets in order.
TEST(QueryIndexesTest, APageSortsNothing) {
    testing::TempDir dir;
    Connection conn = generated_library(dir);
    ASSERT_TRUE(create_query_indexes(conn));
    std::vector<std::string> texts;
    sqlite3_trace_v2(
        conn.raw(), SQLITE_TRACE_STMT,
        [](unsigned, void* into, void* stmt, void*) {
            // The text without its values is enough here, since a plan can be asked for with
            // parameters left unbound.
            static_cast<std::vector<std::string>*>(into)->emplace_back(sqlite3_sql(static_cast<sqlite3_stmt*>(stmt)));
            return 0;
        },
        &texts);
    // Out of order on purpose: the rows have to come back in the order asked for, starting with 3,
    // and not in id order.
    const std::int64_t ids[] = {3, 1, 2};
    const auto rows = load_game_rows(conn, ids, 0);
    sqlite3_trace_v2(conn.raw(), 0, nullptr, nullptr);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 3u);
    EXPECT_EQ(rows->front().id, 3);
    // One statement serves the whole page, however many games are on it.
    ASSERT_EQ(texts.size(), 1u);
    auto explain = conn.prepare("EXPLAIN QUERY PLAN " + texts.front());
    ASSERT_TRUE(explain) << explain.error().message;
    std::string plan;
    while (explain->step().value_or(false)) plan += explain->get<std::string>(3).value_or("") + "\n";
    EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
    EXPECT_NE(plan.find("COVERING INDEX launch_targets_by_game_store"), std::string::npos) << plan;
}

// A library opened for the first time has no query indexes yet: the search and the tag are then read
// once each as a narrowing rather than tested against every game's table row.
TEST(QueryIndexesTest, WithoutTheIndexesTextsAreReadAsNarrowings) {
    testing::TempDir dir;
    auto made = testing::make_fixture_library(dir.path() / LIBRARY_FILE_NAME);
    ASSERT_TRUE(made);
    // No query indexes are made in this test, so the query has to choose its plan without them.
    const auto run = statements_run(*made, searching("&"), SortOrder::TitleAscending);
    EXPECT_TRUE(std::ranges::any_of(run, [](const RunStatement& s) { return s.sql.find("SELECT id FROM games g WHERE 1 AND g.title LIKE") != std::string::npos; }));
    for (const RunStatement& s : run) EXPECT_EQ(s.plan.find("TEMP B-TREE"), std::string::npos) << s.sql << "\n" << s.plan;
}

// A build before this one made a narrower last-played index; the wider one takes its place.
TEST(QueryIndexesTest, AReplacedIndexIsDropped) {
    testing::TempDir dir;
    auto conn = open_library_db(dir.path() / LIBRARY_FILE_NAME);
    ASSERT_TRUE(conn);
    // Creates the older index by hand, to stand for a library that already has it.
    ASSERT_TRUE(conn->execute_batch("CREATE INDEX games_by_last_played_title ON games (last_played DESC, sort_title, id)"));
    ASSERT_TRUE(make_missing_query_indexes(*conn));
    // A count of 0 shows that it was dropped. The fallback of -1 keeps a failed lookup from
    // passing.
    EXPECT_EQ(conn->query_value<std::int64_t>("SELECT count(*) FROM sqlite_schema WHERE name = 'games_by_last_played_title'")
                  ->value_or(-1),
              0);
}

}  // namespace
}  // namespace velto::storage
