// The library query: the interface's filters, search text and sort order turned into the ordered
// game ids that the grid shows, with the initials that letter-jumps move between.
#pragma once

#include "storage/db.hpp"
#include "storage/rules.hpp"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto::storage {

/// What the grid is filtered by. Every absent or clear field narrows nothing.
struct LibraryQuery {
    std::optional<std::int64_t> platform_id;
    std::optional<std::int64_t> source_id;      ///< a store: games with a launch target there
    std::optional<std::int64_t> collection_id;  ///< games listed in that collection
    Rules rules;
    std::string search;                         ///< as typed
    bool installed_only = false;
    bool favorites_only = false;
    bool hidden_view = false;                   ///< only hidden games instead of only visible ones

    bool operator==(const LibraryQuery&) const = default;
};

enum class SortOrder : std::uint8_t {
    TitleAscending = 0,
    TitleDescending = 1,
    Newest = 2,
    Oldest = 3,
    LastPlayed = 4,
    MostPlayed = 5,
    BestReviewed = 6,
    RecentlyAdded = 7,
};

inline constexpr std::size_t SORT_ORDER_COUNT = 8;

/// The label the interface shows for a sort order.
std::string_view sort_order_label(SortOrder order);
/// The text that follows " ORDER BY " for a sort order.
std::string_view sort_order_sql(SortOrder order);
/// The sort order with this number, or none when it is out of range.
std::optional<SortOrder> sort_order_from_index(std::int64_t index);

/// A search text as the query applies it: nothing, a full-text match, or a LIKE pattern.
struct SearchClause {
    enum class Kind { None, Fts, Like };
    Kind kind = Kind::None;
    std::string text;  ///< the match expression or the pattern

    bool operator==(const SearchClause&) const = default;
};

/// The search clause for a typed text: its first 200 characters (NULs dropped), trimmed; words
/// with a letter or digit become quoted prefix terms, and a text without such a word is matched
/// anywhere in titles with LIKE.
SearchClause build_search_clause(std::string_view search);

/// The first row of a run of rows whose sort titles share an initial: an upper-case ASCII letter,
/// '#' for other ASCII and empty titles, or U+2026 for anything outside ASCII.
struct Initial {
    char32_t initial = U'#';
    std::uint32_t position = 0;

    bool operator==(const Initial&) const = default;
};

/// The query's answer, shared without copying between the database thread and the interface.
struct LibraryIds {
    std::shared_ptr<const std::vector<std::int64_t>> ids;
    std::shared_ptr<const std::vector<Initial>> initials;
};

/// The initial of one sort title.
char32_t sort_title_initial(std::string_view sort_title);

/// The games of one-character search words, kept between queries. The full-text index has no
/// entries for one-character prefixes, so such a word (the first letter typed) reads every word
/// that starts with it, a large part of the library; kept here, it is read once for as long as the
/// full-text index stays as it is. One connection's at a time.
struct SearchWordCache {
    std::string index_state;  ///< the full-text index's state the games were read in
    std::map<std::string, std::shared_ptr<const std::vector<std::int64_t>>> games;  ///< by match term
};

/// The ids of the current profile's games that pass `query`, in `order`. An interrupted run
/// returns SQLite's interrupt error (see `is_interrupt`).
Result<LibraryIds> query_library_ids(Connection& conn, const LibraryQuery& query, SortOrder order);
/// As above; one-character search words are read from `cache` and kept in it.
Result<LibraryIds> query_library_ids(Connection& conn, const LibraryQuery& query, SortOrder order,
                                     SearchWordCache* cache);

/// Reads the games of the next one-character word (the letters a to z, then the digits) that
/// `cache` lacks into it; false once it holds them all. An interrupt stops it without a change.
Result<bool> fill_search_word_cache(Connection& conn, SearchWordCache& cache);

/// Creates the indexes that the query's sort orders and filters read, where missing, in one
/// transaction. They belong to no schema version: a file keeps its version and stays readable by
/// every build. The query gives the same answers without them, only slower; opening a library does
/// not make them (at 100,000 games they take seconds), the program makes them in the background
/// with `make_missing_query_indexes`.
Status create_query_indexes(Connection& conn);

/// How long no connection of the program may have waited for a lock before the index build starts
/// (or starts again) an index.
inline constexpr std::chrono::milliseconds WRITERS_QUIET{200};

/// As `create_query_indexes`, but each index in a transaction of its own, and giving way to every
/// other writer: an index is started only once no connection has waited for a lock (`lock_waits`)
/// for `WRITERS_QUIET`, and a wait noted while it is being made stops it, to be made again from the
/// start once the writers are quiet. `cancelled` is asked before each index and often while one is
/// made; once it says so, the index being made is dropped, the ones left are not made, and the
/// answer is a success. `conn` no longer notes its own waits.
Status make_missing_query_indexes(Connection& conn, const std::function<bool()>& cancelled = {});

/// Whether every query index is in the file: a read, with no lock taken.
Result<bool> query_indexes_exist(Connection& conn);

/// Whether the program should make the query indexes: only in a library at this build's version
/// (9) that lacks one of them. A file of any other version, a newer build's or a broken one, is
/// left exactly as it is.
Result<bool> query_indexes_wanted(Connection& conn);

/// Whether an error means that another thread interrupted the statement.
bool is_interrupt(const DbError& error);

}  // namespace velto::storage
