// The nine schema migrations; migration n leaves the file at user version n.
#include "storage/migrations.hpp"

#include "storage/library.hpp"

#include <array>
#include <string>

namespace velto::storage {

namespace {

// Sets `steam_art_pending` when the library holds Steam copies, so their art and store
// information are fetched again at the next start.
constexpr const char* STEAM_RESUME_STEP = R"(
INSERT INTO settings (key, value)
SELECT 'steam_art_pending', 'true'
WHERE EXISTS (
SELECT 1 FROM launch_targets lt JOIN sources s ON s.id = lt.source_id WHERE s.name = 'Steam'
)
ON CONFLICT (key) DO UPDATE SET value = 'true';
)";

// The fts5 table reads its content from `games` and keeps only the index itself, so the triggers
// must mirror each change. Its 'delete' command needs the old title and edition exactly as they
// were indexed, which is why an update removes the old values before adding the new ones. The ON
// DELETE CASCADE clauses take effect only on connections with foreign keys turned on, as the
// openers' settings do.
constexpr const char* MIGRATION_1 = R"(
CREATE TABLE platforms (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE
);
CREATE TABLE sources (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE
);
CREATE TABLE games (
    id INTEGER PRIMARY KEY,
    title TEXT NOT NULL,
    sort_title TEXT NOT NULL,
    platform_id INTEGER NOT NULL REFERENCES platforms(id),
    edition TEXT,
    release_year INTEGER,
    description TEXT,
    favorite INTEGER NOT NULL DEFAULT 0 CHECK (favorite IN (0, 1)),
    hidden INTEGER NOT NULL DEFAULT 0 CHECK (hidden IN (0, 1))
);
CREATE INDEX games_by_title ON games (hidden, sort_title, id);
CREATE INDEX games_by_platform ON games (hidden, platform_id, sort_title, id);
CREATE INDEX games_by_year ON games (hidden, release_year, sort_title, id);
CREATE INDEX games_favorites ON games (sort_title, id) WHERE favorite = 1 AND hidden = 0;
CREATE TABLE launch_targets (
    id INTEGER PRIMARY KEY,
    game_id INTEGER NOT NULL REFERENCES games(id) ON DELETE CASCADE,
    source_id INTEGER NOT NULL REFERENCES sources(id),
    source_key TEXT NOT NULL,
    entitlement TEXT NOT NULL DEFAULT 'unknown'
        CHECK (entitlement IN ('unknown', 'owned', 'subscription')),
    install_state TEXT NOT NULL DEFAULT 'unknown'
        CHECK (install_state IN ('unknown', 'installed', 'not_installed', 'unavailable')),
    UNIQUE (source_id, source_key)
);
CREATE INDEX launch_targets_by_game ON launch_targets (game_id, install_state);
CREATE INDEX launch_targets_by_source ON launch_targets (source_id, game_id);
CREATE TABLE media_assets (
    id INTEGER PRIMARY KEY,
    game_id INTEGER NOT NULL REFERENCES games(id) ON DELETE CASCADE,
    kind TEXT NOT NULL CHECK (kind IN ('cover')),
    path TEXT NOT NULL,
    UNIQUE (game_id, kind)
);
CREATE VIRTUAL TABLE game_fts USING fts5(
    title, edition,
    content = 'games', content_rowid = 'id',
    tokenize = 'unicode61 remove_diacritics 2',
    prefix = '2 3'
);
CREATE TRIGGER games_fts_insert AFTER INSERT ON games BEGIN
    INSERT INTO game_fts (rowid, title, edition) VALUES (new.id, new.title, new.edition);
END;
CREATE TRIGGER games_fts_delete AFTER DELETE ON games BEGIN
    INSERT INTO game_fts (game_fts, rowid, title, edition)
    VALUES ('delete', old.id, old.title, old.edition);
END;
CREATE TRIGGER games_fts_update AFTER UPDATE OF title, edition ON games BEGIN
    INSERT INTO game_fts (game_fts, rowid, title, edition)
    VALUES ('delete', old.id, old.title, old.edition);
    INSERT INTO game_fts (rowid, title, edition) VALUES (new.id, new.title, new.edition);
END;
)";

// Migrations 4, 5 and 7 write to this table through STEAM_RESUME_STEP, whose ON CONFLICT clause
// relies on `key` being the primary key. CURRENT_PROFILE_SQL reads it as well.
constexpr const char* MIGRATION_2 = R"(
CREATE TABLE settings (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
) WITHOUT ROWID;
)";

