// The fixture library's rows. Tests rely on every value below: change a row only together with
// the tests that read it.
//
// Platforms: 1 PC, 2 Switch, 3 PlayStation 2, 4 macOS (byte order: PC, PlayStation 2, Switch, macOS).
// Stores:    1 Steam, 2 Epic, 3 GOG, 4 Xbox, 5 Local.
// Profiles:  1 Me (current: no `profile` setting), 2 Sam.
//
// Games (plat = platform id, ctrl = controller, min = play_minutes, last = last_played,
// rev = review_percent/review_count; "-" is NULL):
//
// id title                    sort_title                plat year edition         developer       tags                     ctrl    deck        min  last        kind     rev
//  1 Alpha Station            alpha station              1   2001 -               Northwind       "Action, RPG"            full    verified     50  1700000500  game     92/1200
//  2 Avalon Keep              avalon keep                1   1998 Gold Edition    Northwind       "RPG"                    partial playable     40  1700000400  -        80/50
//  3 Beta Run                 beta run                   2   2010 -               Pixel Forge     "RPGs, Platformer"       full    -            40  1700000300  game     -
//  4 Café Nocturne            café nocturne              1   2015 -               Studio Lumière  "Puzzle, , Indie"        partial unsupported   5  1700000200  game     75/10
//  5 Ōkami Road               ōkami road                 3   2006 -               Pixel Forge     "RPG, Adventure"         -       -             -  -           -        -
//  6 ÉCLAIR                   éclair                     1   2015 -               Studio Lumière  "Action,RPG"             full    verified      0  0           game     60/2000
//  7 1942 Skies               1942 skies                 1   1992 -               -               "Action, RPG, Strategy"  -       playable      3  1699990000  -        92/300
//  8 Zeta Prime               zeta prime                 1   2020 -               Orbital         " Shooter , Sci-fi "     full    verified      2  1700000100  game     92/300
//  9 Zeta Prime               zeta prime                 2   2021 Switch Edition  Orbital         "a,,b"                   partial -             -  -           game     -
// 10 Hop & Skip               hop & skip                 2   2016 -               Pixel Forge     "Co-op, "                full    -             1  1600000000  dlc      55/5
// 11 Alpha Station Demo       alpha station demo         1   2001 -               Northwind       "Action, RPG"            -       -             7  1690000000  demo     -
// 12 Harbor Lights Soundtrack harbor lights soundtrack   1   2012 -               -               -                        -       -             -  -           music    -
// 13 Builder_Kit 100%         builder_kit 100%           4      - -               Toolsmith       -                        -       -             -  -           tool     -
// 14 Quiet Harbor             quiet harbor               1   2012 -               Harbor Co       "Adventure"              partial playable      0  -           game     -
// 15 Ruined Kingdom           ruined kingdom             1      - -               -               -                        -       -             -  -           -        -
// 16 Tag Soup                 tag soup                   1   2003 -               Orbital         ""                       -       unsupported   -  -           -        -
// 17 Secret Garden            secret garden              1   2018 -               Northwind       "RPG"                    full    verified    500  1700000600  game     99/9000
// 18 Long Night               long night                 1   2019 -               Orbital         "Horror"                 partial playable     30  1700000050  game     -
// 19 Starfall                 starfall                   2   2022 -               Pixel Forge     "Action"                 full    verified     20  1700000000  game     -
// 20 Ember                    ember                      3   2005 -               -               -                        -       -            10  1700000000  game     -
//
// Games 8 and 9 tie on sort title; 19 and 20 tie on last_played; 1, 7 and 8 tie on review_percent.
// Game 1 also has every info column; games 2 and 3 and 17 have achievement counts:
//   1: 10 of 20, 2: 5 of NULL, 3: 0 of 10, 17: 30 of 30.
//
// profile_game (fav, hid, status, stars, notes, hours_to_beat; no row = all defaults):
//   Me:  1 fav playing 5 "Best so far" 40.5 | 2 beaten 4 | 3 unplayed 2 | 4 fav gave_up 1 "Too hard" 12
//        5 beaten 3 hours 25 | 8 fav | 11 hidden | 14 row with defaults | 17 fav hidden beaten 5
//        18 playing 3
//   Sam: 1 hidden | 2 fav playing | 12 hidden | 17 unplayed
//   So Me sees every game but 11 and 17 (18 games); Sam every game but 1 and 12.
//
// launch_targets (id game store key entitlement install_state; size, program and folder on some):
//    1  1 Steam 1001 owned installed          2  1 Epic alpha-epic owned not_installed
//    3  2 GOG 2002 owned installed           23  2 Epic avalon-epic owned not_installed
//    4  3 Steam 1003 owned not_installed      5  3 Steam 1003-soundtrack owned unknown
//    6  4 Epic cafe-nocturne subscription installed
//    7  5 Local local:/games/okami/okami.sh owned installed
//    8  6 Xbox xbox.eclair subscription unavailable
//    9  7 Steam 1007 unknown unknown
//   10  8 Steam 1008 owned installed         22  8 GOG 2008 owned not_installed
//   11  9 GOG 2009 owned not_installed       12 10 Epic hop-skip owned not_installed
//   13 11 Steam 1011 owned installed         14 12 Steam 1012 owned not_installed
//   15 13 Local local:/opt/builderkit/kit owned installed
//   16 14 GOG 2014 owned not_installed       (game 15 has no launch target)
//   17 16 Steam 1016 owned installed         18 17 Steam 1017 owned installed
//   19 18 Epic long-night owned installed    20 19 Steam 1019 owned not_installed
//   21 20 Xbox xbox.ember subscription installed
//
// media_assets (kind: path / thumb_path):
//   1 cover, banner: both; background, logo: path only   2 cover: both
//   3 cover: both; banner: path, NULL thumb               4 banner: both (no cover)
//   5 background: NULL path (looked for, none); logo: path only
//   6 cover: NULL path and thumb                         8 cover: both; background: path only
//   17 cover: both                                       19 banner: both
//
// screenshots (game ordinal: path, "-" not downloaded):
//   1 0 shot-0 | 1 1 - | 1 2 shot-2 | 5 1 shot-1 | 5 0 shot-0 (inserted in that order) | 8 0 -
//
// collections: 1 Me "Couch" plain {3, 9, 10, 11} | 2 Me "Beaten" smart {"status":"beaten"} |
//              3 Sam "Couch" plain {5}
// wishlist: appids 501, 502, 503.
#include "support/fixture_library.hpp"

