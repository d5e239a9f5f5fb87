// The game-info run: queue, name lists, chunked store requests with retries, one transaction per
// chunk.
#include "steam/info_fetch.hpp"

#include "logging/logging.hpp"
#include "storage/library.hpp"
#include "storage/text.hpp"

#include <algorithm>

namespace velto::steam {

namespace {

using namespace std::chrono_literals;

// Follows the Steam games query head of steam_game_rows.
constexpr std::string_view QUEUE_WHERE =
    "         WHERE g.info_fetched_at IS NULL\n"
    "         ORDER BY g.sort_title, g.id";

constexpr std::string_view STAMP_SQL = "UPDATE games SET info_fetched_at = ? WHERE id = ?";

// COALESCE(column, ?) keeps a value already there and fills only NULL. The review columns are
// plain assignments, so an item without reviews clears them, and `kind` has its arguments turned
// round: the store wins unless it gave none. The numbers must match the order of bind_all in
// write_game_info, where the game id comes first.
constexpr std::string_view INFO_SQL =
    "UPDATE games SET\n"
    "            summary        = COALESCE(summary, ?2),\n"
    "            description    = COALESCE(description, ?3),\n"
    "            developer      = COALESCE(developer, ?4),\n"
    "            publisher      = COALESCE(publisher, ?5),\n"
    "            series         = COALESCE(series, ?6),\n"
    "            release_date   = COALESCE(release_date, ?7),\n"
    "            release_year   = COALESCE(release_year, ?8),\n"
    "            tags           = COALESCE(tags, ?9),\n"
    "            players        = COALESCE(players, ?10),\n"
    "            controller     = COALESCE(controller, ?11),\n"
    "            runs_on        = COALESCE(runs_on, ?12),\n"
    "            deck           = COALESCE(deck, ?13),\n"
    "            review_label   = ?14,\n"
    "            review_percent = ?15,\n"
    "            review_count   = ?16,\n"
    "            info_fetched_at = ?17,\n"
    "            kind           = COALESCE(?18, kind)\n"
    "         WHERE id = ?1";

// A changed address rewrites just `url` and leaves the other columns of the row alone; the WHERE
// turns an unchanged address into no write at all.
constexpr std::string_view SCREENSHOT_SQL =
    "INSERT INTO screenshots (game_id, ordinal, url) VALUES (?, ?, ?)\n"
    "         ON CONFLICT (game_id, ordinal) DO UPDATE SET url = excluded.url\n"
    "         WHERE screenshots.url != excluded.url";

constexpr std::size_t MAX_TRIES = 3;
constexpr std::chrono::seconds DEFAULT_RATE_LIMIT_WAIT = 10s;
constexpr std::chrono::milliseconds CHUNK_PAUSE = 250ms;

spdlog::logger& log() { return logging::target("velto::steam::info"); }

// An empty list gives none, not "", so the column stays NULL and a later COALESCE can still fill
// it.
std::optional<std::string> joined(const std::vector<std::string>& parts, std::string_view separator) {
    if (parts.empty()) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out.append(separator);
        out.append(parts[i]);
    }
    return out;
}

// The store request of one chunk, with up to three tries; none when the chunk was given up.
std::optional<StoreItems> fetch_chunk(HttpGet& http, std::span<const std::uint32_t> app_ids, const Sleeper& sleep,
                                      const SteamEndpoints& endpoints) {
    for (std::size_t tries = 1;; ++tries) {
        auto items = steam_info_items(http, app_ids, endpoints);
        if (items) return std::move(*items);
        const SteamWebError& error = items.error();
        // A rate limit or a network error gets another try; any other kind ends the chunk at once.
        // Its games are left unstamped and so stay queued.
        const bool waits = error.kind == SteamWebError::Kind::RateLimited || error.kind == SteamWebError::Kind::Network;
        if (error.kind == SteamWebError::Kind::RateLimited) {
            sleep(rate_limit_wait(error, DEFAULT_RATE_LIMIT_WAIT));
        } else if (error.kind == SteamWebError::Kind::Network) {
            // The wait doubles with each try: 2, 4, then 8 seconds. The last one comes just before
            // giving up, so it holds back the next chunk as well.
            sleep(std::chrono::seconds(2 << (tries - 1)));
        }
        if (!waits || tries == MAX_TRIES) {
            log().warn("game info lookup failed, will retry next time: {}", error.text());
            return std::nullopt;
        }
    }
}

}  // namespace

