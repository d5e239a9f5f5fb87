// The organising jobs and their continuations.
#include "screens/menus/organize_jobs.hpp"

#include "logging/logging.hpp"
#include "screens/editor/editor.hpp"
#include "screens/home/recent_games.hpp"
#include "screens/library/library_view.hpp"
#include "screens/menus/menu_overlay.hpp"
#include "screens/screen_entries.hpp"
#include "storage/collections.hpp"
#include "storage/games.hpp"
#include "storage/library.hpp"
#include "ui/jobs.hpp"
#include "ui/main_view.hpp"
#include "ui/ui_state.hpp"
#include "ui/visible_range.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace velto::screens {

namespace {

using storage::Connection;
using storage::DbError;
using storage::ProfileGameChange;
using storage::Result;
using storage::Status;
using ui::menus::GameMenuData;

// Moves the library's reads and writes for the menus off the UI thread and applies their results
// to UiState when they come back. A starter copies what its job needs, the job opens its own
// connection, and a continuation reached through on_ui_state updates menus, lists and messages.
// Flag and membership writes from the game menu also share a record in the state, keyed by game
// and field or by collection and game, which holds the last saved value and one queued value. That
// record keeps writes with the same key in press order and tells a failed write what to show
// again.
constexpr std::size_t TAG_CHOICES = 40;

auto organize_log() { return logging::target("velto::ui::organize"); }

/// A change the library did not take: logged, and said in the footer in the same words.
void organize_failed(UiState& state, std::string_view what, const std::string& error) {
    // The same text goes to the log and the footer, so `what` has to read on from "couldn't", as
    // in "rename the collection".
    organize_log().warn("couldn't {}: {}", what, error);
    show_footer_notice(state, fmt::format("Couldn't {}: {}", what, error));
}

/// Runs `work` on a read-write connection of the library.
template <class Work>
auto with_library(const std::filesystem::path& path, Work work) -> decltype(work(std::declval<Connection&>())) {
    // The trailing return type is that of `work`, so a failure to open converts to the same Result
    // and reaches the continuation like any failure of the work itself. The connection is local to
    // this call, so `work` must return values that don't refer into it.
    auto conn = storage::open_library_db(path);
    if (!conn) return std::unexpected(conn.error());
    return work(*conn);
}

template <class Work>
auto with_library_read_only(const std::filesystem::path& path, Work work)
    -> decltype(work(std::declval<Connection&>())) {
    // Used by the jobs that only read. Work that writes has to go through with_library instead.
    auto conn = storage::open_library_read_only(path);
    if (!conn) return std::unexpected(conn.error());
    return work(*conn);
}

/// Runs `use` with the UI state when the UI thread still holds it.
template <class Use>
void on_ui_state(Use use) {
    // `use` is captured by reference, which is enough only because it is called before this
    // function returns.
    ui::with_ui_state([&](UiState& state) { use(state); });
}

// ---- the game menu

void game_menu_data_loaded(UiState& state, Result<GameMenuData> data) {
    if (!data) return organize_log().warn("couldn't open the quick menu: {}", data.error().message);
    // The read took time, and another overlay may have opened since the press. That overlay stays
    // and the data is dropped.
    if (state.overlay.tag != ui::OverlayKind::None) return;
    std::vector<MenuRow> rows{row::DetailsAndPlay{}, row::ToggleFavorite{}, row::GameStatus{}, row::ToggleHidden{}};
    // Only collections without rules get a row to tick, because membership of a smart collection
    // follows from its rules and not from a stored choice.
    for (const storage::Collection& collection : state.collections)
        if (!collection.rules) rows.emplace_back(row::CollectionMember{collection.id});
    rows.emplace_back(row::NewCollection{});
    // Clearing the whole menu state first drops what the previous menu left, such as its title,
    // selection or tag choices. The rows are built in a local vector, so the reset doesn't touch
    // them.
    state.menu = {};
    state.menu.rows = std::move(rows);
    state.menu.game = std::move(*data);
    state.overlay = {ui::OverlayKind::Menu, 0};
    refresh_menu_overlay(state);
    // The state holds the window weakly, so a window that has already gone simply gets no focus
    // change.
    if (ui::MainWindow* window = state.window.upgrade()) ui::main_view_focus_menu(*window);
}

// ---- flags

/// Writes one change on its own thread and hands the outcome to `done` on the UI thread.
void launch_flag_write(const UiState& state, std::int64_t game_id, ProfileGameChange change);

/// Shows `saved` in the open game menu again, when it is still the menu of that game.
void put_back(UiState& state, std::int64_t game_id, const ProfileGameChange& saved) {
    // The write may finish after the menu was closed, or when the menu of another game is open.
    // Changing the values then would show one game's flag on another.
    if (state.overlay.tag != ui::OverlayKind::Menu || !state.menu.game || state.menu.game->game_id != game_id) return;
    GameMenuData& game = *state.menu.game;
    std::visit(
        [&](const auto& field) {
            using Field = std::decay_t<decltype(field)>;
            // Exactly one branch can match the type held by the variant, so the other two values
            // in the menu stay as they are. A field type added to ProfileGameChange needs its own
            // branch here, since without one it compiles and changes nothing.
            if constexpr (std::is_same_v<Field, ProfileGameChange::Favorite>) game.favorite = field.on;
            if constexpr (std::is_same_v<Field, ProfileGameChange::Hidden>) game.hidden = field.on;
            if constexpr (std::is_same_v<Field, ProfileGameChange::Status>) game.status = field.status;
        },
        saved.field);
    refresh_menu_overlay(state);
}

// Ends one tracked write, in a fixed order: report the outcome, note the saved value, then start
// the queued change or drop the record. With favourite off, pressing on and then off sends "on"
// and queues "off". When "on" succeeds, the saved value becomes on and "off" is sent. If "off"
// then fails, the menu goes back to on, which is what the library holds.
void flag_written(UiState& state, std::int64_t game_id, ProfileGameChange change, Result<std::int64_t> outcome) {
    // The variant's index stands for the field, so favourite and hidden writes of one game have
    // separate records and don't wait for each other. It is read before `change` is moved from
    // further down.
    const auto key = std::make_pair(game_id, change.field.index());
    auto found = state.flag_writes.find(key);
    if (outcome) {
        reload_after_personal_change(state);
    } else {
        organize_log().warn("couldn't save that change: {}", outcome.error().message);
        show_status_message(state, "Couldn't save, and nothing was changed: " + outcome.error().message);
    }
    // Without a record there is no queued value to send and no saved value to return to, so
    // reporting the outcome was all there was to do.
    if (found == state.flag_writes.end()) return;
    ui::menus::PendingWrite<ProfileGameChange>& write = found->second;
    // Only a write that succeeded moves the saved value on. After a failure it still names what
    // the library last accepted.
    if (outcome) write.saved = std::move(change);
    if (write.queued) {
        // The queued change is taken out and the slot cleared before the launch, or the next
        // completion would send it again. The record stays in flight meanwhile, so a press during
        // this second write is queued too.
        ProfileGameChange next = std::move(*write.queued);
        write.queued.reset();
        return launch_flag_write(state, game_id, std::move(next));
    }
    // The value is moved out first because erasing the entry destroys it.
    const std::optional<ProfileGameChange> saved = std::move(write.saved);
    state.flag_writes.erase(found);
    // Reached only when nothing is queued, so the menu isn't set back while a newer choice is
    // still on its way.
    if (!outcome && saved) put_back(state, game_id, *saved);
}

// Sends one change without looking at the record, so callers must have marked it in flight. The
// worker and the continuation each hold a copy of the change: one to write, the other to store as
// the saved value. The library path is read here, before the job starts, so the worker never
// touches UiState.
void launch_flag_write(const UiState& state, std::int64_t game_id, ProfileGameChange change) {
    ui::start_job(
        [path = state.library_path(), game_id, change] {
            // The flag call takes a list of games, and the braces make a list of this one.
            return with_library(path, [&](Connection& conn) {
                return storage::set_profile_game_flag(conn, {game_id}, change);
            });
        },
        [game_id, change](Result<std::int64_t> outcome) mutable {
            on_ui_state([&](UiState& s) { flag_written(s, game_id, std::move(change), std::move(outcome)); });
        });
}

// ---- collections

void membership_written(UiState& state, std::int64_t collection, std::int64_t game_id, bool member, Status outcome) {
    // Follows the same steps as flag_written, with a bool for the change and the collection and
    // game as the key.
    const auto key = std::make_pair(collection, game_id);
    if (outcome) {
        // The visible list depends on this membership only while the library is filtered by this
        // collection. In other views the query isn't repeated.
        if (state.library_query.collection_id == collection) request_library_query(state);
    } else {
        organize_failed(state, "change the collection", outcome.error().message);
    }
    auto found = state.member_writes.find(key);
    if (found == state.member_writes.end()) return;
    ui::menus::PendingWrite<bool>& write = found->second;
    if (outcome) write.saved = member;
    if (write.queued) {
        // The latest choice is sent once the earlier write has finished, so two writes of one
        // membership can't overtake each other. The continuation comes back to this function with
        // `next` as its `member`, and the record stays in flight.
        const bool next = *write.queued;
        write.queued.reset();
        ui::start_job([path = state.library_path(), collection, game_id, next] {
            return with_library(path, [&](Connection& conn) { return set_collection_member(conn, collection, game_id, next); });
        }, [collection, game_id, next](Status done) {
            on_ui_state([&](UiState& s) { membership_written(s, collection, game_id, next, std::move(done)); });
        });
        return;
    }
    // Falls back to the opposite of the request that just ended when no saved value was recorded.
    const bool saved = write.saved.value_or(!member);
    state.member_writes.erase(found);
    if (outcome || !state.menu.game || state.menu.game->game_id != game_id || state.overlay.tag != ui::OverlayKind::Menu)
        return;
    // The write failed: the mark shows what the library still holds.
    std::vector<std::int64_t>& ids = state.menu.game->collections;
    // Both changes test for the id first, so it is neither added twice nor erased through the end
    // iterator. For example, adding succeeds and a queued removal fails: `saved` is true, and the
    // id is put back if the menu had dropped it.
    const auto at = std::ranges::find(ids, collection);
    if (saved && at == ids.end()) ids.push_back(collection);
    if (!saved && at != ids.end()) ids.erase(at);
    refresh_menu_overlay(state);
}

// Asks the database backend for the lists again after a collection was made, renamed or deleted.
// Nothing is sent while the state has no database handle.
void lists_changed(UiState& state) {
    if (state.db) backend::db_request_lists(*state.db);
}

}  // namespace

