// The art thread's run.
#include "steam/art_downloads.hpp"

#include "net/http_client.hpp"
#include "steam/art_run.hpp"
#include "steam/info_fetch.hpp"
#include "steam/shots.hpp"
#include "storage/library.hpp"
#include "storage/settings.hpp"

#include <algorithm>
#include <unordered_set>

namespace velto::steam {

namespace {

constexpr std::string_view PENDING_KEY = "steam_art_pending";
constexpr std::string_view STEAM_GAMES_SQL =
    "SELECT DISTINCT lt.game_id FROM launch_targets lt JOIN sources s ON s.id = lt.source_id WHERE s.name = 'Steam'";

using GameIds = std::unordered_set<std::int64_t>;

storage::Result<GameIds> steam_games(storage::Connection& conn) {
    auto stmt = conn.prepare(STEAM_GAMES_SQL);
    if (!stmt) return std::unexpected(stmt.error());
    auto ids = storage::collect_rows<std::int64_t>(*stmt, [](const storage::Statement& row) { return row.get<std::int64_t>(0); });
    if (!ids) return std::unexpected(ids.error());
    return GameIds(ids->begin(), ids->end());
}

// Marks the run pending and reads the Steam games there are, under the write lock: a sync's chunk
// that adds games commits either before (its games are among these) or after.
storage::Result<GameIds> begin_pending_run(storage::Connection& conn) {
    auto tx = storage::Transaction::begin(conn);
    if (!tx) return std::unexpected(tx.error());
    if (auto marked = storage::put_setting(conn, PENDING_KEY, "true"); !marked) return std::unexpected(marked.error());
    auto games = steam_games(conn);
    if (!games) return games;
    if (auto committed = tx->commit(); !committed) return std::unexpected(committed.error());
    return games;
}

// Clears the flag unless a Steam game came in that is not among `known`, or `keep` says a run with
// pictures is owed; the look and the write are one transaction, so a game added after the look
// sets the flag again itself.
storage::Result<ArtRunEnding> end_pending_run(storage::Connection& conn, const GameIds& known, bool keep) {
    auto tx = storage::Transaction::begin(conn);
    if (!tx) return std::unexpected(tx.error());
    auto games = steam_games(conn);
    if (!games) return std::unexpected(games.error());
    if (std::ranges::any_of(*games, [&](std::int64_t id) { return !known.contains(id); }))
        return ArtRunEnding::GamesAdded;  // rolled back: nothing to write
    if (keep) return ArtRunEnding::PendingKept;
    if (auto cleared = storage::put_setting(conn, PENDING_KEY, "false"); !cleared) return std::unexpected(cleared.error());
    if (auto committed = tx->commit(); !committed) return std::unexpected(committed.error());
    return ArtRunEnding::Finished;
}

}  // namespace

storage::Result<ImportedGames> steam_games_before_import(storage::Connection& conn) {
    // One read transaction, so the flag and the games are of one moment.
    auto tx = storage::Transaction::begin(conn, storage::Transaction::Kind::Deferred);
    if (!tx) return std::unexpected(tx.error());
    auto pending = storage::get_setting(conn, PENDING_KEY);
    if (!pending) return std::unexpected(pending.error());
    auto games = steam_games(conn);
    if (!games) return std::unexpected(games.error());
    return ImportedGames{*pending == "true", std::vector<std::int64_t>(games->begin(), games->end())};
}

std::expected<ArtRunEnding, std::string> run_art_downloads(const ArtRunOrder& order, ArtProgress& progress) {
    auto pending = storage::open_library_db(order.library);
    if (!pending) return std::unexpected(pending.error().message);
    auto known = begin_pending_run(*pending);
    if (!known) return std::unexpected(known.error().message);

    // Closing Velto ends requests and waits under way, not only the taking of new work.
    auto http = net::build_http_client(&progress.closing.flag());
    if (!http) return std::unexpected(http.error());
    const Sleeper sleep = [&progress](std::chrono::milliseconds duration) { progress.closing.sleep_for(duration); };
    if (auto info = run_info_fetch(**http, order.library, progress, sleep); !info) return std::unexpected(info.error());
    std::vector<ArtJob> missing;
    {
        auto conn = storage::open_library_read_only(order.library);
        if (!conn) return std::unexpected(conn.error().message);
        auto jobs = games_missing_art(*conn, order.kinds);
        if (!jobs) return std::unexpected(jobs.error().message);
        missing = std::move(*jobs);
    }
    const LocalArtSources sources = local_art_sources();
    if (auto art = run_art_download(**http, order.data, order.library, std::move(missing), progress, sources, sleep);
        !art)
        return std::unexpected(art.error());
    if (progress.stop.load()) return ArtRunEnding::Stopped;
    if (order.screenshots) {
        if (auto shots = run_screenshot_download(**http, order.data, order.library, progress, sleep); !shots)
            return std::unexpected(shots.error());
        if (progress.stop.load()) return ArtRunEnding::Stopped;
    }
    if (order.after_import) known = GameIds(order.after_import->games.begin(), order.after_import->games.end());
    auto ending = end_pending_run(*pending, *known, order.after_import && order.after_import->pending_before);
    if (!ending) return std::unexpected(ending.error().message);
    return *ending;
}

}  // namespace velto::steam