storage::Result<std::vector<InfoQueueEntry>> games_missing_info(storage::Connection& conn) {
    return steam_game_rows(conn, QUEUE_WHERE);
}

std::optional<NameMap> steam_id_names(HttpGet& http, const std::string& address, std::string_view list,
                                      std::string_view id, std::string_view name) {
    auto answer = steam_get_json(http, address);
    if (!answer) {
        log().warn("could not read Steam's {} names: {}", list, answer.error().text());
        return std::nullopt;
    }
    const Json& elements = member(member(*answer, "response"), list);
    // A missing list counts as a failure, unlike an empty array, which gives an empty map:
    // run_info_fetch can stamp the games it fills after the latter, but not after the former.
    if (!elements.is_array()) {
        log().warn("could not read Steam's {} names: {}", list,
                   SteamWebError::unexpected("no " + std::string(list) + " list in the answer").text());
        return std::nullopt;
    }
    NameMap names;
    for (const auto& element : elements) {
        const auto key = json_unsigned(member(element, id));
        const Json& text = member(element, name);
        if (!key || !text.is_string()) continue;
        const auto trimmed = storage::trim_white_space(text.get_ref<const std::string&>());
        // If an id comes twice, the later name that is not blank wins; blank names are left out,
        // so lookup_id_name finds none for them.
        if (!trimmed.empty()) names[*key] = std::string(trimmed);
    }
    return names;
}

SteamResult<StoreItems> steam_info_items(HttpGet& http, std::span<const std::uint32_t> app_ids,
                                         const SteamEndpoints& endpoints) {
    // Built once and shared by later calls. It asks for 20 tags although MAX_TAGS keeps 8, which
    // leaves room for ids that have no name in the list.
    static const Json data_request = {
        {"include_basic_info", true}, {"include_full_description", true}, {"include_platforms", true},
        {"include_ratings", true},    {"include_release", true},          {"include_reviews", true},
        {"include_screenshots", true}, {"include_tag_count", 20},
    };
    auto answer = steam_get_json(http, store_items_address(app_ids, data_request, endpoints));
    if (!answer) return std::unexpected(answer.error());
    return index_store_items_by_appid(take_store_items(std::move(*answer)));
}

std::int64_t utc_year(std::int64_t unix_seconds) {
    // Days to a civil date in the proleptic Gregorian calendar (H. Hinnant's algorithm).
    std::int64_t z = unix_seconds / 86400 - (unix_seconds % 86400 < 0 ? 1 : 0);
    // Moves the day count to start at 1 March of year 0, so a leap day falls at the very end of a
    // shifted year and the months before it stay regular.
    z += 719468;
    // An era is 400 years, or 146097 days; the subtraction makes the division round down for
    // negative day counts, where C++ rounds towards zero.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February end the shifted year and belong to the next civil one. For time 0, z is
    // 719468, era 4, doe 135080, yoe 369 and doy 306; mp 10 gives month 1, so the year is 369 +
    // 1600 + 1 = 1970.
    return yoe + era * 400 + (month <= 2 ? 1 : 0);
}

