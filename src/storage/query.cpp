// Builds and runs the library query: each filter read once as a set of game ids, then one scan of
// every game in the sort order through the index that holds that order, keeping the games that
// pass. A search or a tag whose columns that index holds is tested in the scan instead of read as a
// set. At 100,000 games this stays close to a bare ordered scan whatever the filters are.
#include "storage/query.hpp"

#include "storage/library.hpp"
#include "storage/text.hpp"

#include <unicode/uchar.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>
#include <variant>

namespace velto::storage {

namespace {

struct SortOrderInfo {
    std::string_view label;
    std::string_view sql;
};

constexpr std::array<SortOrderInfo, SORT_ORDER_COUNT> SORT_ORDERS{{
    {"Title A-Z", "g.sort_title ASC, g.id ASC"},
    {"Title Z-A", "g.sort_title DESC, g.id DESC"},
    {"Newest", "g.release_year DESC, g.sort_title ASC, g.id ASC"},
    {"Oldest", "g.release_year ASC NULLS LAST, g.sort_title ASC, g.id ASC"},
    {"Last played", "g.last_played DESC NULLS LAST, g.sort_title ASC, g.id ASC"},
    {"Most played", "g.play_minutes DESC NULLS LAST, g.sort_title ASC, g.id ASC"},
    {"Best reviewed", "g.review_percent DESC NULLS LAST, g.review_count DESC, g.sort_title ASC, g.id ASC"},
    {"Recently added", "g.id DESC"},
}};

constexpr std::size_t SEARCH_CHARACTERS = 200;

// The indexes the query reads: one per sort order that no schema index holds (each with the sort
// title and id, so the scan needs no table row), one with every column a filter reads, and narrow
// ones for the filters that would otherwise read a wide one: the tagged games' tags, the titles, the
// installed launch targets and the profiles' hidden games (each of the last two holds the column its
// condition names, so that reading it needs no table row either). The title order's second index and
// the last-played one also hold the columns that a search or a tag reads, so that the scan in the
// order tests them itself: one pass over the games instead of a narrowing and a pass. The title and
// year orders get packed copies of the file's own indexes: those grew a row at a time as games came
// in and lie scattered over the file, so a scan of one that is not in memory (the first query after
// a start) reads it page by page from all over the disk; an index made at once lies in one run.
// A grid page reads each game's oldest launch target's store: one more index holds the targets of a
// game in the order they came with their stores, so that the lookup needs neither a table row nor a
// sort of its own.
// SQLite picks the later of two equal indexes.
constexpr const char* QUERY_INDEXES = R"(
CREATE INDEX IF NOT EXISTS games_by_newest ON games (release_year DESC, sort_title, id);
CREATE INDEX IF NOT EXISTS games_by_last_played_tags ON games (last_played DESC, sort_title, id, tags);
CREATE INDEX IF NOT EXISTS games_by_play_minutes ON games (play_minutes DESC, sort_title, id);
CREATE INDEX IF NOT EXISTS games_by_review ON games (review_percent DESC, review_count DESC, sort_title, id);
CREATE INDEX IF NOT EXISTS games_by_added ON games (id, sort_title);
CREATE INDEX IF NOT EXISTS games_by_title_packed ON games (sort_title, id);
CREATE INDEX IF NOT EXISTS games_by_year_packed ON games (release_year, sort_title, id);
CREATE INDEX IF NOT EXISTS games_for_filters
    ON games (platform_id, release_year, controller, deck, play_minutes, developer, tags, title);
CREATE INDEX IF NOT EXISTS games_by_tags ON games (tags) WHERE tags IS NOT NULL;
CREATE INDEX IF NOT EXISTS games_by_title_text ON games (title);
CREATE INDEX IF NOT EXISTS games_by_title_filters ON games (sort_title, id, title, tags);
CREATE INDEX IF NOT EXISTS launch_targets_installed
    ON launch_targets (game_id, install_state) WHERE install_state = 'installed';
CREATE INDEX IF NOT EXISTS profile_game_hidden ON profile_game (profile_id, game_id, hidden) WHERE hidden = 1;
CREATE INDEX IF NOT EXISTS launch_targets_by_game_store ON launch_targets (game_id, id, source_id);
)";

// Query indexes of earlier builds that a wider one replaced.
constexpr std::string_view RETIRED_QUERY_INDEXES[] = {"games_by_last_played_title"};

// One character of possibly malformed UTF-8: a stray byte counts as a character of its own.
struct Character {
    std::size_t length;
    char32_t code;  // U+FFFD for a stray byte
};

Character character_at(std::string_view text, std::size_t at) {
    char32_t code = 0;
    const std::size_t length = decode_utf8_at(text, at, code);
    if (length == 0) return {1, U'\uFFFD'};
    return {length, code};
}

bool is_letter_or_number(char32_t c) {
    return c != U'\uFFFD' && (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

// The first 200 characters of `text`, NULs dropped before counting.
std::string first_search_characters(std::string_view text) {
    std::string cut;
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size() && count < SEARCH_CHARACTERS;) {
        const Character c = character_at(text, at);
        if (c.code != 0) {
            cut.append(text.substr(at, c.length));
            ++count;
        }
        at += c.length;
    }
    return cut;
}

std::string like_pattern(std::string_view text) {
    std::string pattern = "%";
    for (const char c : text) {
        if (c == '\\') pattern += "\\\\";
        else if (c == '%') pattern += "\\%";
        else if (c == '_') pattern += "\\_";
        else pattern += c;
    }
    pattern += '%';
    return pattern;
}

void append_prefix_term(std::string& expression, std::string_view word) {
    if (!expression.empty()) expression += ' ';
    expression += '"';
    for (const char c : word) {
        if (c == '"') expression += '"';
        expression += c;
    }
    expression += "\"*";
}

using Value = std::variant<std::int64_t, std::string>;

// A statement's text and its values.
struct Assembled {
    std::string sql;
    std::vector<Value> values;
};

// Game ids that a query keeps (or leaves out): a bitmap over their range, or a sorted list when
// the ids are spread too far apart for one.
class IdSet {
public:
    explicit IdSet(std::vector<std::int64_t> ids) : ids_(std::move(ids)) {
        if (ids_.empty()) return;
        const auto [low, high] = std::ranges::minmax(ids_);
        if (static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low) < BITMAP_SPAN) {
            first_ = low;
            bits_.assign(static_cast<std::size_t>(high - low) + 1, false);
            for (const std::int64_t id : ids_) bits_[static_cast<std::size_t>(id - low)] = true;
            ids_ = {};
        } else {
            std::ranges::sort(ids_);
        }
    }

    bool contains(std::int64_t id) const {
        if (!bits_.empty()) {
            return id >= first_ && static_cast<std::uint64_t>(id - first_) < bits_.size() &&
                   bits_[static_cast<std::size_t>(id - first_)];
        }
        return std::ranges::binary_search(ids_, id);
    }

private:
    static constexpr std::uint64_t BITMAP_SPAN = std::uint64_t{1} << 24;  // 2 MiB of bits at most

    std::int64_t first_ = 0;
    std::vector<bool> bits_;
    std::vector<std::int64_t> ids_;
};

// One narrowing of the query: the ids of a statement, kept or left out.
struct Narrowing {
    Assembled ids;
    bool keep = true;  ///< false: the ids are left out
};

// Conditions that the scan in the sort order tests itself when its index holds their columns, in place
// of the narrowing that reads them.
struct InPass {
    std::string_view index;
    Assembled condition;       ///< " AND ..." pieces
    std::size_t replaces = 0;  ///< the narrowing it stands for
};

struct Plan {
    std::vector<Narrowing> narrowings;
    std::optional<InPass> in_pass;
    std::string_view order_sql;
    bool order_by_title_or_id = false;  ///< the order reads no column but the sort title and the id
};

// The narrow index of every game's id and sort title: the few games that one set keeps are looked up
// in it, in an order that reads nothing else, instead of in their table rows. Those are scattered over
// the whole file, so in a large library each lookup would read a page of its own from the disk.
constexpr std::string_view IDS_AND_TITLES_INDEX = "games_by_added";

// The index that the scan in `order` reads when it also holds the columns that a search (`title`) or
// a tag reads, or none.
std::optional<std::string_view> pass_index(SortOrder order, bool title) {
    switch (order) {
    case SortOrder::TitleAscending:
    case SortOrder::TitleDescending: return "games_by_title_filters";
    case SortOrder::LastPlayed:
        if (!title) return "games_by_last_played_tags";
        return std::nullopt;
    default: return std::nullopt;
    }
}

constexpr std::string_view FTS_IDS_SQL = "SELECT rowid FROM game_fts WHERE game_fts MATCH ?";

// The quoted prefix terms of a match expression as `build_search_clause` writes it, one by one.
std::vector<std::string> match_terms(std::string_view expression) {
    std::vector<std::string> terms;
    std::size_t at = 0;
    while (at < expression.size()) {
        const std::size_t start = expression.find('"', at);
        if (start == std::string_view::npos) break;
        std::size_t end = start + 1;
        // A doubled quote is a quote inside the term.
        while (end < expression.size() && !(expression[end] == '"' && (end + 1 >= expression.size() || expression[end + 1] != '"')))
            end += expression[end] == '"' ? 2 : 1;
        const std::size_t stop = std::min(expression.size(), end + 2);  // the closing quote and the star
        terms.emplace_back(expression.substr(start, stop - start));
        at = stop;
    }
    return terms;
}

// A term of one character: a quote, one UTF-8 character (no quote), a quote and the star.
bool is_one_character_term(std::string_view term) {
    if (term.size() < 4 || term.front() != '"' || !term.ends_with("\"*")) return false;
    const std::string_view inside = term.substr(1, term.size() - 3);
    if (inside.empty() || inside.front() == '"') return false;
    char32_t code = 0;
    return decode_utf8_at(inside, 0, code) == inside.size();
}

// The ids of the current profile's rows that meet `condition`.
std::string profile_ids_sql(std::string_view condition) {
    return fmt::format("SELECT game_id FROM profile_game WHERE profile_id = {} AND {}", CURRENT_PROFILE_SQL, condition);
}

// The query as separate narrowings, each read once through the index or table that serves it best,
// and one scan of every game in the sort order, through the index that holds that order. The
// conditions on the games' own columns form one statement, served by the filter index.
Plan plan(const LibraryQuery& query, SortOrder order) {
    Plan p;
    p.order_by_title_or_id = order == SortOrder::TitleAscending || order == SortOrder::TitleDescending ||
                             order == SortOrder::RecentlyAdded;
    auto narrow = [&](std::string sql, bool keep = true, std::optional<Value> value = std::nullopt) {
        Narrowing n{{std::move(sql), {}}, keep};
        if (value) n.ids.values.push_back(std::move(*value));
        p.narrowings.push_back(std::move(n));
    };

    // Hidden is 0 or 1; a game without a row for the profile is not hidden. Both read the index of
    // hidden rows, whose condition is this one.
    narrow(profile_ids_sql("hidden = 1"), query.hidden_view);

    const Rules& rules = query.rules;
    if (query.collection_id) {
        narrow("SELECT game_id FROM collection_games WHERE collection_id = ?", true, *query.collection_id);
    }
    if (rules.status) {
        // A game without a status, or without a row, counts as unplayed.
        if (*rules.status == "unplayed") narrow(profile_ids_sql("status <> 'unplayed'"), false);
        else narrow(profile_ids_sql("status = ?"), true, *rules.status);
    }
    if (rules.min_stars) narrow(profile_ids_sql("stars >= ?"), true, *rules.min_stars);
    if (query.favorites_only) narrow(profile_ids_sql("favorite = 1"));
    if (query.source_id) narrow("SELECT game_id FROM launch_targets WHERE source_id = ?", true, *query.source_id);
    if (query.installed_only) narrow("SELECT game_id FROM launch_targets WHERE install_state = 'installed'");

    Assembled columns{"SELECT id FROM games g WHERE 1", {}};
    bool by_columns = false;
    auto add = [&](std::string_view piece) {
        columns.sql += piece;
        by_columns = true;
    };
    auto add_value = [&](std::string_view piece, Value value) {
        add(piece);
        columns.values.push_back(std::move(value));
    };
    if (rules.developer) add_value(" AND g.developer = ?", *rules.developer);
    if (rules.year_from) add_value(" AND g.release_year >= ?", *rules.year_from);
    if (rules.year_to) add_value(" AND g.release_year <= ?", *rules.year_to);
    if (rules.controller) {
        add(*rules.controller == "full" ? " AND g.controller = 'full'" : " AND g.controller IN ('full', 'partial')");
    }
    if (rules.deck) add(*rules.deck == "verified" ? " AND g.deck = 'verified'" : " AND g.deck IN ('verified', 'playable')");
    if (rules.never_played) add(" AND COALESCE(g.play_minutes, 0) = 0");
    if (query.platform_id) add_value(" AND g.platform_id = ?", *query.platform_id);
    SearchClause search = build_search_clause(query.search);
    if (search.kind == SearchClause::Kind::Like) add_value(" AND g.title LIKE ? ESCAPE '\\'", std::move(search.text));
    // A tag listed in the text is also inside it: the plain search leaves out most rows cheaply. As the
    // only condition on the games' columns, the tag names the tagged games alone, which lets the
    // statement read the index of tagged games; beside other conditions it reads the filter index, which
    // holds every column (the tagged games' index would need the table's row of each).
    if (rules.tag) {
        if (!by_columns) add(" AND g.tags IS NOT NULL");
        add_value(" AND instr(g.tags, ?) > 0", *rules.tag);
        add_value(" AND instr(', ' || g.tags || ', ', ', ' || ? || ', ') > 0", *rules.tag);
    }
    // A search or a tag alone is tested in the pass when the order's index holds its columns.
    const bool only_texts = by_columns && !rules.developer && !rules.year_from && !rules.year_to && !rules.controller &&
                            !rules.deck && !rules.never_played && !query.platform_id;
    if (only_texts) {
        if (const auto index = pass_index(order, search.kind == SearchClause::Kind::Like)) {
            constexpr std::string_view HEAD = "SELECT id FROM games g WHERE 1";
            p.in_pass = InPass{*index, {columns.sql.substr(HEAD.size()), columns.values}, p.narrowings.size()};
        }
    }
    if (by_columns) p.narrowings.push_back({std::move(columns), true});
    // One narrowing a word: the games that have every word are those in every word's set.
    if (search.kind == SearchClause::Kind::Fts) {
        for (std::string& term : match_terms(search.text)) {
            p.narrowings.push_back({{std::string(FTS_IDS_SQL), {std::move(term)}}, true});
        }
    }

    p.order_sql = sort_order_sql(order);
    return p;
}

// `unbound`: parameters after the values that the caller binds itself.
Result<Statement> prepare_bound(Connection& conn, const Assembled& assembled, int unbound = 0) {
    auto stmt = conn.prepare(assembled.sql);
    if (!stmt) return std::unexpected(stmt.error());
    const int expected = sqlite3_bind_parameter_count(stmt->raw()) - unbound;
    if (expected != static_cast<int>(assembled.values.size())) {
        return std::unexpected(DbError{SQLITE_RANGE, fmt::format("the query has {} parameters but {} values",
                                                                 expected, assembled.values.size())});
    }
    for (std::size_t i = 0; i < assembled.values.size(); ++i) {
        const int index = static_cast<int>(i) + 1;
        const Status bound = std::visit([&](const auto& value) { return stmt->bind(index, value); }, assembled.values[i]);
        if (!bound) return std::unexpected(bound.error());
    }
    return stmt;
}

Status ensure_query_functions(Connection& conn);

constexpr const char* COLLECT_FUNCTION = "velto_collect";
constexpr const char* IDS_POINTER = "velto_ids";

// velto_collect(id, ids): adds the id to the bound list. A set can hold a large part of the library,
// and an id gathered inside the statement costs no step out of SQLite.
void collect_function(sqlite3_context* context, int, sqlite3_value** args) {
    auto* ids = static_cast<std::vector<std::int64_t>*>(sqlite3_value_pointer(args[1], IDS_POINTER));
    if (ids != nullptr) ids->push_back(sqlite3_value_int64(args[0]));
    sqlite3_result_null(context);
}

Result<std::vector<std::int64_t>> read_ids(Connection& conn, const Assembled& assembled) {
    if (auto made = ensure_query_functions(conn); !made) return std::unexpected(made.error());
    // Every statement here reads an integer key that is never NULL: a row id or a foreign key. The
    // whole set comes back in one step.
    const Assembled gathering{fmt::format("WITH n(id) AS ({}) SELECT count({}(id, ?)) FROM n", assembled.sql, COLLECT_FUNCTION),
                              assembled.values};
    auto stmt = prepare_bound(conn, gathering, 1);
    if (!stmt) return std::unexpected(stmt.error());
    std::vector<std::int64_t> ids;
    const int index = static_cast<int>(assembled.values.size()) + 1;
    if (int rc = sqlite3_bind_pointer(stmt->raw(), index, &ids, IDS_POINTER, nullptr); rc != SQLITE_OK)
        return std::unexpected(DbError{rc, sqlite3_errmsg(conn.raw())});
    auto row = stmt->step();
    if (!row) return std::unexpected(row.error());
    return ids;
}

// The state of the full-text index: its structure record, which every change to the index rewrites.
Result<std::string> full_text_index_state(Connection& conn) {
    auto stmt = conn.prepare("SELECT block FROM game_fts_data WHERE id = 10");
    if (!stmt) return std::unexpected(stmt.error());
    auto row = stmt->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return std::string();
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt->raw(), 0));
    return std::string(bytes == nullptr ? "" : bytes, static_cast<std::size_t>(sqlite3_column_bytes(stmt->raw(), 0)));
}

