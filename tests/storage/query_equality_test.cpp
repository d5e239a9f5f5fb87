// The library query against the statement it replaced: on a generated library, every sort order
// with every filter, search and view finds the same ids in the same order as the first statement.
#include "storage/query.hpp"

#include "library_generator.hpp"
#include "storage/library.hpp"
#include "storage/settings.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <array>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace velto::storage {
namespace {

using Ids = std::vector<std::int64_t>;
using Value = std::variant<std::int64_t, std::string>;

// --- The first statement, as it was written: every game left-joined with the current profile's
// row, the hidden flag read through that join, and the sort orders as they were.

constexpr std::array<const char*, SORT_ORDER_COUNT> FIRST_ORDERS = {
    "g.sort_title ASC, g.id ASC",
    "g.sort_title DESC, g.id DESC",
    "g.release_year DESC, g.sort_title ASC, g.id ASC",
    "g.release_year ASC NULLS LAST, g.sort_title ASC, g.id ASC",
    "g.last_played DESC NULLS LAST, g.sort_title ASC, g.id ASC",
    "g.play_minutes DESC NULLS LAST, g.sort_title ASC, g.id ASC",
    "g.review_percent DESC NULLS LAST, g.review_count DESC, g.sort_title ASC, g.id ASC",
    "g.id DESC",
};

// Builds the SQL text and the list of its values side by side, runs the statement and returns the
// ids in the order SQLite gives them. A failure is recorded as a test failure and answered with an
// empty list.
Ids first_statement_ids(Connection& conn, const LibraryQuery& query, SortOrder order) {
    std::string sql = fmt::format(
        "SELECT g.id, g.sort_title FROM games g\n"
        "         LEFT JOIN profile_game pg ON pg.profile_id = {} AND pg.game_id = g.id\n"
        "         WHERE COALESCE(pg.hidden, 0) = ?",
        CURRENT_PROFILE_SQL);
    // Values are bound by position, so the hidden flag comes first, for the question mark already
    // in the text. The profile is part of the text and takes no value.
    std::vector<Value> values{std::int64_t{query.hidden_view ? 1 : 0}};
    auto add = [&](std::string_view piece) { sql += piece; };
    // Each piece passed here holds exactly one question mark, which keeps the text and the values
    // in step whatever filters are set.
    auto add_value = [&](std::string_view piece, Value value) {
        sql += piece;
        values.push_back(std::move(value));
    };
    const Rules& rules = query.rules;
    // The collection's owner is not looked at, so a collection of another profile narrows the
    // games as well.
    if (query.collection_id)
        add_value(" AND g.id IN (SELECT game_id FROM collection_games WHERE collection_id = ?)", *query.collection_id);
    // A game without a profile row, or with no status in it, counts as unplayed. For other
    // statuses the plain comparison with NULL drops such games.
    if (rules.status) {
        if (*rules.status == "unplayed") add(" AND COALESCE(pg.status, 'unplayed') = 'unplayed'");
        else add_value(" AND pg.status = ?", *rules.status);
    }
    if (rules.min_stars) add_value(" AND pg.stars >= ?", *rules.min_stars);
    // Both sides are wrapped in separators so that only whole entries match: "RPG, Open World"
    // becomes ", RPG, Open World, ", which contains ", RPG, " but not ", Open, ".
    if (rules.tag) add_value(" AND instr(', ' || g.tags || ', ', ', ' || ? || ', ') > 0", *rules.tag);
    if (rules.developer) add_value(" AND g.developer = ?", *rules.developer);
    // A game without a release year fails either comparison, so one bound is enough to leave it
    // out.
    if (rules.year_from) add_value(" AND g.release_year >= ?", *rules.year_from);
    if (rules.year_to) add_value(" AND g.release_year <= ?", *rules.year_to);
    // Only the exact word "full" narrows to full support; any other level takes full and partial
    // together. The deck rule below works the same way with "verified".
    if (rules.controller)
        add(*rules.controller == "full" ? " AND g.controller = 'full'" : " AND g.controller IN ('full', 'partial')");
    if (rules.deck) add(*rules.deck == "verified" ? " AND g.deck = 'verified'" : " AND g.deck IN ('verified', 'playable')");
    // The minutes belong to the game and not to the profile's row, so this answer is the same for
    // every profile.
    if (rules.never_played) add(" AND COALESCE(g.play_minutes, 0) = 0");
    if (query.platform_id) add_value(" AND g.platform_id = ?", *query.platform_id);
    if (query.favorites_only) add(" AND pg.favorite = 1");
    // EXISTS rather than a join, so that a game with two launch targets in the store still comes
    // back once.
    if (query.source_id)
        add_value(" AND EXISTS (SELECT 1 FROM launch_targets lt WHERE lt.game_id = g.id AND lt.source_id = ?)",
                  *query.source_id);
    if (query.installed_only)
        add(" AND EXISTS (SELECT 1 FROM launch_targets lt WHERE lt.game_id = g.id AND lt.install_state = 'installed')");
    // The search clause is built by the same function that query_test.cpp checks case by case.
    // What is compared here is how its text is used, and a search of no kind adds no condition.
    SearchClause search = build_search_clause(query.search);
    if (search.kind == SearchClause::Kind::Fts)
        add_value(" AND g.id IN (SELECT rowid FROM game_fts WHERE game_fts MATCH ?)", std::move(search.text));
    else if (search.kind == SearchClause::Kind::Like)
        add_value(" AND g.title LIKE ? ESCAPE '\\'", std::move(search.text));
    sql += " ORDER BY ";
    // The array is indexed by the enum's value, so its entries have to stand in the order of
    // SortOrder. Each entry ends in the id, which leaves no ties and makes the lists comparable
    // position by position.
    sql += FIRST_ORDERS[static_cast<std::size_t>(order)];

    auto stmt = conn.prepare(sql);
    EXPECT_TRUE(stmt) << stmt.error().message;
    // EXPECT records the failure but goes on, and ASSERT cannot be used in a function that returns
    // a value, hence the explicit return.
    if (!stmt) return {};
    for (std::size_t i = 0; i < values.size(); ++i) {
        // SQLite numbers parameters from 1. The visit picks the bind for the type held, so numbers
        // are bound as numbers and texts as texts.
        EXPECT_TRUE(std::visit([&](const auto& v) { return stmt->bind(static_cast<int>(i) + 1, v); }, values[i]));
    }
    auto ids = collect_rows<std::int64_t>(*stmt, [](const Statement& row) { return row.get<std::int64_t>(0); });
    EXPECT_TRUE(ids) << ids.error().message;
    return ids ? *ids : Ids{};
}

// --- The shapes ---

struct Shape {
    std::string name;
    LibraryQuery query;
    bool finds_nothing = false;  ///< made to find no game
};

// Starts from a default query and lets the setter change only the fields that the shape is about.
Shape shape(std::string name, const std::function<void(LibraryQuery&)>& set) {
    Shape s{std::move(name), {}};
    set(s.query);
    return s;
}

// Marks shapes whose empty answer is the point; for the others an empty answer is a failure.
Shape nothing_found(std::string name, const std::function<void(LibraryQuery&)>& set) {
    Shape s = shape(std::move(name), set);
    s.finds_nothing = true;
    return s;
}

// Values drawn from the generator's own lists, so that each filter finds games.
std::vector<Shape> shapes() {
    // Each shape is run in every sort order, so one more entry here costs three queries for each
    // of them. A shape meant to find no game has to go through nothing_found.
    return {
        shape("nothing", [](LibraryQuery&) {}),
        shape("hidden view", [](LibraryQuery& q) { q.hidden_view = true; }),
        shape("hidden view with favourites", [](LibraryQuery& q) { q.hidden_view = q.favorites_only = true; }),
        shape("hidden view of beaten games", [](LibraryQuery& q) {
            q.hidden_view = true;
            q.rules.status = "beaten";
        }),
        shape("favourites", [](LibraryQuery& q) { q.favorites_only = true; }),
        shape("status unplayed: none, no row or unplayed", [](LibraryQuery& q) { q.rules.status = "unplayed"; }),
        shape("status beaten", [](LibraryQuery& q) { q.rules.status = "beaten"; }),
        nothing_found("status compared case-sensitively", [](LibraryQuery& q) { q.rules.status = "Beaten"; }),
        shape("at least three stars", [](LibraryQuery& q) { q.rules.min_stars = 3; }),
        shape("tag", [](LibraryQuery& q) { q.rules.tag = "RPG"; }),
        shape("tag of two words", [](LibraryQuery& q) { q.rules.tag = "Open World"; }),
        nothing_found("part of a tag", [](LibraryQuery& q) { q.rules.tag = "Open"; }),
        shape("developer", [](LibraryQuery& q) { q.rules.developer = "Pixel Foundry"; }),
        shape("years", [](LibraryQuery& q) {
            // Both bounds are inclusive, so games of 2001 and of 2006 belong to the answer.
            q.rules.year_from = 2001;
            q.rules.year_to = 2006;
        }),
        shape("year from", [](LibraryQuery& q) { q.rules.year_from = 2015; }),
        shape("full controller support", [](LibraryQuery& q) { q.rules.controller = "full"; }),
        shape("partial controller support", [](LibraryQuery& q) { q.rules.controller = "partial"; }),
        shape("deck verified", [](LibraryQuery& q) { q.rules.deck = "verified"; }),
        shape("deck playable", [](LibraryQuery& q) { q.rules.deck = "playable"; }),
        shape("never played", [](LibraryQuery& q) { q.rules.never_played = true; }),
        shape("platform", [](LibraryQuery& q) { q.platform_id = 4; }),
        shape("store", [](LibraryQuery& q) { q.source_id = 2; }),
        shape("installed", [](LibraryQuery& q) { q.installed_only = true; }),
        shape("collection", [](LibraryQuery& q) { q.collection_id = 1; }),
        shape("another profile's collection", [](LibraryQuery& q) { q.collection_id = 6; }),
        shape("store and never played", [](LibraryQuery& q) {
            q.source_id = 1;
            q.rules.never_played = true;
        }),
        shape("smart collection: RPGs of four stars", [](LibraryQuery& q) {
            q.rules.tag = "RPG";
            q.rules.min_stars = 4;
        }),
        shape("smart collection: deck and controller", [](LibraryQuery& q) {
            q.rules.deck = "verified";
            q.rules.controller = "full";
        }),
        shape("search, one word", [](LibraryQuery& q) { q.search = "dark"; }),
        shape("search, two prefixes", [](LibraryQuery& q) { q.search = "dark ex"; }),
        shape("search folding accents", [](LibraryQuery& q) { q.search = "cafe"; }),
        shape("search, the LIKE fallback", [](LibraryQuery& q) { q.search = "'"; }),
        nothing_found("search, a LIKE that finds nothing", [](LibraryQuery& q) { q.search = "%_"; }),
        shape("tag with the LIKE fallback", [](LibraryQuery& q) {
            q.rules.tag = "Indie";
            // A lone apostrophe holds no letter or digit, so the search becomes a LIKE on the
            // title, here together with a tag test.
            q.search = "'";
        }),
        shape("everything at once", [](LibraryQuery& q) {
            q.installed_only = true;
            q.platform_id = 1;
            q.rules.tag = "Indie";
            q.rules.status = "unplayed";
            q.search = "s";
        }),
        shape("hidden view, store, installed, searched", [](LibraryQuery& q) {
            q.hidden_view = q.installed_only = true;
            q.source_id = 1;
            q.search = "s";
        }),
    };
}

// The tests share one generated library, made once for the suite, and run the same comparison on
// it in different states: as opened, with the query indexes made, and with another current
// profile. Whatever a test changes in the library stays for those after it.
class QueryEqualityTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new testing::TempDir;
        const auto path = dir_->path() / LIBRARY_FILE_NAME;
        // The fixed seed gives the same 4000 games in every run, so a difference found once can be
        // found again.
        ASSERT_TRUE(bench::generate_library(path, {.games = 4000, .version = LIBRARY_VERSION, .seed = 5}));
        auto conn = open_library_db(path);
        ASSERT_TRUE(conn) << conn.error().message;
        conn_ = new Connection(std::move(*conn));
    }
    // The connection goes before the directory that holds its file. Both pointers start as null,
    // so this also works when the set-up stopped early.
    static void TearDownTestSuite() {
        delete conn_;
        delete dir_;
    }

    // Asks three times for each shape and sort order: the first statement, the query without a
    // cache and the query with one. The first answer is the reference for the other two. A failed
    // ASSERT leaves this function only, so the calling test carries on.
    static void expect_same_ids_for_every_shape() {
        SearchWordCache cache;  // one for the whole run, as the database thread keeps it
        for (const Shape& s : shapes()) {
            for (std::size_t o = 0; o < SORT_ORDER_COUNT; ++o) {
                const auto order = static_cast<SortOrder>(o);
                SCOPED_TRACE(fmt::format("{}, {}", s.name, sort_order_label(order)));
                const Ids first = first_statement_ids(*conn_, s.query, order);
                auto now = query_library_ids(*conn_, s.query, order);
                ASSERT_TRUE(now) << now.error().message;
                EXPECT_EQ(*now->ids, first);
                // The same cache serves all shapes and orders, so later searches may be answered
                // from sets that earlier ones stored; the ids have to be the same either way.
                auto cached = query_library_ids(*conn_, s.query, order, &cache);
                ASSERT_TRUE(cached) << cached.error().message;
                EXPECT_EQ(*cached->ids, first) << "with the search word cache";
                // Only the shapes made to find nothing may come back empty, so that there are rows to compare.
                EXPECT_EQ(first.empty(), s.finds_nothing);
            }
        }
    }

    static testing::TempDir* dir_;
    static Connection* conn_;
};

testing::TempDir* QueryEqualityTest::dir_ = nullptr;
Connection* QueryEqualityTest::conn_ = nullptr;

TEST_F(QueryEqualityTest, EveryShapeFindsTheSameIdsInTheSameOrder) { expect_same_ids_for_every_shape(); }

// The scans that test a search or a tag themselves, and the sets tested inside SQLite, read the
// indexes made for them.
TEST_F(QueryEqualityTest, WithTheQueryIndexesToo) {
    // The indexes stay in the shared library, so tests that run later in the process read them
    // too.
    ASSERT_TRUE(create_query_indexes(*conn_));
    expect_same_ids_for_every_shape();
}

TEST_F(QueryEqualityTest, AnotherProfileToo) {
    // Both statements take the current profile from this setting, so the comparison moves to the
    // second profile's hidden flags, favourites, stars and statuses.
    ASSERT_TRUE(put_setting(*conn_, "profile", "2"));
    expect_same_ids_for_every_shape();
    // Puts the shared library back to profile 1 for whatever test follows, even when the
    // comparison stopped early.
    ASSERT_TRUE(put_setting(*conn_, "profile", "1"));
}

}  // namespace
}  // namespace velto::storage
