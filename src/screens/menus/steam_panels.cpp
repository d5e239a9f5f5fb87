// The Wishlist, Friends and Stats panels, their jobs and the store page of a wishlist game.
#include "screens/menus/steam_panels.hpp"

#include "screens/menus/menu_overlay.hpp"
#include "screens/menus/menu_rows.hpp"
#include "screens/screen_entries.hpp"
#include "steam/news_friends.hpp"
#include "steam/profile.hpp"
#include "storage/library.hpp"
#include "ui/jobs.hpp"
#include "ui/text_formats.hpp"
#include "ui/ui_state.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace velto::screens {

namespace {

// Opens the three Steam panels with a placeholder row and replaces their rows when a job delivers.
// A panel is known by its menu title, so each show function first checks that its own panel is
// still open and otherwise drops the result. The wishlist is filled twice, from the library and
// then from Steam, while the stats come from the library alone. Friends are fetched at opening and
// again on a timer, which stops itself once a tick finds the panel closed.
constexpr std::string_view WISHLIST = "Wishlist";
constexpr std::string_view FRIENDS = "Friends";
constexpr std::string_view STATS = "Stats";
constexpr std::string_view PRIVATE_ACHIEVEMENTS =
    "Steam keeps your game details private, so Velto can't read achievements. To change it: in Steam, click your "
    "name at the top, then Profile, then Edit Profile, then Privacy Settings, and set Game details to Public.";
// Covers two causes in one text, because a rejected request doesn't tell a private friends list
// from a key that was turned down.
constexpr std::string_view PRIVATE_FRIENDS =
    "Steam keeps your friends list private, or the key was turned down. To share it: in Steam, open your Profile, "
    "then Edit Profile, then Privacy Settings, and set Friends List to Public.";

// The title is what identifies a panel, so open_menu and this check must use the same constant. A
// game's menu is ruled out separately, since it shares the overlay kind.
bool panel_open(const UiState& state, std::string_view title) {
    return state.overlay.tag == ui::OverlayKind::Menu && !state.menu.game && state.menu.title == title;
}

// Puts `rows` in the open panel, the focus kept on its row number where the list still reaches.
void replace_rows(UiState& state, std::vector<MenuRow> rows) {
    state.menu.rows = std::move(rows);
    // With row 7 selected and 3 new rows, the selection becomes 2. An empty list is handled first
    // because size() - 1 is unsigned and would wrap to a huge number.
    state.menu.selected = state.menu.rows.empty() ? 0 : std::min<std::uint64_t>(state.menu.selected, state.menu.rows.size() - 1);
    refresh_menu_overlay(state);
}

// Makes a row that only shows text. The value may be left out for messages that fill the row by
// themselves.
MenuRow info(std::string label, std::string value = {}) { return row::Info{std::move(label), std::move(value)}; }

// Negative counts become 0 before the cast, since -1 as an unsigned 64-bit number would read as
// 18446744073709551615.
std::string count_text(std::int64_t n) { return ui::format_count(static_cast<std::uint64_t>(std::max<std::int64_t>(n, 0))); }

// A key that isn't in STATUSES is shown as it is, so its count still appears in the stats.
std::string status_name(const std::string& key) {
    for (const StatusName& status : STATUSES)
        if (status.key == key) return std::string(status.label);
    return key;
}

// Fetches from Steam, stores the list and returns it as read back from the library. The different
// error types of the steps are all turned into text, which the panel shows as one row.
std::expected<std::vector<steam::WishlistItem>, std::string> fresh_wishlist(const std::filesystem::path& library,
                                                                          const std::string& profile) {
    auto credentials = steam::steam_web_credentials(profile);
    if (!credentials) return std::unexpected(credentials.error());
    auto fetched = steam::steam_wishlist(*credentials->client, credentials->key, credentials->steamid);
    if (!fetched) return std::unexpected(fetched.error().text());
    // The library is opened only after Steam has answered, so no connection is held during the
    // network request and a failed fetch leaves the stored list alone.
    auto conn = storage::open_library_db(library);
    if (!conn) return std::unexpected(conn.error().message);
    if (auto written = steam::write_wishlist(*conn, *fetched); !written) return std::unexpected(written.error().message);
    // Reading back through load_wishlist gives this list the same form and order as the stored one
    // shown just before it.
    auto loaded = steam::load_wishlist(*conn);
    if (!loaded) return std::unexpected(loaded.error().message);
    return std::move(*loaded);
}

void start_wishlist_job(UiState& state) {
    // Uses spawn_job directly because this job delivers two results, while start_job hands over
    // one. The path and the profile are copied here, on the calling side, so the worker doesn't
    // read the state.
    ui::detail::spawn_job([library = state.library_path(), profile = state.app_settings.steam_profile] {
        // The stored list first, at once; then Steam's.
        storage::Result<std::vector<steam::WishlistItem>> stored = [&]() -> storage::Result<std::vector<steam::WishlistItem>> {
            auto conn = storage::open_library_read_only(library);
            if (!conn) return std::unexpected(conn.error());
            return steam::load_wishlist(*conn);
        }();
        // Posted before the network request begins, so a slow or failing answer from Steam doesn't
        // hold back the list that is already known. A stored list that can't be read counts as
        // empty.
        ui::post_to_ui([stored = std::move(stored)] {
            ui::with_ui_state([&](UiState& s) { show_wishlist(s, stored ? *stored : std::vector<steam::WishlistItem>{}, std::nullopt); });
        });
        auto fresh = fresh_wishlist(library, profile);
        ui::post_to_ui([fresh = std::move(fresh)] {
            ui::with_ui_state([&](UiState& s) {
                if (fresh) return show_wishlist(s, *fresh, std::nullopt);
                // The empty list passed along is ignored, since show_wishlist looks at the error
                // first and keeps the rows already on screen.
                show_wishlist(s, {}, fresh.error());
            });
        });
    });
}

// Needs only a read-only connection. show_stats gets the Result whole, so a failure becomes a row
// in the panel.
void start_stats_job(UiState& state) {
    ui::start_job(
        [library = state.library_path()]() -> storage::Result<storage::LibraryStats> {
            auto conn = storage::open_library_read_only(library);
            if (!conn) return std::unexpected(conn.error());
            return storage::library_stats(*conn);
        },
        [](storage::Result<storage::LibraryStats> stats) { ui::with_ui_state([&](UiState& s) { show_stats(s, stats); }); });
}

}  // namespace