// Empties `cache` when the full-text index changed since it was filled.
Status check_search_word_cache(Connection& conn, SearchWordCache& cache) {
    auto state = full_text_index_state(conn);
    if (!state) return std::unexpected(state.error());
    if (*state != cache.index_state || state->empty()) {
        cache.games.clear();
        cache.index_state = std::move(*state);
    }
    return {};
}

// The ids of one narrowing: a one-character search word from `cache` when it holds it (and into it
// when not), anything else from the library.
Result<std::shared_ptr<const std::vector<std::int64_t>>> narrowing_ids(Connection& conn, const Narrowing& n,
                                                                       SearchWordCache* cache) {
    const std::string* term = nullptr;
    if (cache && n.ids.sql == FTS_IDS_SQL && n.ids.values.size() == 1)
        term = std::get_if<std::string>(&n.ids.values.front());
    if (term == nullptr || !is_one_character_term(*term) || cache->index_state.empty()) {
        auto ids = read_ids(conn, n.ids);
        if (!ids) return std::unexpected(ids.error());
        return std::make_shared<const std::vector<std::int64_t>>(std::move(*ids));
    }
    // The index folds case: "S" finds what "s" finds.
    std::string key = *term;
    if (key[1] >= 'A' && key[1] <= 'Z') key[1] = static_cast<char>(key[1] - 'A' + 'a');
    if (auto found = cache->games.find(key); found != cache->games.end()) return found->second;
    auto ids = read_ids(conn, {n.ids.sql, {key}});
    if (!ids) return std::unexpected(ids.error());
    auto shared = std::make_shared<const std::vector<std::int64_t>>(std::move(*ids));
    cache->games.emplace(std::move(key), shared);
    return shared;
}

