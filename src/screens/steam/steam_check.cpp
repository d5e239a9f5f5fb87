// The Steam check and its summary.
#include "screens/steam/steam_check.hpp"

#include "logging/logging.hpp"
#include "net/http_client.hpp"
#include "platform/keychain.hpp"
#include "platform/steam_install.hpp"
#include "steam/library_scan.hpp"
#include "steam/profile.hpp"
#include "storage/text.hpp"
#include "ui/text_formats.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace velto::screens {

namespace {

using platform::KeychainEntry;

// Kilobytes of art a game needs, by kind.
constexpr std::uint64_t COVER_KB = 180;
constexpr std::uint64_t BANNER_KB = 100;
constexpr std::uint64_t BACKGROUND_KB = 240;
constexpr std::uint64_t LOGO_KB = 60;

// Plain comparisons also take a negative char, which std::isxdigit may not be given without a
// cast.
bool hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The owned games, or the sentence that ends the check.
std::expected<std::vector<steam::SteamApp>, std::string> owned_games(std::string_view profile, const std::string& key) {
    // Four steps, each ending the check with its own sentence: a client, the parsed profile, the
    // Steam id, the games. Parsing comes before the two calls that use the client and the key, so
    // a text that is no profile is turned down without them.
    auto client = net::build_http_client();
    if (!client) return std::unexpected(client.error());
    auto parsed = steam::parse_steam_profile(profile);
    if (!parsed) return std::unexpected(parsed.error());
    auto steamid = steam::resolve_vanity_name(**client, key, *parsed);
    if (!steamid) return std::unexpected(steamid.error().text());
    auto owned = steam::steam_owned_games(**client, key, *steamid);
    if (!owned) return std::unexpected(owned.error().text());
    // `*owned` is an lvalue inside the expected, so without the move the whole vector would be
    // copied.
    return std::move(*owned);
}

}  // namespace

// Surrounding spaces count towards the length, so 32 good characters and a trailing space fail;
// the callers in the Steam panel trim first.
bool is_steam_web_api_key(std::string_view key) { return key.size() == 32 && std::ranges::all_of(key, hex_digit); }

// Goes from the nearest source outwards: Steam's folders, then the keychain, then Steam itself. A
// failure in the last two replaces the result with a sentence, while key_stored keeps what was
// learned up to then.
SteamCheckOutcome steam_connect(std::string_view profile_text, const std::optional<std::string>& typed_key) {
    // Begins as an empty success that the end of the function fills in place; the early returns
    // put an error over it.
    SteamCheckOutcome outcome{.result = SteamCheckResult{}, .key_stored = std::nullopt};
    steam::SteamLibraryScan scan;
    // No Steam folder is not an error: the scan keeps its defaults, and the account can still be
    // asked for its games.
    if (auto root = platform::find_steam_root()) scan = steam::scan_steam_libraries(*root);
    for (const std::string& error : scan.errors)
        logging::target("velto::ui::steam_panel").warn("Steam file could not be read: {}", error);

    std::optional<std::string> key;
    if (typed_key) {
        // The key's form is not tested here, so a caller has to do it beforehand, as connect_steam
        // does with is_steam_web_api_key.
        if (auto saved = platform::keychain_set(KeychainEntry::SteamWebApiKey, *typed_key); !saved) {
            outcome.result = std::unexpected("Could not save the key: " + saved.error());
            return outcome;
        }
        outcome.key_stored = true;
        key = typed_key;
    } else {
        // Two layers to tell apart: an error means the store could not be read and ends the check,
        // while an empty optional inside a good answer means that it holds no key, and the check
        // goes on.
        auto stored = platform::keychain_get(KeychainEntry::SteamWebApiKey);
        if (!stored) {
            outcome.result = std::unexpected("Could not read the saved key: " + stored.error());
            return outcome;
        }
        outcome.key_stored = stored->has_value();
        key = std::move(*stored);
    }

    const std::string profile(storage::trim_white_space(profile_text));
    std::optional<std::vector<steam::SteamApp>> owned;
    // Steam is asked only with both at hand. If either is missing, `owned` stays empty, which is
    // not the same as an account with zero games, and the check covers this computer alone.
    if (!profile.empty() && key) {
        auto games = owned_games(profile, *key);
        if (!games) {
            outcome.result = std::unexpected(std::move(games.error()));
            return outcome;
        }
        owned = std::move(*games);
    }
    // Dereferencing is valid here because each path that stored an error has already returned.
    SteamCheckResult& result = *outcome.result;
    if (owned) result.owned_count = owned->size();
    // `owned` is passed as an optional, so the difference between "not asked" and "owns none" is
    // passed on with it.
    result.found = steam::steam_import_skip(owned, scan);
    result.unreadable_files = scan.errors.size();
    result.steam_found = scan.found;
    result.missing_profile = profile.empty();
    result.missing_key = !key.has_value();
    return outcome;
}

