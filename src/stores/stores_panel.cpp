// The store jobs: sign-in, update, installed scan and sign-out, and the import step they share.
#include "stores/stores_panel.hpp"

#include "logging/logging.hpp"
#include "platform/drives.hpp"
#include "platform/keychain.hpp"
#include "storage/library.hpp"
#include "stores/epic.hpp"
#include "stores/gog.hpp"
#include "stores/import_writer.hpp"
#include "stores/xbox.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace velto::stores {

namespace {

using platform::KeychainEntry;

constexpr std::string_view EPIC_MANIFESTS = "C:\\ProgramData\\Epic\\EpicGamesLauncher\\Data\\Manifests";

// `imported` stays false unless a caller knows that an earlier step already wrote games, as
// store_update does when GOG fails after Epic went through.
StoreJobResult failure(std::string text, bool imported = false) { return {std::move(text), imported, true}; }

// The steps after a sign-in or a refresh: keep the new refresh token, read the owned games and
// import them. The tokens go no further than this.
std::expected<std::string, std::string> keep_and_import(net::HttpGet& http, const StoreJobInput& input, Store store,
                                                        const SignInTokens& tokens) {
    const KeychainEntry entry = store == Store::Epic ? KeychainEntry::EpicSignIn : KeychainEntry::GogSignIn;
    // The refresh token is stored before the library is read, so a failed download or import does
    // not cost the user the sign-in: the next update can start from the stored token. If it cannot
    // be stored, nothing is fetched.
    if (auto kept = platform::keychain_set(entry, tokens.refresh_token); !kept) return std::unexpected(kept.error());
    auto games = store == Store::Epic ? epic_fetch_library(http, input.config.epic, tokens.access_token)
                                      : gog_fetch_owned(http, input.config.gog, tokens.access_token);
    if (!games) return std::unexpected(games.error());
    return import_store_games(input, *games, store == Store::Epic ? "Epic" : "GOG");
}

// One store's part of an update: none when it has no sign-in.
std::optional<std::expected<std::string, std::string>> update_store(net::HttpGet& http, const StoreJobInput& input,
                                                                     Store store) {
    // The result has three cases: no value when no sign-in is stored, an error when the keychain,
    // the refresh or the import fails, and otherwise the import's status line. store_update
    // depends on the first two staying apart, since a store without a sign-in is no failure.
    auto stored = platform::keychain_get(store == Store::Epic ? KeychainEntry::EpicSignIn : KeychainEntry::GogSignIn);
    if (!stored) return std::unexpected(stored.error());
    if (!*stored) return std::nullopt;
    auto tokens = store == Store::Epic ? epic_refresh_token(http, input.config.epic, **stored)
                                       : gog_refresh_token(http, input.config.gog, **stored);
    if (!tokens) return std::unexpected(tokens.error());
    return keep_and_import(http, input, store, *tokens);
}

// Runs after the import has been written, so nothing that goes wrong here changes the import's
// result: a missing client ends it quietly, and a cover that fails is logged while the loop goes
// on to the next.
void fetch_covers(const StoreJobInput& input, storage::Connection& conn, const std::vector<StoreGame>& games,
                  const StoreImportResult& result) {
    if (result.covers.empty() || !input.fetch_cover) return;
    auto http = net::build_http_client();
    if (!http) return;
    for (const auto& [game_id, address] : result.covers) {
        // A cover pair holds only the game id and the address, but the art key needs the source
        // and the store's key, so the entry is looked up again by its address. The address is
        // wrapped in an optional to match the type of cover_url; entries without a cover never
        // match.
        const auto game = std::ranges::find(games, std::optional<std::string>(address), &StoreGame::cover_url);
        if (game == games.end()) continue;
        auto saved = input.fetch_cover(**http, input.data_dir, conn, game_id, store_art_key(game->source, game->source_key), game->source == "GOG",
                                       address);
        if (!saved) {
            logging::target("velto::ui::stores_panel").warn("couldn't save art for {}: {}", game->title, saved.error());
        }
    }
}

}  // namespace

// Source "Epic" with key "a1:B-2" gives "epic/a1_B_2": the key keeps its letter case. Slashes and
// dots in the key are replaced as well, so it cannot add folder levels. The ranges are spelled out
// so that the result does not depend on the locale, and each byte of a non-ASCII character becomes
// its own "_".
std::string store_art_key(std::string_view source, std::string_view key) {
    std::string art_key;
    for (char c : source) art_key += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    art_key += '/';
    for (char c : key) {
        const bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        art_key += plain ? c : '_';
    }
    return art_key;
}

// The configuration is checked before a login address is built, so a build without a client never
// sends the user to a page whose code it could not exchange.
SignInPage sign_in_page(Store store, const StoreConfig& config) {
    if (store == Store::Epic) {
        if (!sign_in_configured(config.epic)) return {std::nullopt, sign_in_not_set_up("Epic")};
        return {epic_login_url(config.epic), std::string(EPIC_SIGN_IN_STEPS)};
    }
    if (!sign_in_configured(config.gog)) return {std::nullopt, sign_in_not_set_up("GOG")};
    return {gog_login_url(config.gog), std::string(GOG_SIGN_IN_STEPS)};
}

PastedCode read_pasted_code(Store store, std::string_view pasted) {
    auto code = store == Store::Epic ? epic_parse_auth_code(pasted) : gog_parse_code(pasted);
    if (code) return {std::move(code), std::string(SIGNING_IN)};
    if (store == Store::Epic) {
        return {std::nullopt,
                "That doesn't look like Epic's code. It's a long run of letters and numbers after \"authorizationCode\"."};
    }
    return {std::nullopt, "That doesn't look like GOG's address. It should contain \"code=\"."};
}