// Two reads make up the data, and the first that fails ends the call, so a menu is never filled
// with half of it.
Result<GameMenuData> read_game_menu_data(Connection& conn, std::int64_t game_id) {
    auto details = storage::load_game_details(conn, game_id);
    if (!details) return std::unexpected(details.error());
    auto collections = storage::collections_of_game(conn, game_id);
    if (!collections) return std::unexpected(collections.error());
    return GameMenuData{.title = std::move(details->title),
                        .collections = std::move(*collections),
                        .status = std::move(details->status),
                        .game_id = game_id,
                        .favorite = details->favorite,
                        .hidden = details->hidden};
}

// Without a game the result is the common tags alone. A game that can't be read fails the whole
// call and doesn't fall back to those.
Result<std::vector<std::string>> read_filter_choices(Connection& conn, std::optional<std::int64_t> game_id) {
    std::vector<std::string> choices;
    if (game_id) {
        auto details = storage::load_game_details(conn, *game_id);
        if (!details) return std::unexpected(details.error());
        if (details->tags) {
            // The view walks over the tag text, and each piece is copied into `choices`. For
            // "Puzzle, Co-op" the first cut is at 6 and gives "Puzzle", then 8 characters are
            // removed. No separator is found in "Co-op", so substr takes the rest and the loop
            // ends.
            std::string_view rest = *details->tags;
            for (;;) {
                const std::size_t cut = rest.find(", ");
                choices.emplace_back(rest.substr(0, cut));
                if (cut == std::string_view::npos) break;
                rest.remove_prefix(cut + 2);
            }
        }
    }
    auto common = storage::list_common_tags(conn, TAG_CHOICES);
    if (!common) return std::unexpected(common.error());
    // TAG_CHOICES goes to the query and isn't applied to the merged list, so the game's own tags
    // can come on top of it. The comparison is exact, so tags that differ in case both stay.
    for (std::string& tag : *common)
        if (std::ranges::find(choices, tag) == choices.end()) choices.push_back(std::move(tag));
    return choices;
}