// A set of games this much smaller than the library is ordered by looking its games up one by one:
// cheaper than a scan of every game.
constexpr std::int64_t FEW_GAMES = 32;

struct ReadNarrowing {
    IdSet ids;
    bool keep;
};

bool passes(const std::vector<ReadNarrowing>& narrowings, std::int64_t id) {
    return std::ranges::all_of(narrowings, [&](const ReadNarrowing& n) { return n.ids.contains(id) == n.keep; });
}

// When a set keeps fewer than one game in this many, the scan tests the sets itself, in SQL: a game
// left out then costs no step out of SQLite and no read of its sort title.
constexpr std::int64_t SOME_GAMES = 2;

constexpr const char* KEPT_FUNCTION = "velto_kept";
constexpr const char* NARROWINGS_POINTER = "velto_narrowings";

// velto_kept(id, narrowings): whether the game passes every set; the sets come as a bound pointer.
void kept_function(sqlite3_context* context, int, sqlite3_value** args) {
    const auto* narrowings =
        static_cast<const std::vector<ReadNarrowing>*>(sqlite3_value_pointer(args[1], NARROWINGS_POINTER));
    sqlite3_result_int(context, narrowings != nullptr && passes(*narrowings, sqlite3_value_int64(args[0])));
}

// Registers the functions once per connection: registering one again would expire every prepared
// statement. A connection that has them prepares the probe from its statement cache.
Status ensure_query_functions(Connection& conn) {
    if (conn.prepare(fmt::format("SELECT {}(0, NULL), {}(0, NULL)", KEPT_FUNCTION, COLLECT_FUNCTION))) return {};
    using Function = void (*)(sqlite3_context*, int, sqlite3_value**);
    for (const auto& [name, function] : {std::pair<const char*, Function>{KEPT_FUNCTION, kept_function},
                                         std::pair<const char*, Function>{COLLECT_FUNCTION, collect_function}}) {
        const int rc = sqlite3_create_function_v2(conn.raw(), name, 2, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr,
                                                  function, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return std::unexpected(DbError{rc, sqlite3_errmsg(conn.raw())});
    }
    return {};
}

Result<bool> index_present(Connection& conn, std::string_view name) {
    auto found = conn.prepare("SELECT 1 FROM sqlite_schema WHERE type = 'index' AND name = ?");
    if (!found) return std::unexpected(found.error());
    if (auto bound = found->bind(1, name); !bound) return std::unexpected(bound.error());
    auto row = found->step();
    if (!row) return std::unexpected(row.error());
    return *row;
}

Result<LibraryIds> run_plan(Connection& conn, const Plan& p, SearchWordCache* cache = nullptr) {
    // Held on its row until the plan ends, so that a statement of the connection is running all the
    // while. Every statement of the plan then reads the snapshot this one started, and an interrupt
    // that comes between two of them stops the next one instead of being forgotten.
    if (auto made = ensure_query_functions(conn); !made) return std::unexpected(made.error());
    auto anchor = conn.prepare("SELECT max(id) FROM games");
    if (!anchor) return std::unexpected(anchor.error());
    if (auto row = anchor->step(); !row) return std::unexpected(row.error());
    auto last_id = anchor->get<std::optional<std::int64_t>>(0);
    if (!last_id) return std::unexpected(last_id.error());

    // Read in the snapshot the anchor holds, like the sets it checks.
    if (cache) {
        if (auto checked = check_search_word_cache(conn, *cache); !checked) return std::unexpected(checked.error());
    }

    std::vector<ReadNarrowing> narrowings;
    narrowings.reserve(p.narrowings.size());
    std::shared_ptr<const std::vector<std::int64_t>> fewest;  // the smallest set of games to keep
    // Without its index (a library opened for the first time) the scan would read every game's row.
    const InPass* in_pass = nullptr;
    if (p.in_pass) {
        auto present = index_present(conn, p.in_pass->index);
        if (!present) return std::unexpected(present.error());
        if (*present) in_pass = &*p.in_pass;
    }
    for (std::size_t i = 0; i < p.narrowings.size(); ++i) {
        if (in_pass && in_pass->replaces == i) continue;
        const Narrowing& n = p.narrowings[i];
        auto ids = narrowing_ids(conn, n, cache);
        if (!ids) return std::unexpected(ids.error());
        narrowings.push_back({IdSet(**ids), n.keep});
        if (n.keep && (!fewest || (*ids)->size() < fewest->size())) fewest = std::move(*ids);
    }

    // Every game in the order, or only the few that one set keeps: the other sets are applied below.
    Assembled scan{"SELECT g.id, g.sort_title FROM games g WHERE 1", {}};
    bool kept_in_sql = false;
    if (fewest) {
        const auto kept = static_cast<std::int64_t>(fewest->size());
        if (kept * FEW_GAMES < last_id->value_or(0)) {
            // A condition tested in the pass reads the table's row all the same.
            if (p.order_by_title_or_id && !in_pass) {
                auto present = index_present(conn, IDS_AND_TITLES_INDEX);
                if (!present) return std::unexpected(present.error());
                if (*present) scan.sql = fmt::format("SELECT g.id, g.sort_title FROM games g INDEXED BY {} WHERE 1",
                                                     IDS_AND_TITLES_INDEX);
            }
            scan.values.emplace_back(fmt::format("[{}]", fmt::join(*fewest, ",")));
            scan.sql += " AND g.id IN (SELECT value FROM json_each(?))";
        } else if (kept * SOME_GAMES < last_id->value_or(0)) {
            kept_in_sql = true;
        }
    }
    if (in_pass) {
        scan.sql += in_pass->condition.sql;
        scan.values.insert(scan.values.end(), in_pass->condition.values.begin(), in_pass->condition.values.end());
    }
    if (kept_in_sql) scan.sql += fmt::format(" AND {}(g.id, ?)", KEPT_FUNCTION);
    scan.sql += " ORDER BY ";
    scan.sql += p.order_sql;
    auto stmt = prepare_bound(conn, scan, kept_in_sql ? 1 : 0);
    if (!stmt) return std::unexpected(stmt.error());
    if (kept_in_sql) {
        const int index = static_cast<int>(scan.values.size()) + 1;
        if (int rc = sqlite3_bind_pointer(stmt->raw(), index, &narrowings, NARROWINGS_POINTER, nullptr); rc != SQLITE_OK)
            return std::unexpected(DbError{rc, sqlite3_errmsg(conn.raw())});
    }
    auto ids = std::make_shared<std::vector<std::int64_t>>();
    auto initials = std::make_shared<std::vector<Initial>>();
    for (;;) {
        auto row = stmt->step();
        if (!row) return std::unexpected(row.error());
        if (!*row) break;
        const std::int64_t id = sqlite3_column_int64(stmt->raw(), 0);  // the row id: never NULL
        if (!kept_in_sql && !passes(narrowings, id)) continue;
        // One call for the type and the text: this runs for every game of the library.
        sqlite3_value* title = sqlite3_column_value(stmt->raw(), 1);
        if (sqlite3_value_type(title) != SQLITE_TEXT) {
            auto wrong = stmt->get<std::string>(1);  // reports the column-type error
            return std::unexpected(wrong ? DbError{SQLITE_MISMATCH, "sort title is not a text"} : wrong.error());
        }
        // An initial is its title's first byte's: the rest of the title is never measured.
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(title));
        const char32_t initial =
            sort_title_initial(text == nullptr || *text == '\0' ? std::string_view() : std::string_view(text, 1));
        if (initials->empty() || initials->back().initial != initial)
            initials->push_back({initial, static_cast<std::uint32_t>(ids->size())});
        ids->push_back(id);
    }
    return LibraryIds{std::move(ids), std::move(initials)};
}

}  // namespace