// Several kinds of art per game; every existing cover's file also becomes its thumbnail.
constexpr const char* MIGRATION_3 = R"(
CREATE TABLE media_assets_v3 (
    id INTEGER PRIMARY KEY,
    game_id INTEGER NOT NULL REFERENCES games(id) ON DELETE CASCADE,
    kind TEXT NOT NULL CHECK (kind IN ('cover', 'banner', 'background', 'logo')),
    path TEXT,
    thumb_path TEXT,
    source_url TEXT,
    fetched_at INTEGER,
    UNIQUE (game_id, kind)
);
INSERT INTO media_assets_v3 (id, game_id, kind, path, thumb_path)
SELECT id, game_id, kind, path, path FROM media_assets;
DROP TABLE media_assets;
ALTER TABLE media_assets_v3 RENAME TO media_assets;
)";

// Art lookups got better: art once recorded as missing is asked for again, once.
const std::string MIGRATION_4 = std::string("DELETE FROM media_assets WHERE path IS NULL;\n") + STEAM_RESUME_STEP;

// The new columns have no default, so existing games hold NULL until their information is fetched;
// the resume step asks for that when the library has Steam copies. A screenshot needs its url from
// the start, while its path may stay NULL. The std::string wrapper is there because two C string
// pointers cannot be joined with `+`.
const std::string MIGRATION_5 = std::string(R"(
ALTER TABLE games ADD COLUMN summary TEXT;
ALTER TABLE games ADD COLUMN developer TEXT;
ALTER TABLE games ADD COLUMN publisher TEXT;
ALTER TABLE games ADD COLUMN series TEXT;
ALTER TABLE games ADD COLUMN release_date INTEGER;
ALTER TABLE games ADD COLUMN tags TEXT;
ALTER TABLE games ADD COLUMN players TEXT;
ALTER TABLE games ADD COLUMN controller TEXT;
ALTER TABLE games ADD COLUMN runs_on TEXT;
ALTER TABLE games ADD COLUMN deck TEXT;
ALTER TABLE games ADD COLUMN review_label TEXT;
ALTER TABLE games ADD COLUMN review_percent INTEGER;
ALTER TABLE games ADD COLUMN review_count INTEGER;
ALTER TABLE games ADD COLUMN info_fetched_at INTEGER;
CREATE TABLE screenshots (
    game_id INTEGER NOT NULL REFERENCES games(id) ON DELETE CASCADE,
    ordinal INTEGER NOT NULL,
    url TEXT NOT NULL,
    path TEXT,
    PRIMARY KEY (game_id, ordinal)
);
)") + STEAM_RESUME_STEP;

// NULL in these columns means nothing was recorded, and recently_played_games skips such games.
// The index leads with `hidden`, so migration 7 has to drop it before removing that column: SQLite
// refuses to drop a column that an index uses.
constexpr const char* MIGRATION_6 = R"(
ALTER TABLE games ADD COLUMN play_minutes INTEGER;
ALTER TABLE games ADD COLUMN last_played INTEGER;
CREATE INDEX games_by_last_played ON games (hidden, last_played);
ALTER TABLE launch_targets ADD COLUMN size_bytes INTEGER;
)";