// Asking for the state that is already stored isn't an error: OR IGNORE passes over a row that
// would break a uniqueness constraint, and a DELETE that matches no row still succeeds.
Status set_collection_member(Connection& conn, std::int64_t collection, std::int64_t game_id, bool member) {
    auto done = member ? conn.execute("INSERT OR IGNORE INTO collection_games (collection_id, game_id) VALUES (?, ?)",
                                      collection, game_id)
                       : conn.execute("DELETE FROM collection_games WHERE collection_id = ? AND game_id = ?",
                                      collection, game_id);
    if (!done) return std::unexpected(done.error());
    return {};
}

Result<std::string> create_collection_with(Connection& conn, std::string_view name,
                                           const std::optional<storage::Rules>& rules,
                                           std::optional<std::int64_t> game_id) {
    auto made = storage::create_collection(conn, name, rules);
    if (!made) return std::unexpected(made.error());
    // The membership row needs the id that the new collection was given, so it can only follow the
    // creation.
    if (game_id)
        if (auto added = set_collection_member(conn, made->id, *game_id, true); !added)
            return std::unexpected(added.error());
    // Returns the name from the created record and not the argument, so the notice shows it as
    // stored.
    return std::move(made->name);
}

Status delete_collection(Connection& conn, std::int64_t collection) {
    auto done = conn.execute("DELETE FROM collections WHERE id = ?", collection);
    if (!done) return std::unexpected(done.error());
    return {};
}