#include "storage/library.hpp"
#include "storage/rules.hpp"

#include <string>

namespace velto::testing {

namespace {

constexpr const char* FIXTURE_ROWS = R"(
INSERT INTO platforms (id, name) VALUES (1, 'PC'), (2, 'Switch'), (3, 'PlayStation 2'), (4, 'macOS');
INSERT INTO sources (id, name) VALUES (1, 'Steam'), (2, 'Epic'), (3, 'GOG'), (4, 'Xbox'), (5, 'Local');
INSERT INTO profiles (id, name) VALUES (2, 'Sam');

INSERT INTO games (id, title, sort_title, platform_id, release_year, edition, developer, tags, controller, deck,
                   play_minutes, last_played, kind, review_percent, review_count) VALUES
(1, 'Alpha Station', 'alpha station', 1, 2001, NULL, 'Northwind', 'Action, RPG', 'full', 'verified',
    50, 1700000500, 'game', 92, 1200),
(2, 'Avalon Keep', 'avalon keep', 1, 1998, 'Gold Edition', 'Northwind', 'RPG', 'partial', 'playable',
    40, 1700000400, NULL, 80, 50),
(3, 'Beta Run', 'beta run', 2, 2010, NULL, 'Pixel Forge', 'RPGs, Platformer', 'full', NULL,
    40, 1700000300, 'game', NULL, NULL),
(4, 'Café Nocturne', 'café nocturne', 1, 2015, NULL, 'Studio Lumière', 'Puzzle, , Indie', 'partial', 'unsupported',
    5, 1700000200, 'game', 75, 10),
(5, 'Ōkami Road', 'ōkami road', 3, 2006, NULL, 'Pixel Forge', 'RPG, Adventure', NULL, NULL,
    NULL, NULL, NULL, NULL, NULL),
(6, 'ÉCLAIR', 'éclair', 1, 2015, NULL, 'Studio Lumière', 'Action,RPG', 'full', 'verified',
    0, 0, 'game', 60, 2000),
(7, '1942 Skies', '1942 skies', 1, 1992, NULL, NULL, 'Action, RPG, Strategy', NULL, 'playable',
    3, 1699990000, NULL, 92, 300),
(8, 'Zeta Prime', 'zeta prime', 1, 2020, NULL, 'Orbital', ' Shooter , Sci-fi ', 'full', 'verified',
    2, 1700000100, 'game', 92, 300),
(9, 'Zeta Prime', 'zeta prime', 2, 2021, 'Switch Edition', 'Orbital', 'a,,b', 'partial', NULL,
    NULL, NULL, 'game', NULL, NULL),
(10, 'Hop & Skip', 'hop & skip', 2, 2016, NULL, 'Pixel Forge', 'Co-op, ', 'full', NULL,
    1, 1600000000, 'dlc', 55, 5),
(11, 'Alpha Station Demo', 'alpha station demo', 1, 2001, NULL, 'Northwind', 'Action, RPG', NULL, NULL,
    7, 1690000000, 'demo', NULL, NULL),
(12, 'Harbor Lights Soundtrack', 'harbor lights soundtrack', 1, 2012, NULL, NULL, NULL, NULL, NULL,
    NULL, NULL, 'music', NULL, NULL),
(13, 'Builder_Kit 100%', 'builder_kit 100%', 4, NULL, NULL, 'Toolsmith', NULL, NULL, NULL,
    NULL, NULL, 'tool', NULL, NULL),
(14, 'Quiet Harbor', 'quiet harbor', 1, 2012, NULL, 'Harbor Co', 'Adventure', 'partial', 'playable',
    0, NULL, 'game', NULL, NULL),
(15, 'Ruined Kingdom', 'ruined kingdom', 1, NULL, NULL, NULL, NULL, NULL, NULL,
    NULL, NULL, NULL, NULL, NULL),
(16, 'Tag Soup', 'tag soup', 1, 2003, NULL, 'Orbital', '', NULL, 'unsupported',
    NULL, NULL, NULL, NULL, NULL),
(17, 'Secret Garden', 'secret garden', 1, 2018, NULL, 'Northwind', 'RPG', 'full', 'verified',
    500, 1700000600, 'game', 99, 9000),
(18, 'Long Night', 'long night', 1, 2019, NULL, 'Orbital', 'Horror', 'partial', 'playable',
    30, 1700000050, 'game', NULL, NULL),
(19, 'Starfall', 'starfall', 2, 2022, NULL, 'Pixel Forge', 'Action', 'full', 'verified',
    20, 1700000000, 'game', NULL, NULL),
(20, 'Ember', 'ember', 3, 2005, NULL, NULL, NULL, NULL, NULL,
    10, 1700000000, 'game', NULL, NULL);

UPDATE games SET description = 'A station at the edge of the map.', summary = 'Hold the station.',
    publisher = 'Northwind Publishing', series = 'Station', release_date = 978307200,
    players = 'Single-player, Online co-op', runs_on = 'Windows', review_label = 'Very Positive',
    info_fetched_at = 1700000000, achievements_unlocked = 10, achievements_total = 20,
    achievements_at = 1700000500
WHERE id = 1;
UPDATE games SET publisher = 'Northwind Publishing', series = 'Station', review_label = 'Mostly Positive',
    achievements_unlocked = 5, achievements_total = NULL
WHERE id = 2;
UPDATE games SET achievements_unlocked = 0, achievements_total = 10 WHERE id = 3;
UPDATE games SET achievements_unlocked = 30, achievements_total = 30 WHERE id = 17;

INSERT INTO profile_game (profile_id, game_id, favorite, hidden, status, stars, notes, hours_to_beat) VALUES
(1, 1, 1, 0, 'playing', 5, 'Best so far', 40.5),
(1, 2, 0, 0, 'beaten', 4, NULL, NULL),
(1, 3, 0, 0, 'unplayed', 2, NULL, NULL),
(1, 4, 1, 0, 'gave_up', 1, 'Too hard', 12.0),
(1, 5, 0, 0, 'beaten', 3, NULL, 25.0),
(1, 8, 1, 0, NULL, NULL, NULL, NULL),
(1, 11, 0, 1, NULL, NULL, NULL, NULL),
(1, 14, 0, 0, NULL, NULL, NULL, NULL),
(1, 17, 1, 1, 'beaten', 5, NULL, NULL),
(1, 18, 0, 0, 'playing', 3, NULL, NULL),
(2, 1, 0, 1, NULL, NULL, NULL, NULL),
(2, 2, 1, 0, 'playing', NULL, NULL, NULL),
(2, 12, 0, 1, NULL, NULL, NULL, NULL),
(2, 17, 0, 0, 'unplayed', NULL, NULL, NULL);

INSERT INTO launch_targets (id, game_id, source_id, source_key, entitlement, install_state, size_bytes, program, folder)
VALUES
(1, 1, 1, '1001', 'owned', 'installed', 12000000000, 'steam://rungameid/1001', '/games/steam/Alpha Station'),
(2, 1, 2, 'alpha-epic', 'owned', 'not_installed', NULL, NULL, NULL),
(3, 2, 3, '2002', 'owned', 'installed', 4500000000, '/games/gog/Avalon Keep/avalon', '/games/gog/Avalon Keep'),
(4, 3, 1, '1003', 'owned', 'not_installed', NULL, NULL, NULL),
(5, 3, 1, '1003-soundtrack', 'owned', 'unknown', NULL, NULL, NULL),
(6, 4, 2, 'cafe-nocturne', 'subscription', 'installed', 800000000, NULL, '/games/epic/CafeNocturne'),
(7, 5, 5, 'local:/games/okami/okami.sh', 'owned', 'installed', NULL, '/games/okami/okami.sh', '/games/okami'),
(8, 6, 4, 'xbox.eclair', 'subscription', 'unavailable', NULL, NULL, NULL),
(9, 7, 1, '1007', 'unknown', 'unknown', NULL, NULL, NULL),
(10, 8, 1, '1008', 'owned', 'installed', 30000000000, 'steam://rungameid/1008', '/games/steam/Zeta Prime'),
(11, 9, 3, '2009', 'owned', 'not_installed', NULL, NULL, NULL),
(12, 10, 2, 'hop-skip', 'owned', 'not_installed', NULL, NULL, NULL),
(13, 11, 1, '1011', 'owned', 'installed', 900000000, 'steam://rungameid/1011', '/games/steam/Alpha Demo'),
(14, 12, 1, '1012', 'owned', 'not_installed', NULL, NULL, NULL),
(15, 13, 5, 'local:/opt/builderkit/kit', 'owned', 'installed', NULL, '/opt/builderkit/kit', '/opt/builderkit'),
(16, 14, 3, '2014', 'owned', 'not_installed', NULL, NULL, NULL),
(17, 16, 1, '1016', 'owned', 'installed', 100000000, 'steam://rungameid/1016', '/games/steam/Tag Soup'),
(18, 17, 1, '1017', 'owned', 'installed', 2000000000, 'steam://rungameid/1017', '/games/steam/Secret Garden'),
(19, 18, 2, 'long-night', 'owned', 'installed', 6000000000, NULL, '/games/epic/LongNight'),
(20, 19, 1, '1019', 'owned', 'not_installed', NULL, NULL, NULL),
(21, 20, 4, 'xbox.ember', 'subscription', 'installed', 3000000000, NULL, NULL),
(22, 8, 3, '2008', 'owned', 'not_installed', NULL, NULL, NULL),
(23, 2, 2, 'avalon-epic', 'owned', 'not_installed', NULL, NULL, NULL);

INSERT INTO media_assets (id, game_id, kind, path, thumb_path, source_url, fetched_at) VALUES
(1, 1, 'cover', 'media/steam/1001/cover.jpg', 'thumbs/1001-cover.jpg', 'https://cdn.example.com/1001/cover.jpg', 1700000000),
(2, 1, 'banner', 'media/steam/1001/banner.jpg', 'thumbs/1001-banner.jpg', 'https://cdn.example.com/1001/banner.jpg', 1700000000),
(3, 1, 'background', 'media/steam/1001/background.jpg', NULL, 'https://cdn.example.com/1001/background.jpg', 1700000000),
(4, 1, 'logo', 'media/steam/1001/logo.png', NULL, 'https://cdn.example.com/1001/logo.png', 1700000000),
(5, 2, 'cover', 'media/gog/2002/cover.jpg', 'thumbs/2002-cover.jpg', NULL, 1700000000),
(6, 3, 'cover', 'media/steam/1003/cover.jpg', 'thumbs/1003-cover.jpg', NULL, 1700000000),
(7, 3, 'banner', 'media/steam/1003/banner.jpg', NULL, NULL, 1700000000),
(8, 4, 'banner', 'media/epic/cafe-nocturne/banner.jpg', 'thumbs/cafe-nocturne-banner.jpg', NULL, 1700000000),
(9, 5, 'background', NULL, NULL, NULL, 1700000000),
(10, 5, 'logo', 'media/local/okami/logo.png', NULL, NULL, 1700000000),
(11, 6, 'cover', NULL, NULL, NULL, 1700000000),
(12, 8, 'cover', 'media/steam/1008/cover.jpg', 'thumbs/1008-cover.jpg', NULL, 1700000000),
(13, 8, 'background', 'media/steam/1008/background.jpg', NULL, NULL, 1700000000),
(14, 17, 'cover', 'media/steam/1017/cover.jpg', 'thumbs/1017-cover.jpg', NULL, 1700000000),
(15, 19, 'banner', 'media/steam/1019/banner.jpg', 'thumbs/1019-banner.jpg', NULL, 1700000000);

INSERT INTO screenshots (game_id, ordinal, url, path) VALUES
(1, 0, 'https://cdn.example.com/1001/shot-0.jpg', 'media/steam/1001/shot-0.jpg'),
(1, 1, 'https://cdn.example.com/1001/shot-1.jpg', NULL),
(1, 2, 'https://cdn.example.com/1001/shot-2.jpg', 'media/steam/1001/shot-2.jpg'),
(5, 1, 'https://cdn.example.com/okami/shot-1.jpg', 'media/local/okami/shot-1.jpg'),
(5, 0, 'https://cdn.example.com/okami/shot-0.jpg', 'media/local/okami/shot-0.jpg'),
(8, 0, 'https://cdn.example.com/1008/shot-0.jpg', NULL);

INSERT INTO wishlist (appid, name, added, price, price_cents, original_price, discount, updated_at) VALUES
(501, 'Far Shore', 1690000000, '19,99€', 1999, '19,99€', 0, 1700000000),
(502, 'Night Market', 1690000100, '7,49€', 749, '14,99€', 50, 1700000000),
(503, 'Glass Tower', NULL, NULL, NULL, NULL, 0, 1700000000);
)";

}  // namespace

storage::Result<storage::Connection> make_fixture_library(const std::filesystem::path& path) {
    auto conn = storage::open_library_db(path);
    if (!conn) return conn;
    auto tx = storage::Transaction::begin(*conn);
    if (!tx) return std::unexpected(tx.error());
    if (auto rows = conn->execute_batch(FIXTURE_ROWS); !rows) return std::unexpected(rows.error());

    storage::Rules beaten;
    beaten.status = "beaten";
    if (auto added = conn->execute("INSERT INTO collections (id, profile_id, name, rules) VALUES"
                                   " (1, 1, 'Couch', NULL), (2, 1, 'Beaten', ?1), (3, 2, 'Couch', NULL)",
                                   storage::write_collection_rules(beaten));
        !added) {
        return std::unexpected(added.error());
    }
    if (auto listed = conn->execute_batch("INSERT INTO collection_games (collection_id, game_id) VALUES"
                                          " (1, 3), (1, 9), (1, 10), (1, 11), (3, 5)");
        !listed) {
        return std::unexpected(listed.error());
    }
    if (auto committed = tx->commit(); !committed) return std::unexpected(committed.error());
    return conn;
}

}  // namespace velto::testing
