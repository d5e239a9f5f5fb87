// Opening and filling the Play details screen, its facts and size texts, the news line and the
// one-time refresh of Steam's install states.
#include "screens/details/details.hpp"

#include "launch/launch_action.hpp"
#include "net/http_client.hpp"
#include "screens/details/details_actions.hpp"
#include "screens/library/install_refresh.hpp"
#include "screens/menus/menu_rows.hpp"
#include "steam/web.hpp"
#include "ui/jobs.hpp"
#include "ui/library_results.hpp"
#include "ui/main_view.hpp"
#include "ui/text_formats.hpp"
#include "ui/ui_state.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velto::screens {

namespace {

using ui::OverlayKind;

// fill_details_screen also compares the status line with this text, to tell it from a message an
// action left there.
constexpr const char* NO_START = "Velto doesn't know how to start this game yet.";

QString q(const std::string& text) { return QString::fromStdString(text); }

std::string subtitle_of(const storage::GameRow& row) {
    return fmt::format("{} · {}", row.platform, row.release_year ? std::to_string(*row.release_year) : "Unknown year");
}

// Tag and game must both match. Another game's details, or the cover picker opened over this game,
// count as not showing.
bool details_show(const UiState& state, std::int64_t game) {
    return state.overlay == OverlayKind{OverlayKind::Details, game};
}

// The record also brings the game's row and cover while the screen has either still to show.
void request_details(UiState& state, std::int64_t game) {
    if (state.db)
        backend::db_request_details_for_screen(*state.db, game, state.installed_folders,
                                               state.details.placeholder || state.details.cover_missing);
}

// The game's row, when the grid has it cached by now.
std::optional<storage::GameRow> cached_row_of(const UiState& state, std::int64_t game) {
    // The grid may not know the game, or may know its position without holding its row; either way
    // there is no row.
    if (!state.grid_model) return std::nullopt;
    const auto index = ui::grid_model::grid_model_index_of(*state.grid_model, game);
    if (!index) return std::nullopt;
    return ui::grid_model::grid_model_cached_row(*state.grid_model, *index);
}

// A publisher with the same name as the developer is not repeated. With neither known the line is
// empty, and facts_block leaves it out.
std::string maker_line(const storage::GameDetails& d) {
    if (!d.developer) return d.publisher ? "Published by " + *d.publisher : std::string();
    if (!d.publisher || *d.publisher == *d.developer) return "Made by " + *d.developer;
    return fmt::format("Made by {} · Published by {}", *d.developer, *d.publisher);
}

// When the minutes give no play time text, the last played date stands alone; with neither the
// line is empty.
std::string play_line(const storage::GameDetails& d) {
    const auto played = ui::format_play_time(d.play_minutes);
    if (played) {
        if (d.last_played) return fmt::format("Played {}, last on {}", *played, ui::format_date(*d.last_played, false));
        return "Played " + *played;
    }
    if (d.last_played) return "Last played " + ui::format_date(*d.last_played, false);
    return {};
}

// Parts are collected first and joined afterwards, so a missing one leaves no stray separator. A
// beaten game with 12 hours to beat and nothing else reads "Yours: Beaten · about 12 hours to
// beat". A status outside the four adds nothing.
std::string yours_line(const storage::GameDetails& d) {
    std::vector<std::string> parts;
    if (d.status) {
        if (*d.status == "unplayed") parts.emplace_back("Unplayed");
        else if (*d.status == "playing") parts.emplace_back("Playing");
        else if (*d.status == "beaten") parts.emplace_back("Beaten");
        else if (*d.status == "gave_up") parts.emplace_back("Gave up");
    }
    if (d.stars) parts.push_back(stars_text(*d.stars));
    if (d.hours_to_beat) parts.push_back(fmt::format("about {} hours to beat", *d.hours_to_beat));
    if (d.hidden) parts.emplace_back("hidden");
    if (parts.empty()) return {};
    return "Yours: " + fmt::format("{}", fmt::join(parts, " · "));
}

std::string reviews_line(const storage::GameDetails& d) {
    if (!d.review_label) return {};
    // The figures appear only when both are there; otherwise the label stands alone. A negative
    // count is raised to 0 before the cast, which would turn -1 into an enormous number.
    if (d.review_percent && d.review_count)
        return fmt::format("Steam reviews: {} ({}% of {} reviews)", *d.review_label, *d.review_percent,
                           ui::format_count(static_cast<std::uint64_t>(std::max<std::int64_t>(*d.review_count, 0))));
    return "Steam reviews: " + *d.review_label;
}

// Only the exact state "installed" counts, so a copy whose state is "unknown" is treated as not
// installed.
bool is_installed(const storage::LaunchTarget& t) { return t.install_state == "installed"; }

// The empty text is ruled out first, because all_of is true for an empty range.
bool all_digits(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// Unicode white space at the front: ASCII spaces and controls, NEL, NBSP and the General Punctuation
// spaces, line and paragraph separators, the ideographic space.
std::string trim_leading_white_space(std::string text) {
    std::size_t at = 0;
    while (at < text.size()) {
        // Plain char may be signed, which would make the bytes of longer characters negative and
        // spoil the range comparison below.
        const auto c = static_cast<unsigned char>(text[at]);
        if (c == ' ' || (c >= '\t' && c <= '\r')) { ++at; continue; }
        const std::string_view rest = std::string_view(text).substr(at);
        static constexpr std::string_view WIDE[] = {"\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\xA8",
                                                    "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};
        std::size_t skip = 0;
        // No entry is the start of another, so at most one matches, and `skip` is its whole
        // length. Moving on by whole characters keeps the cut from landing inside one.
        for (std::string_view w : WIDE)
            if (rest.starts_with(w)) skip = w.size();
        // U+2000 to U+200A.
        if (skip == 0 && rest.size() >= 3 && static_cast<unsigned char>(rest[0]) == 0xE2 &&
            static_cast<unsigned char>(rest[1]) == 0x80 && static_cast<unsigned char>(rest[2]) >= 0x80 &&
            static_cast<unsigned char>(rest[2]) <= 0x8A)
            skip = 3;
        if (skip == 0) break;
        at += skip;
    }
    // When the text is nothing but white space, `at` equals its size, for which substr gives an
    // empty string.
    return text.substr(at);
}

// Loads one news item away from the UI thread. The job takes only the app number, and the game id
// travels with the result so news_loaded can tell whether that game is still on screen. A failed
// client, a failed request and an empty answer all end as no item, which leaves the news line
// blank.
void start_steam_news(UiState& state, std::int64_t game, std::uint32_t app) {
    ui::start_job(
        [app]() -> std::optional<steam::NewsItem> {
            auto http = net::build_http_client();
            if (!http) return std::nullopt;
            auto news = steam::steam_news(**http, app, 1);
            if (!news || news->empty()) return std::nullopt;
            return news->front();
        },
        [game](std::optional<steam::NewsItem> item) {
            ui::with_ui_state([&](UiState& s) { news_loaded(s, game, item); });
        });
    (void)state;
}

}  // namespace

std::string size_text(std::uint64_t bytes) {
    // The byte count is capped at the largest signed 64-bit value before it becomes a double.
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // Sizes count in steps of 1024: 1,610,612,736 bytes are 1536 MB and read "1.5 GB".
    const double megabytes = static_cast<double>(std::min(bytes, largest)) / 1'048'576.0;
    if (megabytes >= 1024) return fmt::format("{:.1f} GB", megabytes / 1024);
    // Below 1024 MB the size is rounded to whole megabytes and never falls under 1, so 0 bytes
    // read "1 MB". The limit is tested before rounding, so 1023.6 MB reads "1024 MB".
    return fmt::format("{} MB", std::max<long long>(std::llround(megabytes), 1));
}

// Only the listed codes are reworded; any other value is shown as the library holds it. A Steam
// copy with both values unknown reads "Steam: ownership unknown, install status unknown".
std::string store_copy_line(const storage::LaunchTarget& t) {
    const std::string owned = t.entitlement == "unknown" ? "ownership unknown" : t.entitlement;
    const std::string install = t.install_state == "unknown"         ? "install status unknown"
                                : t.install_state == "not_installed" ? "not installed"
                                                                     : t.install_state;
    return fmt::format("{}: {}, {}", t.source, owned, install);
}

// The edition comes first, then one line per copy in the record's order. With neither the text is
// empty.
std::string install_lines(const storage::GameDetails& details) {
    std::vector<std::string> lines;
    if (details.edition) lines.push_back(*details.edition);
    for (const storage::LaunchTarget& t : details.launch_targets) lines.push_back(store_copy_line(t));
    return fmt::format("{}", fmt::join(lines, "\n"));
}

std::string facts_block(const storage::GameDetails& d, const std::optional<backend::db_result::DriveSpace>& drive) {
    std::vector<std::string> lines;
    // The helper lines return an empty text when they have nothing to say; dropping those here
    // keeps blank lines out of the block.
    const auto add = [&lines](std::string line) {
        if (!line.empty()) lines.push_back(std::move(line));
    };
    add(maker_line(d));
    if (d.release_date) add("Released " + ui::format_date(*d.release_date, false));
    if (d.series) add("Series: " + *d.series);
    if (d.players) add("Players: " + *d.players);
    if (d.tags) add("Tags: " + *d.tags);
    add(play_line(d));
    // The size comes from the first installed copy that has one. A size on a copy that isn't
    // installed is passed over, and sizes of several copies are not added up.
    const auto sized = std::ranges::find_if(d.launch_targets, [](const storage::LaunchTarget& t) {
        return is_installed(t) && t.size_bytes.has_value();
    });
    if (sized != d.launch_targets.end())
        add(fmt::format("Takes {} on disk", size_text(static_cast<std::uint64_t>(std::max<std::int64_t>(*sized->size_bytes, 0)))));
    add(yours_line(d));
    if (d.notes) add("Your notes: " + *d.notes);
    // A total of 0 is left out, so no game reads "0 of 0".
    if (d.achievements && d.achievements->second > 0)
        add(fmt::format("Achievements: {} of {}", d.achievements->first, d.achievements->second));
    add(reviews_line(d));
    std::string block = fmt::format("{}", fmt::join(lines, "\n"));
    // The line brings its own line break, because it is added after the others are joined.
    if (drive) block += fmt::format("\nFree space on its drive: {} of {}", size_text(drive->available), size_text(drive->total));
    // If the drive's line is the only one, the block would start with that line break; the trim
    // takes it off.
    return trim_leading_white_space(std::move(block));
}

// A Steam copy whose key is not a number that fits 32 bits is passed over, and the search goes on
// to the next copy.
std::optional<std::uint32_t> steam_app_of(std::span<const storage::LaunchTarget> targets) {
    for (const storage::LaunchTarget& t : targets)
        if (t.source == "Steam")
            if (auto app = steam::parse_decimal_u32(t.source_key)) return app;
    return std::nullopt;
}

// The key goes into the link as it stands, so only an installed copy with an all-digit key gives
// one. Others are skipped, and no fitting copy means no link.
std::optional<std::string> steam_uninstall_link(std::span<const storage::LaunchTarget> targets) {
    for (const storage::LaunchTarget& t : targets)
        if (t.source == "Steam" && is_installed(t) && all_digits(t.source_key)) return "steam://uninstall/" + t.source_key;
    return std::nullopt;
}

std::string news_text(const steam::NewsItem& item) {
    return fmt::format("Latest news, {}: {}. {}", ui::format_date(item.date, false), item.title, item.text);
}

void news_loaded(UiState& state, std::int64_t game, const std::optional<steam::NewsItem>& item) {
    if (!details_show(state, game)) return;
    // No item clears the line instead of leaving the old text there.
    if (ui::MainWindow* window = state.window.upgrade())
        window->state().set_details_news(item ? q(news_text(*item)) : QString());
}

// Switches the state and window to the game at a grid position. What the last game left is cleared
// first, then the record is requested, and the screen opens with whatever the grid already holds.
// The rest comes through details_screen_arrived or details_screen_failed.
void open_game_details(UiState& state, std::uint64_t index) {
    if (!state.grid_model) return;
    const auto [ids, count] = ui::grid_model::grid_model_ids(*state.grid_model);
    // The position must be inside both the model's count and the id list before the list is read.
    if (index >= count || index >= ids->size()) return;
    const std::int64_t id = (*ids)[index];

    state.selection = index;
    state.overlay = {OverlayKind::Details, id};
    // The previous game's launch action, folders and links go at once; otherwise a button pressed
    // while the record loads could act on the wrong game.
    state.launch_action.reset();
    state.watch_folder.reset();
    ui::DetailsState& details = state.details;
    details.folder.reset();
    details.folder_store.clear();
    details.uninstall_link.reset();
    details.steam_app.reset();
    details.screenshots.clear();
    details.action_focus = 0;
    // The next record then counts as the first one, which is what starts the news job and rebuilds
    // the actions.
    details.seen = false;
    details.read_failed = false;
    const std::optional<storage::GameRow> row = ui::grid_model::grid_model_cached_row(*state.grid_model, index);
    details.placeholder = !row.has_value();
    // Looked at, not used: the lookup leaves the cache's order alone.
    const auto cached = state.grid_model->covers.find(id);
    // A cache entry may exist without a decoded image, so finding the id is not enough.
    const QImage* cover = cached != state.grid_model->covers.end() && cached->second.image ? &*cached->second.image
                                                                                            : nullptr;
    // A game the grid has not shown yet ("Surprise me", or Manage mode, which decodes no covers) has
    // no decoded cover: the screen asks for its own with the record.
    details.cover_missing = cover == nullptr;

    // Must come after `placeholder` and `cover_missing` are set: request_details reads both to
    // decide whether the record should bring the row and cover along.
    request_details(state, id);
    start_install_state_refresh(state);

    ui::MainWindow* window = state.window.upgrade();
    if (!window) {
        refresh_details_actions(state);
        return;
    }
    ui::MainWindowState& props = window->state();
    props.set_details_game_index(static_cast<int>(index));
    // Without a cached row the title reads "Loading" until the record or its failure replaces it.
    props.set_details_title(row ? q(row->title) : QStringLiteral("Loading"));
    props.set_details_subtitle(row ? q(subtitle_of(*row)) : QString());
    props.set_details_cover_image(cover ? *cover : QImage());
    props.set_details_description(QStringLiteral("Loading details"));
    props.set_details_has_backdrop(false);
    props.set_details_has_logo(false);
    props.set_details_install_lines({});
    props.set_details_play_label({});
    props.set_details_status({});
    refresh_details_actions(state);
    props.set_details_platforms({});
    props.set_details_facts({});
    props.set_details_news({});
    // The screen opens only after each text was replaced or emptied, so the last game's details
    // never show under the new title.
    props.set_details_open(true);
    ui::main_view_focus_details(*window);
}

// Applies a record to the state first and the window second, so the launch action and folders are
// right even without a window. It runs for the first record and for every refill, and the caller
// has checked that the game is still shown.
void fill_details_screen(UiState& state, const backend::db_result::Details& arrived) {
    const storage::GameDetails& d = arrived.details;
    ui::DetailsState& details = state.details;
    // True once per opening. A refill finds `seen` set and neither clears the actions nor fetches
    // the news again.
    const bool first = !details.seen;
    details.seen = true;
    if (first) {
        details.actions.clear();
        // The overlay's payload is used as the game id for the news, and it is that only while the
        // overlay is Details.
        if (auto app = steam_app_of(d.launch_targets); app && state.overlay.tag == OverlayKind::Details)
            start_steam_news(state, state.overlay.payload, *app);
    }
    state.launch_action = launch::launch_action_for_target(d.launch_targets);
    // Folder, store name and watched folder are set together from one lookup, so they agree;
    // without an install folder all three are emptied.
    const auto folder = launch::install_folder_for_targets(d.launch_targets, state.installed_folders);
    details.folder = folder ? std::optional(folder->folder) : std::nullopt;
    details.folder_store = folder ? folder->store : std::string();
    state.watch_folder = details.folder;
    details.steam_app = steam_app_of(d.launch_targets);
    details.uninstall_link = steam_uninstall_link(d.launch_targets);
    // The list is rebuilt on each record, so a refill doesn't add the same pictures twice. The
    // library's paths are joined to the data folder.
    details.screenshots.clear();
    for (const std::string& shot : d.screenshots) details.screenshots.push_back(state.data_dir / shot);
    // Refreshed after the launch action, folder, link, app and screenshots above are in place, and
    // before the window test.
    refresh_details_actions(state);

    ui::MainWindow* window = state.window.upgrade();
    if (!window) return;
    ui::MainWindowState& props = window->state();
    if (state.launch_action) {
        props.set_details_play_label(q(std::string(state.launch_action->label)));
        // A refill keeps what the last action reported ("Starting it…", the greeting after a run).
        if (first || props.details_status() == QString::fromUtf8(NO_START)) props.set_details_status({});
    } else {
        // With no way to start the game the label is emptied and the notice replaces whatever the
        // status said. Once a later record brings a launch action, the comparison above recognises
        // the notice and removes it.
        props.set_details_play_label({});
        props.set_details_status(QString::fromUtf8(NO_START));
    }
    props.set_details_install_lines(q(install_lines(d)));
    QList<ui::GameBadge> badges;
    for (ui::BadgeItem& badge : ui::game_badges(d)) badges.append(std::move(badge));
    props.set_details_platforms(std::move(badges));
    props.set_details_facts(q(facts_block(d, arrived.drive)));
    props.set_details_description(d.description ? q(*d.description) : QStringLiteral("No description yet."));
    // A game whose row was not cached when the screen opened takes its title, year and cover from
    // the record, so the title does not read "Loading" for as long as the screen shows it.
    if (details.placeholder && arrived.row) {
        props.set_details_title(q(arrived.row->title));
        props.set_details_subtitle(q(subtitle_of(*arrived.row)));
        details.placeholder = false;
    }
    // The flag falls as soon as a row has come, even without a cover, so a game that has none
    // doesn't have the row and cover read again at every refill.
    if (details.cover_missing && arrived.row) {
        if (arrived.cover) props.set_details_cover_image(*arrived.cover);
        details.cover_missing = false;
    }
}

// The entry point for records read from the library. One for a game the player has since left is
// dropped here, before it can change the state.
void details_screen_arrived(UiState& state, const backend::db_result::Details& arrived) {
    if (!details_show(state, arrived.game_id)) return;
    fill_details_screen(state, arrived);
    ui::MainWindow* window = state.window.upgrade();
    if (!window) return;
    ui::MainWindowState& props = window->state();
    // Backdrop and logo are set on every record, so one without them hides what an earlier record
    // showed.
    props.set_details_has_backdrop(arrived.background.has_value());
    if (arrived.background) props.set_details_backdrop_image(*arrived.background);
    props.set_details_has_logo(arrived.logo.has_value());
    if (arrived.logo) props.set_details_logo_image(*arrived.logo);
}

void details_screen_failed(UiState& state, std::int64_t game, const std::string& message) {
    if (!details_show(state, game) || state.details.seen) return;  // a refill keeps what was read before
    // `seen` stays false, so a record that still arrives later is treated as the first.
    state.details.read_failed = true;
    ui::MainWindow* window = state.window.upgrade();
    if (!window) return;
    ui::MainWindowState& props = window->state();
    if (state.details.placeholder) {
        // The grid may have cached the row since the screen opened. If not, the title is emptied
        // so it stops reading "Loading"; `placeholder` stays set, so a later record can still
        // supply it.
        const std::optional<storage::GameRow> row = cached_row_of(state, game);
        props.set_details_title(row ? q(row->title) : QString());
        props.set_details_subtitle(row ? q(subtitle_of(*row)) : QString());
    }
    props.set_details_description({});
    props.set_details_status(q(ui::library_read_failure(message)));
}

// Nothing on the screen is reset: the texts shown stay until the new record arrives. A game that
// isn't on screen is not read at all.
void request_details_refill(UiState& state, std::int64_t game) {
    if (details_show(state, game)) request_details(state, game);
}

}  // namespace velto::screens