// The menu isn't opened here. That happens in game_menu_data_loaded, once the read has succeeded.
void start_game_menu_data_job(UiState& state, std::int64_t game_id) {
    ui::start_job(
        [path = state.library_path(), game_id] {
            return with_library_read_only(path, [&](Connection& conn) { return read_game_menu_data(conn, game_id); });
        },
        [](Result<GameMenuData> data) { on_ui_state([&](UiState& s) { game_menu_data_loaded(s, std::move(data)); }); });
}

// Starts a write at once or, while one for the same game and field is running, leaves the change
// for flag_written to send.
void write_menu_game_flag(UiState& state, std::int64_t game_id, ProfileGameChange wanted, ProfileGameChange before) {
    // try_emplace returns the existing record or makes an empty one, so one lookup serves the
    // first press and the later ones.
    auto [found, fresh] = state.flag_writes.try_emplace(std::make_pair(game_id, wanted.field.index()));
    ui::menus::PendingWrite<ProfileGameChange>& write = found->second;
    if (write.in_flight) {
        // A newer press replaces the queued one, so after on, off, on only the first and the last
        // are written. `before` is ignored here because it may be a value that hasn't been saved,
        // and the record already holds the one to return to.
        write.queued = std::move(wanted);
        return;
    }
    // Both have to be set before the launch, because flag_written depends on the saved value and
    // later presses look at the in-flight mark.
    write.saved = std::move(before);
    write.in_flight = true;
    launch_flag_write(state, game_id, std::move(wanted));
}

// Writes the change for all the games in one call, so there is one outcome and one message for the
// whole list.
void start_set_game_flag_job(UiState& state, std::vector<std::int64_t> game_ids, ProfileGameChange change,
                             std::optional<std::string> notice) {
    ui::start_job(
        [path = state.library_path(), game_ids = std::move(game_ids), change] {
            return with_library(path, [&](Connection& conn) { return storage::set_profile_game_flag(conn, game_ids, change); });
        },
        [notice = std::move(notice)](Result<std::int64_t> outcome) mutable {
            on_ui_state([&](UiState& s) {
                if (!outcome) {
                    organize_log().warn("couldn't save that change: {}", outcome.error().message);
                    return show_status_message(s, "Couldn't save, and nothing was changed: " + outcome.error().message);
                }
                reload_after_personal_change(s);
                // The notice is shown only after success and after the reload was asked for.
                // Callers that pass none get no message.
                if (notice) ui::show_notice(s, std::move(*notice));
            });
        });
}