std::string_view sort_order_label(SortOrder order) { return SORT_ORDERS.at(static_cast<std::size_t>(order)).label; }

std::string_view sort_order_sql(SortOrder order) { return SORT_ORDERS.at(static_cast<std::size_t>(order)).sql; }

std::optional<SortOrder> sort_order_from_index(std::int64_t index) {
    if (index < 0 || index >= static_cast<std::int64_t>(SORT_ORDER_COUNT)) return std::nullopt;
    return static_cast<SortOrder>(index);
}

SearchClause build_search_clause(std::string_view search) {
    const std::string cut = first_search_characters(search);
    const std::string_view text = trim_white_space(cut);
    if (text.empty()) return {};

    std::string expression;
    std::size_t word_start = 0;
    bool in_word = false;
    bool word_has_letter = false;
    for (std::size_t at = 0; at <= text.size();) {
        const bool end = at == text.size();
        const Character c = end ? Character{1, U' '} : character_at(text, at);
        if (is_white_space(c.code)) {
            if (in_word && word_has_letter) append_prefix_term(expression, text.substr(word_start, at - word_start));
            in_word = false;
        } else {
            if (!in_word) {
                in_word = true;
                word_start = at;
                word_has_letter = false;
            }
            word_has_letter = word_has_letter || is_letter_or_number(c.code);
        }
        at += c.length;
    }
    if (!expression.empty()) return {SearchClause::Kind::Fts, std::move(expression)};
    return {SearchClause::Kind::Like, like_pattern(text)};
}