std::vector<std::filesystem::path> epic_manifest_folders() {
    std::vector<std::filesystem::path> folders;
    if (auto folder = platform::windows_path(EPIC_MANIFESTS)) folders.push_back(std::move(*folder));
    return folders;
}

std::vector<std::filesystem::path> gog_install_roots() {
    std::vector<std::filesystem::path> roots;
    for (char letter = 'C'; letter <= 'F'; ++letter) {
        for (const char* folder : {"{}:\\GOG Games", "{}:\\Program Files (x86)\\GOG Galaxy\\Games"}) {
            // The pattern is a loop variable and no compile-time constant, so fmt needs the
            // runtime wrapper. For the letter D the first pattern becomes "D:\GOG Games"; four
            // drives with two patterns give eight roots at most.
            if (auto root = platform::windows_path(fmt::format(fmt::runtime(folder), letter))) roots.push_back(std::move(*root));
        }
    }
    return roots;
}

// Opens its own connection for the job, and keeps it for the covers because they are recorded
// under the game ids that the import returned. The covers come last, so the line returned counts
// games only and is the same whether or not they arrive.
std::expected<std::string, std::string> import_store_games(const StoreJobInput& input, const std::vector<StoreGame>& games,
                                                           std::string_view label) {
    auto conn = storage::open_library_db(input.library_path);
    if (!conn) return std::unexpected(conn.error().message);
    auto result = write_store_import(*conn, games);
    if (!result) return std::unexpected(result.error().message);
    fetch_covers(input, *conn, games, *result);
    return fmt::format("{}: {} new, {} joined to games you already had from another store, {} updated.", label,
                       result->new_games, result->joined, result->updated);
}

StoreJobResult store_sign_in(net::HttpGet& http, const StoreJobInput& input, Store store, std::string_view code) {
    auto tokens = store == Store::Epic ? epic_exchange_code(http, input.config.epic, code)
                                       : gog_exchange_code(http, input.config.gog, code);
    if (!tokens) return failure(tokens.error());
    auto line = keep_and_import(http, input, store, *tokens);
    if (!line) return failure(line.error());
    return {*line, true, false};
}

StoreJobResult store_update(net::HttpGet& http, const StoreJobInput& input) {
    auto epic = update_store(http, input, Store::Epic);
    // The outer optional says whether Epic has a sign-in, the inner expected whether its update
    // worked. An Epic error ends the job here, before GOG is asked.
    if (epic && !*epic) return failure(epic->error());
    auto gog = update_store(http, input, Store::Gog);
    if (gog && !*gog) {
        // Epic's games are written by now: say so before GOG's error.
        if (epic) return failure(**epic + " " + gog->error(), true);
        return failure(gog->error());
    }
    // Reached only when neither store failed, so two empty results mean that no sign-in is stored.
    // That is reported as a hint, neither as a failure nor as an import.
    if (!epic && !gog) return {"Sign in to Epic or GOG first, using the buttons above.", false, false};
    std::string line = epic ? **epic : std::string();
    // The separating space is added only when Epic's line is there, so a GOG-only update does not
    // begin with a blank.
    if (gog) line += (line.empty() ? "" : " ") + **gog;
    return {std::move(line), true, false};
}

// Collects the three sources into one list, so that a single import and a single status line cover
// them all. An empty list returns before the library is opened.
StoreJobResult installed_games_scan(const StoreJobInput& input) {
    std::vector<StoreGame> games;
    for (const auto& folder : epic_manifest_folders()) std::ranges::move(epic_scan_manifests(folder), std::back_inserter(games));
    std::ranges::move(gog_scan_installed(gog_install_roots()), std::back_inserter(games));
    std::ranges::move(scan_xbox_games(find_xbox_game_folders(), list_appx_packages()), std::back_inserter(games));
    if (games.empty()) return {"Didn't find any installed Epic, GOG or Xbox games on this computer.", false, false};
    auto line = import_store_games(input, games, "Installed games");
    if (!line) return failure(line.error());
    return {*line, true, false};
}

StoreJobResult store_sign_out() {
    for (KeychainEntry entry : {KeychainEntry::EpicSignIn, KeychainEntry::GogSignIn}) {
        // Stops at the first entry that cannot be removed. If that is GOG's, Epic's is already
        // gone, and signing out again is still fine because an absent entry counts as removed.
        if (auto removed = platform::keychain_delete(entry); !removed) return failure("Couldn't sign out: " + removed.error());
    }
    return {"Signed out of Epic and GOG. Their games stay in your library.", false, false};
}

// Takes the code by value so that the job has its own copy: store_sign_in receives only a view of
// it, which has to stay valid through the exchange.
StoreJobResult run_store_sign_in_job(const StoreJobInput& input, Store store, std::string code) {
    auto http = net::build_http_client();
    if (!http) return failure(http.error());
    return store_sign_in(**http, input, store, code);
}

// The client built here serves the token and library requests of both stores; covers use a
// separate one that fetch_covers builds. Failing to build this one ends the job before any stored
// sign-in is read.
StoreJobResult run_store_update_job(const StoreJobInput& input) {
    auto http = net::build_http_client();
    if (!http) return failure(http.error());
    return store_update(**http, input);
}

}  // namespace velto::stores