// Fills the menu's tag choices some time after the call. If the read fails, the earlier choices
// stay and only the log tells of it.
void start_filter_choices_job(UiState& state, std::optional<std::int64_t> game_id) {
    ui::start_job(
        [path = state.library_path(), game_id] {
            return with_library_read_only(path, [&](Connection& conn) { return read_filter_choices(conn, game_id); });
        },
        [](Result<std::vector<std::string>> choices) {
            on_ui_state([&](UiState& s) {
                if (!choices) return organize_log().warn("couldn't list tags: {}", choices.error().message);
                s.menu.choices = std::move(*choices);
            });
        });
}

// The membership counterpart of write_menu_game_flag: one write per collection and game runs at a
// time, and the newest choice waits in the queue for membership_written.
void start_collection_membership_job(UiState& state, std::int64_t collection, std::int64_t game_id, bool member) {
    auto [found, fresh] = state.member_writes.try_emplace(std::make_pair(collection, game_id));
    ui::menus::PendingWrite<bool>& write = found->second;
    if (write.in_flight) {
        write.queued = member;
        return;
    }
    // No earlier value is passed in, so it is taken to be the opposite of the request, which holds
    // as long as callers only ask for a change from what is stored.
    write.saved = !member;
    write.in_flight = true;
    ui::start_job(
        [path = state.library_path(), collection, game_id, member] {
            return with_library(path, [&](Connection& conn) { return set_collection_member(conn, collection, game_id, member); });
        },
        [collection, game_id, member](Status outcome) {
            on_ui_state([&](UiState& s) { membership_written(s, collection, game_id, member, std::move(outcome)); });
        });
}

// The name, the rules and the optional game move into the job, since the caller's values may be
// gone by the time it runs.
void start_create_collection_job(UiState& state, std::string name, std::optional<storage::Rules> rules,
                                 std::optional<std::int64_t> game_id) {
    ui::start_job(
        [path = state.library_path(), name = std::move(name), rules = std::move(rules), game_id] {
            return with_library(path, [&](Connection& conn) { return create_collection_with(conn, name, rules, game_id); });
        },
        [](Result<std::string> stored) {
            on_ui_state([&](UiState& s) {
                if (!stored) return organize_failed(s, "make the collection", stored.error().message);
                // The collection rows of the game menu are built from the state's collections, so
                // the lists must be asked for again before a new one can appear there.
                lists_changed(s);
                show_footer_notice(s, fmt::format("Made the collection {}.", *stored));
            });
        });
}

// The stored name that comes back isn't used here, because the refreshed lists bring it to the
// screen.
void start_rename_collection_job(UiState& state, std::int64_t collection, std::string name) {
    ui::start_job(
        [path = state.library_path(), collection, name = std::move(name)] {
            return with_library(path, [&](Connection& conn) { return storage::rename_collection(conn, collection, name); });
        },
        [](Result<std::string> stored) {
            on_ui_state([&](UiState& s) {
                if (!stored) return organize_failed(s, "rename the collection", stored.error().message);
                lists_changed(s);
            });
        });
}

// The lists are refreshed only after the delete succeeded. On failure the collection stays on
// screen, as it does in the library.
void start_delete_collection_job(UiState& state, std::int64_t collection) {
    ui::start_job(
        [path = state.library_path(), collection] {
            return with_library(path, [&](Connection& conn) { return delete_collection(conn, collection); });
        },
        [](Status outcome) {
            on_ui_state([&](UiState& s) {
                if (!outcome) return organize_failed(s, "delete the collection", outcome.error().message);
                lists_changed(s);
            });
        });
}

void create_collection_job(UiState& state, std::string name, std::optional<storage::Rules> rules,
                           std::optional<std::int64_t> game_id) {
    start_create_collection_job(state, std::move(name), std::move(rules), game_id);
}

void rename_collection_job(UiState& state, std::int64_t collection_id, std::string name) {
    start_rename_collection_job(state, collection_id, std::move(name));
}

// Shared by single and batch flag writes, since a flag can change which games are listed as well
// as how they look. The grid model is reset before the visible range is updated, so the range is
// worked out against the emptied model and not the old pages.
void reload_after_personal_change(UiState& state) {
    if (state.grid_model) ui::grid_model::grid_model_reset(*state.grid_model, false);
    ui::update_visible_range(state, true);
    request_library_query(state);
    load_recent_games(state);
    refresh_editor_record(state);
}

}  // namespace velto::screens