// Several statements can run here without a transaction of their own, so after a failure part way
// the caller must not commit what the earlier ones wrote.
storage::Status write_game_info(storage::Connection& conn, std::int64_t game_id, const GameInfo* info, bool stamp) {
    const std::optional<std::int64_t> now = stamp ? std::optional(unix_now()) : std::nullopt;
    if (info == nullptr) {
        auto done = conn.execute(STAMP_SQL, now, game_id);
        if (!done) return std::unexpected(done.error());
        return {};
    }
    const std::optional<std::int64_t> year =
        info->release_date ? std::optional(utc_year(*info->release_date)) : std::nullopt;
    auto update = conn.prepare(INFO_SQL);
    if (!update) return std::unexpected(update.error());
    if (auto bound = update->bind_all(game_id, info->summary, info->description, info->developer, info->publisher,
                                      info->series, info->release_date, year, joined(info->tags, ", "),
                                      joined(info->players, ", "), info->controller, joined(info->runs_on, " "),
                                      info->deck, info->review_label, info->review_percent, info->review_count, now,
                                      info->kind);
        !bound) {
        return std::unexpected(bound.error());
    }
    if (auto done = update->run(); !done) return std::unexpected(done.error());

    for (std::size_t ordinal = 0; ordinal < info->screenshots.size(); ++ordinal) {
        auto done = conn.execute(SCREENSHOT_SQL, game_id, static_cast<std::int64_t>(ordinal), info->screenshots[ordinal]);
        if (!done) return std::unexpected(done.error());
    }
    // A shorter list leaves the rows past it, and their saved files, as they were: a list cut short
    // by the store must not cost what was downloaded.
    return {};
}

std::expected<void, std::string> run_info_fetch(HttpGet& http, const std::filesystem::path& library,
                                                ArtProgress& progress, const Sleeper& sleep,
                                                const SteamEndpoints& endpoints) {
    auto conn = storage::open_library_db(library);
    if (!conn) return std::unexpected(conn.error().message);
    auto queue = games_missing_info(*conn);
    if (!queue) return std::unexpected(queue.error().message);
    // Stored before the early return, so an empty queue also reports its total, 0; no web request
    // is made then.
    progress.info_total.store(queue->size());
    if (queue->empty()) return {};

    const auto tags = steam_id_names(http, endpoints.web_api + "/IStoreService/GetTagList/v1/?language=english",
                                     "tags", "tagid", "name");
    const auto categories = steam_id_names(
        http,
        endpoints.web_api + "/IStoreBrowseService/GetStoreCategories/v1/?input_json=" +
            url_encode(Json{{"language", "english"}}.dump()),
        "categories", "categoryid", "display_name");
    // Games written without their tag or category names stay queued, so a later run fills them.
    const bool stamp = tags && categories;
    // Stands in for a list that could not be had: its ids resolve to nothing, while the remaining
    // fields are still written.
    const NameMap no_names;

    for (std::size_t start = 0; start < queue->size(); start += INFO_CHUNK) {
        // The flag is read between chunks, so a chunk under way is finished first. Stopping counts
        // as success, and the games not reached stay queued.
        if (progress.stop.load()) return {};
        // The last chunk may be shorter: 120 entries give 50, 50 and 20.
        const std::span<const InfoQueueEntry> chunk(queue->data() + start, std::min(INFO_CHUNK, queue->size() - start));
        std::vector<std::uint32_t> app_ids;
        app_ids.reserve(chunk.size());
        for (const auto& entry : chunk) app_ids.push_back(entry.app_id);

        // The answer is fetched before the transaction begins, so retries and their waits never
        // hold one open.
        if (auto items = fetch_chunk(http, app_ids, sleep, endpoints)) {
            auto tx = storage::Transaction::begin(*conn);
            if (!tx) return std::unexpected(tx.error().message);
            for (const auto& entry : chunk) {
                const auto found = items->find(entry.app_id);
                storage::Status written;
                // An empty optional never equals 1, so an item without a usable "success" is
                // handled like one that is not there.
                if (found != items->end() && json_integer(member(found->second, "success")) == 1) {
                    const GameInfo info = parse_store_item_info(found->second, tags ? *tags : no_names,
                                                                categories ? *categories : no_names, endpoints.pictures);
                    written = write_game_info(*conn, entry.game_id, &info, stamp);
                } else {
                    // With no item to read, the missing name lists make no difference: the game is
                    // stamped whatever `stamp` says and leaves the queue.
                    written = write_game_info(*conn, entry.game_id, nullptr);
                }
                // Leaving here skips the commit for this chunk, while the chunks committed before
                // it stay written.
                if (!written) return std::unexpected(written.error().message);
            }
            if (auto committed = tx->commit(); !committed) return std::unexpected(committed.error().message);
        }
        // A chunk that was given up counts too, so the progress moves on past it.
        progress.info_done.fetch_add(chunk.size());
        sleep(CHUNK_PAUSE);
    }
    return {};
}

}  // namespace velto::steam