std::string art_size_estimate(std::uint64_t games, const storage::ArtKinds& kinds) {
    const std::uint64_t per_game = (kinds.cover ? COVER_KB : 0) + (kinds.banner ? BANNER_KB : 0) +
                                   (kinds.background ? BACKGROUND_KB : 0) + (kinds.logo ? LOGO_KB : 0);
    // For 10 games with cover and logo: 180 + 60 = 240 KB each, 2400 KB in all, and 2400 / 1024
    // cuts to "2 MB".
    const std::uint64_t kb = games * per_game;
    if (kb < 1024) return fmt::format("{} KB", kb);
    if (kb < 1024 * 1024) return fmt::format("{} MB", kb / 1024);
    // The inner division drops the part of a megabyte first; the outer one keeps a decimal. 5000
    // games with all four kinds need 5000 * 580 = 2900000 KB, which is 2832 MB and reads "2.8 GB".
    return fmt::format("{:.1f} GB", static_cast<double>(kb / 1024) / 1024.0);
}

std::string steam_check_summary(const SteamCheckResult& result, bool installed_only, const storage::ArtKinds& kinds) {
    std::vector<std::string> sentences;
    // Both parts missing must be tested before either one alone, or the profile's sentence would
    // hide that the key is missing too. An owned count means that neither was missing.
    if (result.owned_count) {
        sentences.push_back(fmt::format("Found {} games you own on Steam.", ui::format_count(*result.owned_count)));
    } else if (result.missing_profile && result.missing_key) {
        sentences.emplace_back("Add your Steam profile and Web API key above to see every game you own.");
    } else if (result.missing_profile) {
        sentences.emplace_back("Add your Steam profile address above to see every game you own.");
    } else if (result.missing_key) {
        sentences.emplace_back("Paste your Steam Web API key above to see every game you own.");
    }
    if (result.steam_found) {
        // Counts over everything found, whatever `installed_only` says; that choice shapes the
        // list further down.
        const auto installed = std::ranges::count_if(
            result.found, [](const steam::SteamImportEntry& e) { return e.install == steam::SteamInstall::Installed; });
        sentences.push_back(fmt::format("{} installed on this computer.", ui::format_count(static_cast<std::uint64_t>(installed))));
    } else {
        sentences.emplace_back("Steam isn't installed on this computer.");
    }
    if (result.unreadable_files != 0)
        sentences.push_back(fmt::format("{} Steam files could not be read.", result.unreadable_files));
    // The import button filters with the same function, so the number announced here and the one
    // on its label agree while the choice is unchanged.
    const std::vector<steam::SteamImportEntry> list = steam::steam_import_list(result.found, installed_only);
    if (!list.empty()) {
        sentences.push_back(fmt::format("Ready to import {} games. Their art needs about {}.", ui::format_count(list.size()),
                                        art_size_estimate(list.size(), kinds)));
    } else if (installed_only && !result.found.empty()) {
        // Reached when the filter alone emptied the list: 40 games found and none installed gives
        // "import all 40".
        sentences.push_back(fmt::format("None of them are installed here. Turn off Installed games only to import all {}.",
                                        ui::format_count(result.found.size())));
    } else {
        sentences.emplace_back("There is nothing to import yet.");
    }
    std::string joined;
    for (const std::string& sentence : sentences) {
        if (!joined.empty()) joined += ' ';
        joined += sentence;
    }
    return joined;
}

}  // namespace velto::screens