// The checks run from least to most known. A price of "9.99" with a discount of 50 and an original
// price of "19.99" gives "9.99, 50% off (was 19.99)". Without the original price the bracket is
// left out, and a discount below 1 shows the price alone.
std::string wishlist_price_text(const steam::WishlistItem& item) {
    if (!item.price) return "Not for sale";
    if (item.discount < 1) return *item.price;
    if (!item.original_price) return fmt::format("{}, {}% off", *item.price, item.discount);
    return fmt::format("{}, {}% off (was {})", *item.price, item.discount, *item.original_price);
}

// Builds the rows without touching the state, so the result depends only on the two arguments.
std::vector<MenuRow> stats_rows(const storage::Result<storage::LibraryStats>& stats, bool achievements_private) {
    std::vector<MenuRow> rows;
    if (!stats) {
        rows.push_back(info("Couldn't count: " + stats.error().message));
    } else {
        const storage::LibraryStats& s = *stats;
        rows.push_back(info("Games", count_text(s.games)));
        rows.push_back(info("Installed", count_text(s.installed)));
        rows.push_back(info("Played", count_text(s.played)));
        rows.push_back(info("Time played", ui::format_play_time(s.play_minutes).value_or("None yet")));
        // A library without known achievements gets no row, which avoids showing "0 of 0".
        if (s.achievements_total >= 1)
            rows.push_back(info("Achievements", fmt::format("{} of {}", count_text(s.achievements_unlocked), count_text(s.achievements_total))));
        if (s.wishlist > 0) rows.push_back(info("On your wishlist", count_text(s.wishlist)));
        // The game, status, platform and store rows keep the order in which library_stats returned
        // them. Nothing is sorted here.
        for (const auto& game : s.most_played)
            rows.push_back(info("Most played: " + game.text, ui::format_play_time(game.value).value_or("")));
        for (const auto& status : s.statuses) rows.push_back(info("Status: " + status_name(status.text), count_text(status.value)));
        for (const auto& platform : s.platforms) rows.push_back(info("Platform: " + platform.text, count_text(platform.value)));
        for (const auto& store : s.stores) rows.push_back(info("Store: " + store.text, count_text(store.value)));
    }
    // Added after a failed count as well, since the privacy setting is worth knowing either way.
    if (achievements_private) rows.push_back(info(std::string(PRIVATE_ACHIEVEMENTS)));
    return rows;
}

