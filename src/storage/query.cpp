// Builds and runs the library query: one fixed base, the filter pieces in a fixed order, bound values.
#include "storage/query.hpp"

#include "storage/library.hpp"
#include "storage/text.hpp"

#include <unicode/uchar.h>

#include <fmt/format.h>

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

// The statement text and its values for a query, pieces in their fixed order.
struct AssembledQuery {
    std::string sql;
    std::vector<Value> values;

    void add(std::string_view piece) { sql += piece; }
    void add(std::string_view piece, Value value) {
        sql += piece;
        values.push_back(std::move(value));
    }
};

AssembledQuery assemble(const LibraryQuery& query, SortOrder order) {
    AssembledQuery q;
    q.sql.reserve(1024);
    q.sql = fmt::format(
        "SELECT g.id, g.sort_title FROM games g\n"
        "         LEFT JOIN profile_game pg ON pg.profile_id = {} AND pg.game_id = g.id\n"
        "         WHERE COALESCE(pg.hidden, 0) = ?",
        CURRENT_PROFILE_SQL);
    q.values.emplace_back(std::int64_t{query.hidden_view ? 1 : 0});

    const Rules& rules = query.rules;
    if (query.collection_id)
        q.add(" AND g.id IN (SELECT game_id FROM collection_games WHERE collection_id = ?)", *query.collection_id);
    if (rules.status) {
        if (*rules.status == "unplayed") q.add(" AND COALESCE(pg.status, 'unplayed') = 'unplayed'");
        else q.add(" AND pg.status = ?", *rules.status);
    }
    if (rules.min_stars) q.add(" AND pg.stars >= ?", *rules.min_stars);
    if (rules.tag) q.add(" AND instr(', ' || g.tags || ', ', ', ' || ? || ', ') > 0", *rules.tag);
    if (rules.developer) q.add(" AND g.developer = ?", *rules.developer);
    if (rules.year_from) q.add(" AND g.release_year >= ?", *rules.year_from);
    if (rules.year_to) q.add(" AND g.release_year <= ?", *rules.year_to);
    if (rules.controller) {
        q.add(*rules.controller == "full" ? " AND g.controller = 'full'" : " AND g.controller IN ('full', 'partial')");
    }
    if (rules.deck) {
        q.add(*rules.deck == "verified" ? " AND g.deck = 'verified'" : " AND g.deck IN ('verified', 'playable')");
    }
    if (rules.never_played) q.add(" AND COALESCE(g.play_minutes, 0) = 0");
    if (query.platform_id) q.add(" AND g.platform_id = ?", *query.platform_id);
    if (query.favorites_only) q.add(" AND pg.favorite = 1");
    if (query.source_id)
        q.add(" AND EXISTS (SELECT 1 FROM launch_targets lt WHERE lt.game_id = g.id AND lt.source_id = ?)",
              *query.source_id);
    if (query.installed_only)
        q.add(" AND EXISTS (SELECT 1 FROM launch_targets lt WHERE lt.game_id = g.id AND lt.install_state = 'installed')");
    SearchClause search = build_search_clause(query.search);
    if (search.kind == SearchClause::Kind::Fts)
        q.add(" AND g.id IN (SELECT rowid FROM game_fts WHERE game_fts MATCH ?)", std::move(search.text));
    else if (search.kind == SearchClause::Kind::Like)
        q.add(" AND g.title LIKE ? ESCAPE '\\'", std::move(search.text));

    q.sql += " ORDER BY ";
    q.sql += sort_order_sql(order);
    return q;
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
    const AssembledQuery assembled = assemble(query, order);
    auto stmt = conn.prepare(assembled.sql);
    if (!stmt) return std::unexpected(stmt.error());
    const int expected = sqlite3_bind_parameter_count(stmt->raw());
    if (expected != static_cast<int>(assembled.values.size())) {
        return std::unexpected(DbError{SQLITE_RANGE, fmt::format("the query has {} parameters but {} values",
                                                                 expected, assembled.values.size())});
    }
    for (std::size_t i = 0; i < assembled.values.size(); ++i) {
        const int index = static_cast<int>(i) + 1;
        const Status bound = std::visit([&](const auto& value) { return stmt->bind(index, value); }, assembled.values[i]);
        if (!bound) return std::unexpected(bound.error());
    }

    auto ids = std::make_shared<std::vector<std::int64_t>>();
    auto initials = std::make_shared<std::vector<Initial>>();
    for (;;) {
        auto row = stmt->step();
        if (!row) return std::unexpected(row.error());
        if (!*row) break;
        auto id = stmt->get<std::int64_t>(0);
        if (!id) return std::unexpected(id.error());
        if (sqlite3_column_type(stmt->raw(), 1) != SQLITE_TEXT) {
            auto wrong = stmt->get<std::string>(1);  // reports the column-type error
            return std::unexpected(wrong ? DbError{SQLITE_MISMATCH, "sort title is not a text"} : wrong.error());
        }
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt->raw(), 1));
        const char32_t initial = sort_title_initial(text == nullptr ? std::string_view() : std::string_view(text));
        if (initials->empty() || initials->back().initial != initial)
            initials->push_back({initial, static_cast<std::uint32_t>(ids->size())});
        ids->push_back(*id);
    }
    return LibraryIds{std::move(ids), std::move(initials)};
}

bool is_interrupt(const DbError& error) { return (error.code & 0xFF) == SQLITE_INTERRUPT; }

}  // namespace velto::storage