char32_t sort_title_initial(std::string_view sort_title) {
    if (sort_title.empty()) return U'#';
    const auto first = static_cast<unsigned char>(sort_title.front());
    if (first >= 0x80) return U'\u2026';
    if (first >= 'a' && first <= 'z') return static_cast<char32_t>(first - 'a' + 'A');
    if (first >= 'A' && first <= 'Z') return first;
    return U'#';
}

Result<LibraryIds> query_library_ids(Connection& conn, const LibraryQuery& query, SortOrder order) {
    return run_plan(conn, plan(query, order));
}

Status create_query_indexes(Connection& conn) {
    auto tx = Transaction::begin(conn);
    if (!tx) return std::unexpected(tx.error());
    if (auto done = conn.execute_batch(QUERY_INDEXES); !done) return done;
    for (const std::string_view retired : RETIRED_QUERY_INDEXES) {
        if (auto done = conn.execute_batch(fmt::format("DROP INDEX IF EXISTS {}", retired)); !done) return done;
    }
    return tx->commit();
}

bool is_interrupt(const DbError& error) { return (error.code & 0xFF) == SQLITE_INTERRUPT; }

Result<LibraryIds> query_library_ids(Connection& conn, const LibraryQuery& query, SortOrder order,
                                     SearchWordCache* cache) {
    return run_plan(conn, plan(query, order), cache);
}