// Called for the stored list and again for Steam's answer, each time replacing all the rows.
void show_wishlist(UiState& state, const std::vector<steam::WishlistItem>& items, const std::optional<std::string>& error) {
    if (!panel_open(state, WISHLIST)) return;
    std::vector<MenuRow> rows;
    if (error) {
        rows.push_back(info(*error));
        // After an error the games already shown are kept below the message. Only PanelItem rows
        // are copied, so the loading text or an earlier message doesn't stay with them.
        for (const MenuRow& shown : state.menu.rows)
            if (std::holds_alternative<row::PanelItem>(shown)) rows.push_back(shown);
    } else if (items.empty()) {
        rows.push_back(info("Your wishlist is empty, or Steam keeps it private."));
    } else {
        // Each row carries the app id, which is what open_store_page needs to build its link. It
        // is narrowed to 32 bits to fit the row.
        for (const steam::WishlistItem& item : items)
            rows.emplace_back(row::PanelItem{item.name, wishlist_price_text(item), static_cast<std::int32_t>(item.appid)});
    }
    replace_rows(state, std::move(rows));
}

// A failure replaces the friends listed so far with its message, unlike the wishlist, which keeps
// its games.
void show_friends(UiState& state, const std::expected<std::vector<steam::SteamFriend>, std::string>& friends) {
    if (!panel_open(state, FRIENDS)) return;
    std::vector<MenuRow> rows;
    if (!friends) {
        rows.push_back(info(friends.error()));
    } else if (friends->empty()) {
        rows.push_back(info("No friends to show yet."));
    } else {
        for (const steam::SteamFriend& person : *friends) rows.push_back(info(person.name, person.status));
    }
    replace_rows(state, std::move(rows));
}

// The privacy flag is read when the result arrives and not when the panel was opened, so a change
// in between is taken into account.
void show_stats(UiState& state, const storage::Result<storage::LibraryStats>& stats) {
    if (!panel_open(state, STATS)) return;
    replace_rows(state, stats_rows(stats, state.achievements_private));
}

// Runs at opening and on each tick with the panel open. The profile is copied from the settings
// every time, so a changed setting counts from the next load.
void load_friends(UiState& state) {
    ui::start_job(
        [profile = state.app_settings.steam_profile]() -> std::expected<std::vector<steam::SteamFriend>, std::string> {
            auto credentials = steam::steam_web_credentials(profile);
            if (!credentials) return std::unexpected(credentials.error());
            auto friends = steam::steam_friends(*credentials->client, credentials->key, credentials->steamid);
            if (friends) return std::move(*friends);
            // This one kind of error is replaced by instructions the person can act on. Other
            // errors keep Steam's own text.
            if (friends.error().kind == steam::SteamWebError::Kind::KeyRejected) return std::unexpected(std::string(PRIVATE_FRIENDS));
            return std::unexpected(friends.error().text());
        },
        [](std::expected<std::vector<steam::SteamFriend>, std::string> friends) {
            ui::with_ui_state([&](UiState& s) { show_friends(s, friends); });
        });
}

// Closing the panel doesn't stop the timer. The next tick notices that it is closed, stops the
// timer and makes no request.
void friends_refresh_tick(UiState& state) {
    if (panel_open(state, FRIENDS)) return load_friends(state);
    if (state.friends_timer) state.friends_timer->stop();
}

// Each case opens the panel before starting its job, because the show functions accept rows only
// for a panel whose title is already in place. The placeholder row stays until the first result
// arrives.
void open_steam_panel(UiState& state, std::uint8_t entry) {
    switch (entry) {
    case 2:
        open_menu(state, std::string(WISHLIST),
                  {"Games on sale come first. A opens the game's store page in Steam. B closes.",
                   "Games on sale come first. Enter opens the game's store page in Steam. Escape closes."},
                  {info("Loading your wishlist…")});
        return start_wishlist_job(state);
    case 3:
        open_menu(state, std::string(FRIENDS),
                  {"Updates every two minutes while open. B closes.",
                   "Updates every two minutes while open. Escape closes."},
                  {info("Asking Steam…")});
        // The first load is started directly, so the list doesn't wait for a whole timer interval.
        load_friends(state);
        if (state.friends_timer)
            state.friends_timer->start(true, FRIENDS_REFRESH, [] { ui::with_ui_state(friends_refresh_tick); });
        return;
    case 4:
        open_menu(state, std::string(STATS), {"B closes.", "Escape closes."}, {info("Counting…")});
        return start_stats_job(state);
    // Entries without a panel here are ignored, and the current overlay stays.
    default: return;
    }
}

void open_store_page(UiState& state, std::int32_t app_id) {
    // The link opener is optional in the state. Without one, the press does nothing.
    if (!state.open_link) return;
    if (auto opened = state.open_link(fmt::format("steam://store/{}", app_id)); !opened) show_status_message(state, opened.error());
}

}  // namespace velto::screens
