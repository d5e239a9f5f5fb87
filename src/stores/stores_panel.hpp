// The work behind the Other stores page: signing in, updating the owned games, scanning for
// installed games and signing out, each ending in one line for the page's status.
#pragma once

#include "net/http_client.hpp"
#include "storage/db.hpp"
#include "stores/store_config.hpp"
#include "stores/store_game.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto::stores {

/// Downloads one box art and records it as a game's cover: (client, data folder, connection, game
/// id, art key, whether the game is from GOG, address). The art download layer provides it;
/// without one no cover is fetched.
using CoverFetcher = std::function<std::expected<void, std::string>(
    net::HttpGet&, const std::filesystem::path&, storage::Connection&, std::int64_t, const std::string&, bool,
    const std::string&)>;

/// What a store job owns.
struct StoreJobInput {
    std::filesystem::path library_path;  ///< the data folder's "library.db"
    std::filesystem::path data_dir;      ///< where downloaded covers go
    StoreConfig config;
    CoverFetcher fetch_cover;  ///< may be empty
};

/// The one line a store job ends with. `imported` says an import was committed, so the page's
/// lists and the grid are read again, whether or not a later step failed.
struct StoreJobResult {
    std::string line;
    bool imported = false;
    bool failed = false;

    friend bool operator==(const StoreJobResult&, const StoreJobResult&) = default;
};

enum class Store { Epic, Gog };

/// The status lines the Other stores page shows while its rows work.
inline constexpr std::string_view EPIC_SIGN_IN_STEPS =
    "Sign in on the Epic page that opened. It finishes on a short page of text: copy the long code after "
    "\"authorizationCode\" (or the whole page), then paste it in the Epic box and press Enter.";
inline constexpr std::string_view GOG_SIGN_IN_STEPS =
    "Sign in on the GOG page that opened. It finishes on a mostly blank page: copy that page's whole address from the "
    "address bar, then paste it in the GOG box and press Enter.";
inline constexpr std::string_view LOOKING_FOR_INSTALLED = "Looking for installed Epic, GOG and Xbox games\u2026";
inline constexpr std::string_view UPDATING_OWNED = "Updating your Epic and GOG games\u2026";
inline constexpr std::string_view SIGNING_IN = "Signing in and reading your games\u2026";

/// What a sign-in button does: open `address` in the browser and show `status`, or, in a build
/// without the store's client id and secret, show only `status`, which says so.
struct SignInPage {
    std::optional<std::string> address;
    std::string status;

    friend bool operator==(const SignInPage&, const SignInPage&) = default;
};
SignInPage sign_in_page(Store store, const StoreConfig& config);

/// What Enter in the Epic or GOG field does: the code to sign in with (the field is then emptied)
/// and the status line; no code leaves the field as it is and says what was expected.
struct PastedCode {
    std::optional<std::string> code;
    std::string status;

    friend bool operator==(const PastedCode&, const PastedCode&) = default;
};
PastedCode read_pasted_code(Store store, std::string_view pasted);

/// The folder key of a store copy's art: the source in lower case, "/", and the key with every
/// character but ASCII letters and digits turned into "_".
std::string store_art_key(std::string_view source, std::string_view key);

/// The Epic launcher's manifest folder, when its drive is there.
std::vector<std::filesystem::path> epic_manifest_folders();

/// The folders the installed scan searches for GOG games, drives C to F, those whose drive is there.
std::vector<std::filesystem::path> gog_install_roots();

/// Writes `games` into the library and fetches the covers it lists; returns
/// "<label>: N new, N joined to games you already had from another store, N updated." or the
/// database error's text. Covers are fetched with a client of their own; one that cannot be had
/// is only logged.
std::expected<std::string, std::string> import_store_games(const StoreJobInput& input, const std::vector<StoreGame>& games,
                                                           std::string_view label);

/// Exchanges a pasted code for a sign-in, keeps its refresh token and imports the owned games.
StoreJobResult store_sign_in(net::HttpGet& http, const StoreJobInput& input, Store store, std::string_view code);

/// Refreshes each stored sign-in (Epic first) and imports its owned games again.
StoreJobResult store_update(net::HttpGet& http, const StoreJobInput& input);

/// Finds the installed Epic, GOG and Xbox games and imports them.
StoreJobResult installed_games_scan(const StoreJobInput& input);

/// Forgets both sign-ins; a store that was not signed in counts as signed out.
StoreJobResult store_sign_out();

/// The jobs' bodies as a job thread runs them: each builds its own HTTP client.
StoreJobResult run_store_sign_in_job(const StoreJobInput& input, Store store, std::string code);
StoreJobResult run_store_update_job(const StoreJobInput& input);

}  // namespace velto::stores