Result<bool> fill_search_word_cache(Connection& conn, SearchWordCache& cache) {
    constexpr std::string_view WORD_STARTS = "abcdefghijklmnopqrstuvwxyz0123456789";
    auto tx = Transaction::begin(conn, Transaction::Kind::Deferred);  // one snapshot for the check and the read
    if (!tx) return std::unexpected(tx.error());
    if (auto checked = check_search_word_cache(conn, cache); !checked) return std::unexpected(checked.error());
    if (cache.index_state.empty()) return false;
    const auto term_of = [](char start) { return std::string{'"', start, '"', '*'}; };
    const auto missing = [&] {
        return std::ranges::find_if(WORD_STARTS, [&](char start) { return !cache.games.contains(term_of(start)); });
    };
    const auto next = missing();
    if (next == WORD_STARTS.end()) return false;
    std::string term = term_of(*next);
    auto ids = read_ids(conn, {std::string(FTS_IDS_SQL), {term}});
    if (!ids) return std::unexpected(ids.error());
    cache.games.emplace(std::move(term), std::make_shared<const std::vector<std::int64_t>>(std::move(*ids)));
    return missing() != WORD_STARTS.end();
}

namespace {

// The statements of QUERY_INDEXES, one by one, and the name each creates.
struct IndexStatement {
    std::string_view sql;
    std::string_view name;
};

std::vector<IndexStatement> query_index_statements() {
    constexpr std::string_view HEAD = "CREATE INDEX IF NOT EXISTS ";
    const std::string_view all = QUERY_INDEXES;
    std::vector<IndexStatement> statements;
    for (std::size_t at = all.find(HEAD); at != std::string_view::npos; at = all.find(HEAD, at + 1)) {
        const std::size_t end = all.find(';', at);
        const std::size_t name_at = at + HEAD.size();
        statements.push_back({all.substr(at, end - at), all.substr(name_at, all.find_first_of(" \n", name_at) - name_at)});
    }
    return statements;
}

// What the index build asks SQLite, every so many steps of a statement, whether to stop.
struct BuildWatch {
    const std::function<bool()>* cancelled;
    bool yielded = false;  ///< it stopped for a writer that waits
};

constexpr int WATCH_STEPS = 100;

int watch_build(void* arg) {
    auto* watch = static_cast<BuildWatch*>(arg);
    if (lock_waits::recent(WRITERS_QUIET)) {
        watch->yielded = true;
        return 1;
    }
    return *watch->cancelled && (*watch->cancelled)() ? 1 : 0;
}

// Waits until no writer has waited for a lock for `WRITERS_QUIET`; false when cancelled meanwhile.
bool wait_for_quiet_writers(const std::function<bool()>& cancelled) {
    constexpr auto PAUSE = std::chrono::milliseconds(10);
    while (lock_waits::recent(WRITERS_QUIET)) {
        if (cancelled && cancelled()) return false;
        std::this_thread::sleep_for(PAUSE);
    }
    return !(cancelled && cancelled());
}

enum class Made { Made, Again, Cancelled };

// Makes one index in a transaction of its own; `Again` when it gave way to another writer.
Result<Made> make_index(Connection& conn, std::string_view sql, const std::function<bool()>& cancelled) {
    auto tx = Transaction::begin(conn);
    if (!tx) {
        // Another writer held the lock for all of this connection's wait: tried again once it is done.
        if (is_busy(tx.error())) return Made::Again;
        return std::unexpected(tx.error());
    }
    BuildWatch watch{&cancelled};
    sqlite3_progress_handler(conn.raw(), WATCH_STEPS, watch_build, &watch);
    auto done = conn.execute_batch(std::string(sql));
    sqlite3_progress_handler(conn.raw(), 0, nullptr, nullptr);
    if (!done) {
        if (!is_interrupt(done.error())) return std::unexpected(done.error());
        return watch.yielded ? Made::Again : Made::Cancelled;  // the transaction rolls back
    }
    if (auto committed = tx->commit(); !committed) return std::unexpected(committed.error());
    return Made::Made;
}

}  // namespace

