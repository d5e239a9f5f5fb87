// The cover picker. Every search carries its game and a number: opening the picker empties the
// candidates and raises the number, so a late or foreign result never fills it, and a save always
// goes to the game the shown candidates were found for.
#include "screens/art/cover_picker.hpp"

#include "net/http_client.hpp"
#include "platform/keychain.hpp"
#include "screens/art/cover_previews.hpp"
#include "screens/home/recent_games.hpp"
#include "screens/screen_entries.hpp"
#include "steam/art_files.hpp"
#include "storage/library.hpp"
#include "ui/jobs.hpp"
#include "ui/main_view.hpp"
#include "ui/ui_state.hpp"
#include "ui/visible_range.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace velto::screens {

namespace {

using ui::MainWindow;
using ui::OverlayKind;

// SteamGridDB is asked for at most this many covers. Previews are fetched one after another, so
// the number also bounds how many downloads pass before the first tile shows.
constexpr std::size_t MOST_COVERS = 12;

// Both halves are needed: closing the picker leaves its game_id in place, so the id alone doesn't
// tell whether the picker is still open.
bool picker_shows(const UiState& state, std::int64_t game_id) {
    return state.overlay.tag == OverlayKind::CoverPicker && state.details.cover_picker.game_id == game_id;
}

void set_picker_status(UiState& state, const std::string& text) {
    if (MainWindow* window = state.window.upgrade()) window->state().set_cover_picker_status(QString::fromStdString(text));
}

// The overlay goes back to Details with the picker's own game as payload, since the details screen
// takes records only while the overlay names their game. Candidates and search number stay; a
// search still running is dropped because the overlay is no longer the picker.
void close_picker(UiState& state) {
    state.overlay = {OverlayKind::Details, state.details.cover_picker.game_id};
    if (MainWindow* window = state.window.upgrade()) {
        window->state().set_cover_picker_open(false);
        ui::main_view_focus_details(*window);
    }
}

// The state's focus and the window's index are set together: Confirm reads the first, the player
// sees the second. Callers keep the value in range; it is not checked here.
void set_focus(UiState& state, std::uint64_t focus) {
    state.details.cover_picker.focus = focus;
    if (MainWindow* window = state.window.upgrade()) window->state().set_cover_index(static_cast<int>(focus));
}

// Runs as a job away from the UI thread, so it builds its own HTTP client and opens its own
// library connection instead of using those of the state. Each failure comes back as text for the
// picker's status line.
std::expected<void, std::string> save_cover(const std::filesystem::path& data, const std::string& address,
                                            std::int64_t game_id, std::uint32_t app) {
    // The search only checked the thumbnail's address. The full picture's address comes from the
    // same answer and is checked here, before anything is requested.
    if (!answer_address_allowed(address)) return std::unexpected(std::string("the picture's address is not a safe one"));
    auto http = net::build_http_client();
    if (!http) return std::unexpected(http.error());
    auto conn = storage::open_library_db(data / storage::LIBRARY_FILE_NAME);
    if (!conn) return std::unexpected(conn.error().message);
    return steam::save_chosen_cover(**http, data, *conn, game_id, app, address);
}

}  // namespace

void open_cover_picker(UiState& state, std::int64_t game_id, std::uint32_t steam_app) {
    ui::CoverPickerState& picker = state.details.cover_picker;
    picker.candidates.clear();
    picker.game_id = game_id;
    picker.focus = 0;
    picker.steam_app = steam_app;
    // The game id can't tell two searches for one game apart. If search 4 for a game is still
    // running when its picker is opened again, the new search is 5, and the result carrying 4 is
    // dropped although the game matches.
    const std::uint64_t generation = ++state.cover_search_generation;
    state.overlay = {OverlayKind::CoverPicker, game_id};
    if (MainWindow* window = state.window.upgrade()) {
        ui::MainWindowState& props = window->state();
        // The window's tiles are emptied along with the candidates, because choose_cover refuses
        // to save while the two counts differ.
        props.set_cover_choices({});
        props.set_cover_index(0);
        props.set_cover_picker_status(QStringLiteral("Looking for covers…"));
        props.set_cover_picker_open(true);
        ui::main_view_focus_cover_picker(*window);
    }
    // The work gets plain values and never touches the state. Its result enters the state through
    // with_ui_state, by which time the picker may be closed or searching for another game.
    ui::start_job([game_id, steam_app, generation] { return search_covers(game_id, steam_app, generation); },
                  [](CoverSearchResult result) {
                      ui::with_ui_state([&](UiState& s) { cover_candidates_loaded(s, std::move(result)); });
                  });
}