// Profiles: the shared favourite and hidden flags move to the first profile's own rows.
const std::string MIGRATION_7 = std::string(R"(
CREATE TABLE profiles (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE
);
INSERT INTO profiles (id, name) VALUES (1, 'Me');
CREATE TABLE profile_game (
    profile_id INTEGER NOT NULL REFERENCES profiles(id) ON DELETE CASCADE,
    game_id INTEGER NOT NULL REFERENCES games(id) ON DELETE CASCADE,
    favorite INTEGER NOT NULL DEFAULT 0 CHECK (favorite IN (0, 1)),
    hidden INTEGER NOT NULL DEFAULT 0 CHECK (hidden IN (0, 1)),
    status TEXT CHECK (status IN ('unplayed', 'playing', 'beaten', 'gave_up')),
    stars INTEGER CHECK (stars BETWEEN 1 AND 5),
    notes TEXT,
    hours_to_beat REAL CHECK (hours_to_beat > 0),
    PRIMARY KEY (profile_id, game_id)
) WITHOUT ROWID;
INSERT INTO profile_game (profile_id, game_id, favorite, hidden)
SELECT 1, id, favorite, hidden FROM games WHERE favorite = 1 OR hidden = 1;
DROP INDEX games_by_title;
DROP INDEX games_by_platform;
DROP INDEX games_by_year;
DROP INDEX games_favorites;
DROP INDEX games_by_last_played;
ALTER TABLE games DROP COLUMN favorite;
ALTER TABLE games DROP COLUMN hidden;
CREATE INDEX games_by_title ON games (sort_title, id);
CREATE INDEX games_by_platform ON games (platform_id, sort_title, id);
CREATE INDEX games_by_year ON games (release_year, sort_title, id);
CREATE INDEX games_by_last_played ON games (last_played);
ALTER TABLE games ADD COLUMN kind TEXT;
CREATE TABLE collections (
    id INTEGER PRIMARY KEY,
    profile_id INTEGER NOT NULL REFERENCES profiles(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    rules TEXT,
    UNIQUE (profile_id, name)
);
CREATE TABLE collection_games (
    collection_id INTEGER NOT NULL REFERENCES collections(id) ON DELETE CASCADE,
    game_id INTEGER NOT NULL REFERENCES games(id) ON DELETE CASCADE,
    PRIMARY KEY (collection_id, game_id)
) WITHOUT ROWID;
CREATE INDEX collection_games_by_game ON collection_games (game_id);
UPDATE games SET info_fetched_at = NULL
WHERE id IN (
    SELECT lt.game_id FROM launch_targets lt JOIN sources s ON s.id = lt.source_id WHERE s.name = 'Steam'
);
)") + STEAM_RESUME_STEP;

// The two counts may be NULL independently, and load_game_details reports achievements only when
// both are set. `wishlist` has no reference to `games`, so an entry needs no game in the library,
// and deleting a game leaves it alone.
constexpr const char* MIGRATION_8 = R"(
ALTER TABLE games ADD COLUMN achievements_unlocked INTEGER;
ALTER TABLE games ADD COLUMN achievements_total INTEGER;
ALTER TABLE games ADD COLUMN achievements_at INTEGER;
CREATE TABLE wishlist (
    appid INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    added INTEGER,
    price TEXT,
    price_cents INTEGER,
    original_price TEXT,
    discount INTEGER NOT NULL DEFAULT 0,
    updated_at INTEGER NOT NULL
);
)";

// Launch targets from before this step keep NULL in both columns, which read_launch_target turns
// into empty optionals.
constexpr const char* MIGRATION_9 = R"(
ALTER TABLE launch_targets ADD COLUMN program TEXT;
ALTER TABLE launch_targets ADD COLUMN folder TEXT;
)";

// Migration n sits at index n - 1. A file records only the number it reached, so entries must keep
// their places and new ones go at the end, together with a higher LIBRARY_VERSION. Raising that
// constant alone would still compile: the extra entry would be an empty string, and the file would
// move to the new version with no schema change. The array also has to stay below the strings it
// copies, since globals in one source file are initialized from top to bottom.
const std::array<std::string, LIBRARY_VERSION> MIGRATIONS = {
    MIGRATION_1, MIGRATION_2, MIGRATION_3, MIGRATION_4, MIGRATION_5,
    MIGRATION_6, MIGRATION_7, MIGRATION_8, MIGRATION_9,
};

Status run_migration(Connection& conn, int number) {
    auto tx = Transaction::begin(conn);
    if (!tx) return std::unexpected(tx.error());
    if (auto done = conn.execute_batch(MIGRATIONS[number - 1]); !done) return done;
    if (auto done = conn.execute_batch("PRAGMA user_version = " + std::to_string(number)); !done) return done;
    return tx->commit();
}

}  // namespace

// Each migration commits separately. From version 6 with target 9 it runs 7, 8 and 9; if 8 fails,
// the file stays at 7 and the next call resumes with 8. A new file reports version 0 and goes
// through them all. A file already at or above the target is left alone and counts as success.
Status migrate_to(Connection& conn, int target) {
    auto version = query_user_version(conn);
    if (!version) return std::unexpected(version.error());
    // Without this check, version -3 would start the loop at -2 and index before the start of
    // MIGRATIONS.
    if (*version < 0) return {};  // not a version this build knows how to move on from
    // The second bound keeps a target above LIBRARY_VERSION from running past the array. It also
    // keeps n small enough for the cast to int.
    for (std::int64_t n = *version + 1; n <= target && n <= LIBRARY_VERSION; ++n) {
        if (auto done = run_migration(conn, static_cast<int>(n)); !done) return done;
    }
    return {};
}

}  // namespace velto::storage