Status make_missing_query_indexes(Connection& conn, const std::function<bool()>& cancelled) {
    // Its own waits for a writer must not make it give way to itself.
    conn.set_notes_lock_waits(false);
    for (const IndexStatement& index : query_index_statements()) {
        for (;;) {
            if (!wait_for_quiet_writers(cancelled)) return {};
            // Looked up first: an index that exists costs no write lock.
            auto present = index_present(conn, index.name);
            if (!present) return std::unexpected(present.error());
            if (*present) break;
            auto made = make_index(conn, index.sql, cancelled);
            if (!made) return std::unexpected(made.error());
            if (*made == Made::Cancelled) return {};
            if (*made == Made::Made) break;
        }
    }
    for (const std::string_view retired : RETIRED_QUERY_INDEXES) {
        auto present = index_present(conn, retired);
        if (!present) return std::unexpected(present.error());
        if (!*present || (cancelled && cancelled())) continue;
        if (auto done = conn.execute_batch(fmt::format("DROP INDEX IF EXISTS {}", retired)); !done) return done;
    }
    return {};
}

Result<bool> query_indexes_exist(Connection& conn) {
    for (const IndexStatement& index : query_index_statements()) {
        auto present = index_present(conn, index.name);
        if (!present || !*present) return present;
    }
    return true;
}

Result<bool> query_indexes_wanted(Connection& conn) {
    auto version = query_user_version(conn);
    if (!version) return std::unexpected(version.error());
    if (*version != LIBRARY_VERSION) return false;
    auto present = query_indexes_exist(conn);
    if (!present) return present;
    return !*present;
}

}  // namespace velto::storage