// The result starts as a success with no covers. Each failing step replaces that with its text and
// returns, so the loop at the end can append to the list without testing it again.
CoverSearchResult search_covers(std::int64_t game_id, std::uint32_t steam_app, std::uint64_t generation) {
    CoverSearchResult result{game_id, generation, std::vector<FoundCover>{}};
    auto key = platform::keychain_get(platform::KeychainEntry::SteamGridDbApiKey);
    if (!key) {
        result.covers = std::unexpected(key.error());
        return result;
    }
    // The keychain answers on two levels: the outer test above is a failed read, this one a read
    // that found no key. Only the second tells the player to add one.
    if (!*key) {
        result.covers = std::unexpected(std::string(NO_STEAMGRIDDB_KEY_TEXT));
        return result;
    }
    auto http = net::build_http_client();
    if (!http) {
        result.covers = std::unexpected(http.error());
        return result;
    }
    auto images = steam::steamgriddb_request(**http, **key, steam_app, steam::ArtKind::Cover, MOST_COVERS);
    if (!images) {
        result.covers = std::unexpected(images.error().text());
        return result;
    }
    // The previews are fetched before the images are moved from, since fetching reads their
    // thumbnail addresses. Preview i belongs to image i, also where a preview is missing.
    auto previews = fetch_cover_previews(*images, **http);
    for (std::size_t i = 0; i < images->size(); ++i) result.covers->push_back({std::move((*images)[i]), std::move(previews[i])});
    return result;
}

void cover_candidates_loaded(UiState& state, CoverSearchResult result) {
    if (!picker_shows(state, result.game_id) || result.generation != state.cover_search_generation) return;
    MainWindow* window = state.window.upgrade();
    if (!window) return;
    ui::MainWindowState& props = window->state();
    // On an error or an empty answer only the status line changes; the tiles and candidates stay
    // empty, as opening the picker left them.
    if (!result.covers) return props.set_cover_picker_status(QString::fromStdString(result.covers.error()));
    if (result.covers->empty()) return props.set_cover_picker_status(QString::fromLatin1(NO_OTHER_COVERS_TEXT));
    std::vector<ui::CoverCandidate> candidates;
    QList<ui::PictureRow> choices;
    for (FoundCover& found : *result.covers) {
        // A cover without a preview is left out of both lists, so a tile's position is also its
        // candidate's index. With three covers found and no preview for the second, tile 1 is the
        // third cover.
        if (!found.preview) continue;
        candidates.push_back({std::move(found.image.thumb), std::move(found.image.url)});
        choices.push_back({found.preview->to_image()});
    }
    // The count is taken before the candidates are moved into the state on the next line.
    props.set_cover_picker_status(QString::fromStdString(fmt::format(
        "{} covers from SteamGridDB. Left and right to look, A to use one, B to keep yours.", candidates.size())));
    state.details.cover_picker.candidates = std::move(candidates);
    props.set_cover_choices(std::move(choices));
    set_focus(state, 0);
}

void cover_picker_action(UiState& state, input::Action action) {
    using input::Action;
    const std::uint64_t count = state.details.cover_picker.candidates.size();
    const std::uint64_t focus = state.details.cover_picker.focus;
    switch (action) {
    // Focus is unsigned, so 0 is handled apart: subtracting from it would wrap to a huge index.
    case Action::Left: return set_focus(state, focus == 0 ? 0 : focus - 1);
    // With five candidates and focus 4 this gives min(5, 4), so focus stays on the last tile. With
    // none it gives 0, and Confirm on 0 is then turned down by choose_cover.
    case Action::Right: return set_focus(state, std::min(focus + 1, count == 0 ? 0 : count - 1));
    case Action::Confirm: return choose_cover(state, static_cast<std::int64_t>(focus));
    case Action::Back: return close_picker(state);
    default: return;
    }
}

void choose_cover(UiState& state, std::int64_t index) {
    const ui::CoverPickerState& picker = state.details.cover_picker;
    if (state.overlay.tag != OverlayKind::CoverPicker || index < 0 ||
        static_cast<std::uint64_t>(index) >= picker.candidates.size())
        return;
    // The shown tiles and the candidates are one list, found for the picker's own game.
    if (MainWindow* window = state.window.upgrade(); window && window->state().cover_choices()->count() != static_cast<int>(picker.candidates.size()))
        return;
    // Address, game and app are copied out because the job outlives this call, and opening another
    // picker meanwhile clears the candidates that `picker` refers to.
    const std::string address = picker.candidates[static_cast<std::size_t>(index)].url;
    const std::int64_t game_id = picker.game_id;
    const std::uint32_t app = picker.steam_app;
    set_picker_status(state, "Saving that cover…");
    ui::start_job([data = state.data_dir, address, game_id, app] { return save_cover(data, address, game_id, app); },
                  [game_id](std::expected<void, std::string> saved) {
                      ui::with_ui_state([&](UiState& s) { cover_saved(s, game_id, std::move(saved)); });
                  });
}

void cover_saved(UiState& state, std::int64_t game_id, std::expected<void, std::string> result) {
    // Taken once at the start, because close_picker changes the overlay this test reads.
    const bool showing = picker_shows(state, game_id);
    if (!result) {
        if (showing) set_picker_status(state, "Couldn't save that cover, so yours is unchanged: " + result.error());
        return;
    }
    // The picker closes first, which puts the Details overlay back; the record requested below is
    // shown only under that overlay.
    if (showing) close_picker(state);
    // The art run passes false here to keep the decoded covers. This time a cover that may already
    // be decoded has changed, so the grid must not go on showing it.
    if (state.grid_model) ui::grid_model::grid_model_reset(*state.grid_model, true);
    ui::update_visible_range(state, true);
    load_recent_games(state);
    if (state.db) backend::db_request_details_with_art(*state.db, game_id);
    show_status_message(state, "Cover changed. Velto keeps it from now on.");
}

}  // namespace velto::screens
