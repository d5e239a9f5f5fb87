// Generates realistic library files of any schema version, drawing every game alike at every version.
#include "library_generator.hpp"

#include "storage/library.hpp"
#include "storage/lower_case.hpp"
#include "storage/settings.hpp"
#include "storage/migrations.hpp"
#include "storage/rules.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <concepts>
#include <chrono>
#include <initializer_list>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

namespace velto::bench {

namespace {

using storage::Connection;
using storage::DbError;
using storage::Result;
using storage::Statement;
using storage::Status;

// Every time is drawn before this fixed moment (2025-01-01 00:00 UTC), so a seed always gives the same file.
constexpr std::int64_t NOW = 1735689600;
// Seconds in a day. Moments in the past are built as NOW minus a draw between 0 and some number of
// days times DAY, so they fall on any second and not just on midnight.
constexpr std::int64_t DAY = 86400;

// --- Drawing -----------------------------------------------------------------------------------

/// std::mt19937 with distributions of its own, so a seed gives the same library with any standard
/// library. Callers draw one value per statement: the order of draws inside one expression (function
/// arguments, operands of +) is left to the compiler and differs between compilers.
class Random {
public:
    // The seed is the generator's whole state at the start. One Random is shared by games,
    // collections and wishlist, so an extra draw anywhere shifts every value drawn after it.
    explicit Random(std::uint32_t seed) : engine_(seed) {}

    // The engine's result type may be wider than 32 bits, but its values are below 2^32, so the
    // cast loses nothing.
    std::uint32_t bits() { return static_cast<std::uint32_t>(engine_()); }

    /// 0 <= n < bound, by multiply-shift.
    std::uint32_t below(std::size_t bound) {
        // The product is widened to 64 bits before the shift, for bounds up to 2^32. With bound
        // 1000, a raw value of 2^31 gives 500, and the largest raw value gives 999. One raw value
        // is used whatever the bound is, as there is no retry loop.
        return static_cast<std::uint32_t>((std::uint64_t{bits()} * bound) >> 32);
    }

    /// lo <= n <= hi, for ranges narrower than 2^32.
    std::int64_t between(std::int64_t lo, std::int64_t hi) {
        // Both ends are included, hence the + 1: between(1, 3) adds 0, 1 or 2 to 1. It needs lo <=
        // hi, as a negative width would turn into a huge bound.
        return lo + below(static_cast<std::size_t>(hi - lo + 1));
    }

    // True for `per_mille` draws out of 1000, so 0 can never succeed and 1000 cannot fail. It uses
    // up one draw either way.
    bool chance(int per_mille) { return below(1000) < static_cast<std::uint32_t>(per_mille); }

    // N comes from the array's type, so the index cannot leave the table. The reference points
    // into the caller's array; the word lists are static, so views copied from them stay valid for
    // the whole run.
    template <class T, std::size_t N>
    const T& pick(const T (&items)[N]) {
        return items[below(N)];
    }

    /// An index into `weights`, drawn in proportion to them.
    std::size_t weighted(std::span<const int> weights) {
        // The weights need not add up to 1000, since the draw is scaled to their actual sum.
        int total = 0;
        for (const int w : weights) total += w;
        auto left = static_cast<int>(below(static_cast<std::size_t>(total)));
        for (std::size_t i = 0; i < weights.size(); ++i) {
            // Walks the weights, taking each one off the draw until it falls inside one. With
            // {300, 500, 200} a draw of 650 passes the first, leaving 350, which is below 500, so
            // index 1 is returned. A weight of 0 is never chosen, because `left` is not negative
            // here.
            if (left < weights[i]) return i;
            left -= weights[i];
        }
        // With non-negative weights this is reached only when they are all zero; otherwise the
        // draw is below the total and the loop has returned.
        return weights.size() - 1;
    }

private:
    std::mt19937 engine_;
};

// --- Word lists --------------------------------------------------------------------------------

struct Platform {
    std::string_view name;
    // The first and last year, both included, from which a release year on this platform is drawn.
    int first_year;
    int last_year;
    // Empty for PC. draw_key uses that to tell a game started as a program from one kept as a ROM
    // file.
    std::string_view rom_folder;
    std::string_view rom_extension;
};

// PC first: platform ids follow this order.
constexpr Platform PLATFORMS[] = {
    {"PC", 1980, 2025, "", ""},
    {"PlayStation 2", 2000, 2012, "ps2", ".iso"},
    {"PlayStation 4", 2013, 2022, "ps4", ".pkg"},
    {"Nintendo Switch", 2017, 2025, "switch", ".nsp"},
    {"Super Nintendo", 1990, 1998, "snes", ".sfc"},
    {"Mega Drive", 1988, 1997, "megadrive", ".md"},
    {"Game Boy Advance", 2001, 2008, "gba", ".gba"},
    {"Xbox 360", 2005, 2015, "xbox360", ".iso"},
};
// Parallel to PLATFORMS, one weight per entry. They sum to 1000, so 850 means 85% of the games are
// PC games.
constexpr int PLATFORM_WEIGHTS[] = {850, 20, 20, 30, 25, 15, 25, 15};

// The values index SOURCE_NAMES, SOURCE_FOLDERS and the weight tables below, and value + 1 is the
// source's id in the file. LOCAL has to stay last: draw_game draws a number below 4 to mean one of
// the stores.
enum Source { STEAM, EPIC, GOG, XBOX, LOCAL };
constexpr std::string_view SOURCE_NAMES[] = {"Steam", "Epic", "GOG", "Xbox", "Local"};
constexpr std::string_view SOURCE_FOLDERS[] = {"steam", "epic", "gog", "xbox", "local"};
// Indexed by Source and used for the first copy of a PC game; games on other platforms are local
// without a draw.
constexpr int PC_SOURCE_WEIGHTS[] = {550, 150, 120, 80, 100};

constexpr std::string_view ENTITLEMENTS[] = {"owned", "subscription", "unknown"};
// One row per Source, one column per entry of ENTITLEMENTS. The 550 in the fourth row makes XBOX
// the only source that yields subscriptions.
constexpr int ENTITLEMENT_WEIGHTS[][3] = {{950, 0, 50}, {970, 0, 30}, {980, 0, 20}, {400, 550, 50}, {700, 0, 300}};
constexpr std::string_view INSTALL_STATES[] = {"installed", "not_installed", "unavailable", "unknown"};
// One row per Source, one column per entry of INSTALL_STATES. The zeros in the last row mean a
// local copy is either installed or unavailable.
constexpr int INSTALL_WEIGHTS[][4] = {
    {250, 700, 30, 20}, {150, 800, 30, 20}, {200, 750, 30, 20}, {200, 650, 130, 20}, {900, 0, 100, 0},
};

// Some words here and in the lists below carry accents, so titles contain multi-byte UTF-8 that
// must survive lower-casing, slugs and paths.
constexpr std::string_view ADJECTIVES[] = {
    "Silent", "Broken", "Crimson", "Endless", "Hollow", "Iron", "Last", "Lost", "Neon", "Northern", "Quiet", "Savage",
    "Shattered", "Sunken", "Wild", "Frozen", "Golden", "Hidden", "Rogue", "Stellar", "Ancient", "Dark", "Electric",
    "Furious", "Grand", "Little", "Mighty", "Secret", "Super", "Tiny", "Burning", "Cosmic", "Distant", "Eternal",
    "Fallen", "Gentle", "Haunted", "Infinite", "Lucky", "Midnight", "Mystic", "Paper", "Pixel", "Radiant", "Rusty",
    "Scarlet", "Steel", "Twisted", "Velvet", "Wandering", "Über", "Étoile", "Brave", "Clockwork", "Crystal", "Dusty",
    "Emerald", "Feral", "Glass", "Wicked",
};

constexpr std::string_view NOUNS[] = {
    "Kingdom", "Horizon", "Empire", "Legend", "Frontier", "Garden", "Odyssey", "Voyage", "Citadel", "Dungeon",
    "Harbor", "Machine", "Orchard", "Outpost", "Rivals", "Runner", "Shadows", "Skies", "Tactics", "Tales", "Tower",
    "Wars", "Wanderer", "Knight", "Drift", "Echo", "Forge", "Galaxy", "Heist", "Island", "Armada", "Bastion",
    "Caravan", "Colony", "Crusade", "Depths", "Dynasty", "Expedition", "Fortress", "Gambit", "Hunter", "Journey",
    "Labyrinth", "Lantern", "Mariner", "Nomad", "Oracle", "Pilgrim", "Quest", "Relic", "Saga", "Sentinel", "Signal",
    "Spire", "Station", "Storm", "Summit", "Tempest", "Throne", "Vanguard", "Éclair", "Café", "Piñata", "Crème",
    "Smörgåsbord", "Façade", "Fjörd", "Jötunn", "Déjà Vu", "Señorita", "Racer", "Arena", "Circuit", "Farm", "Bakery",
    "Detective", "Academy", "Lighthouse", "Carnival", "Express",
};

// A leading "the" is in lower case because a place is used in mid-sentence, after "of" in a title
// or "set in" in a description.
constexpr std::string_view PLACES[] = {
    "Avalon", "the Abyss", "the North", "Eldoria", "Mars", "Neo Kyoto", "the Deep", "Ashfall", "Brightwater",
    "Kestrel Bay", "the Lost Coast", "Zürich", "Montréal", "São Paulo", "the Void", "Hollow Creek", "Ironvale",
    "the Sunken City", "Île Verte", "Valhalla",
};

constexpr std::string_view SUBTITLES[] = {
    "Rebirth", "Origins", "Reckoning", "The Lost Chapters", "Year Zero", "Revolution", "Awakening", "Remnants",
    "Ascension", "Aftermath", "The Final Chapter", "Redux", "Requiem", "Legacy", "Exodus", "Resurgence", "A New Dawn",
    "Beyond the Veil", "Shadows of the Past", "The Crimson Crown",
};

constexpr std::string_view NAMES[] = {
    "Ada", "Jack", "Mina", "Otto", "Rosa", "Zoë", "Björn", "Léa", "Kenji", "Nadia", "Captain Fox", "Professor Quill",
    "Grandma",
};

constexpr std::string_view NUMERALS[] = {"II", "III", "IV", "2", "3", "4", "Zero", "2049"};
constexpr std::string_view SUFFIXES[] = {
    "Simulator", "Tycoon", "Online", "Manager", "Builder", "Party", "Legends", "Unleashed", "Rush", "VR",
};

// The order matches TITLE_PATTERN_WEIGHTS. EXCLAIMED has no case of its own in draw_title; the
// default branch builds it.
enum TitlePattern {
    ADJ_NOUN, NOUN_OF_PLACE, WITH_SUBTITLE, POSSESSIVE, NOUN_NOUN, SEQUEL, NOUN_SUFFIX, NOUN_AND_NOUN, EXCLAIMED,
};
constexpr int TITLE_PATTERN_WEIGHTS[] = {280, 130, 160, 70, 90, 110, 90, 40, 30};

constexpr std::string_view EDITIONS[] = {
    "Deluxe Edition", "GOTY", "Game of the Year Edition", "Definitive Edition", "Complete Edition", "Director's Cut",
    "Remastered", "Gold Edition", "Anniversary Edition", "Enhanced Edition",
};

constexpr std::string_view GENRES[] = {
    "adventure", "platformer", "role-playing game", "strategy game", "puzzle game", "shooter", "racing game",
    "survival game", "roguelike", "city builder", "farming sim", "detective story", "rhythm game", "fighting game",
};
// Kept in lower case with a plain first letter, because article() looks at that letter to choose
// between "a" and "an".
constexpr std::string_view GENRE_ADJECTIVES[] = {
    "hand-drawn", "fast-paced", "turn-based", "cosy", "open-world", "story-driven", "co-operative", "retro",
    "physics-based", "atmospheric",
};
// Each ends in a full stop, as they are appended to a description after a space with no further
// punctuation.
constexpr std::string_view SENTENCES[] = {
    "Build, explore and survive together with up to four friends.", "Every run is different.",
    "Features a soundtrack of over 40 original tracks.", "Includes the original game and all expansions.",
    "Uncover the secrets of a world that remembers everything you do.",
    "Now with full controller support and a photo mode.", "Recruit a crew, upgrade your ship and chart the unknown.",
    "Solve over 120 hand-made puzzles at your own pace.",
};

constexpr std::string_view DEVELOPERS[] = {
    "Bright Harbor Games", "Northwind Studios", "Pixel Foundry", "Kestrel Interactive", "Lumen Works", "Odd Fox",
    "Copperline", "Blue Lantern", "Iron Oak Studio", "Quiet Room", "Moonbase Games", "Red Kite Software",
    "Tinker & Gale", "Studio Ébène", "Nordlys Spill", "Sakura Bit", "Harbor Lights", "Glasshouse", "Wandering Owl",
    "Tidepool Games", "Saltmarsh", "Hexagon Forge", "Little Cloud", "Polar Byte", "Crowsnest", "Marble Arch Games",
    "Velvet Engine", "Second Breakfast", "Fernwood", "Dynamo Bay", "Kraków Pixel", "Monsoon Works",
    "Lakeside Softworks", "Goldcrest", "Nightjar", "Ironclad Bits", "Bureau 7", "Paper Moth", "Cinder Hall",
    "Ostrich Logic",
};
constexpr std::string_view PUBLISHERS[] = {
    "Polaris Publishing", "Greenfield Entertainment", "Hexa Media", "Open Sky", "Starlit", "Meridian Interactive",
    "Bluefin", "Anvil Games", "Crescent", "Halcyon House", "Lighthouse Digital", "Mosaic Games",
};
constexpr std::string_view SERIES[] = {
    "Skyward", "Iron Kingdoms", "Neon Drift", "The Wanderer Chronicles", "Harbor Tales", "Stellar Tactics",
    "Café Stories", "Dungeon Deep", "Rusty Racer", "Mystic Quest", "Paper Pilgrim", "Clockwork Saga",
};
// No tag contains a comma, as a game's tags are joined with ", " into one text. "RPG" is also
// named by a smart collection's rule in write_collections, so renaming it here would leave that
// rule without matches.
constexpr std::string_view TAGS[] = {
    "Action", "Adventure", "RPG", "Strategy", "Simulation", "Puzzle", "Platformer", "Roguelike", "Indie", "Casual",
    "Shooter", "Racing", "Sports", "Open World", "Survival", "Horror", "Co-op", "Multiplayer", "Story Rich",
    "Pixel Graphics", "Turn-Based", "Metroidvania", "Sandbox", "Visual Novel", "Fighting", "Stealth", "Exploration",
    "Atmospheric", "Relaxing", "Sci-fi", "Fantasy",
};
constexpr std::string_view PLAYERS[] = {
    "Single-player", "Single-player, Multi-player", "Single-player, Co-op", "Multi-player",
    "Single-player, Multi-player, Co-op",
};
constexpr int PLAYERS_WEIGHTS[] = {550, 200, 120, 80, 50};
// The empty entry stands for no information; unless_empty turns it into NULL before it is stored.
constexpr std::string_view CONTROLLER_SUPPORT[] = {"full", "partial", ""};
constexpr int CONTROLLER_WEIGHTS[] = {450, 200, 350};
constexpr std::string_view RUNS_ON[] = {"Windows", "Windows, macOS", "Windows, macOS, Linux", "Windows, Linux"};
constexpr int RUNS_ON_WEIGHTS[] = {600, 150, 150, 100};
// "verified", together with "full" from CONTROLLER_SUPPORT, is what the "Deck ready" collection
// filters on.
constexpr std::string_view DECK[] = {"verified", "playable", "unsupported", ""};
constexpr int DECK_WEIGHTS[] = {250, 250, 100, 400};

constexpr std::string_view GAME_KINDS[] = {"game", "dlc", "demo", "software"};
constexpr int GAME_KIND_WEIGHTS[] = {880, 50, 40, 30};

// The position is the index into ART_EXTENSIONS, ART_PRESENCE and Game::art. The cover must stay
// first, because write_game_details treats index 0 as the cover when it makes thumbnails and when
// it writes versions before 3.
constexpr std::string_view ART_KINDS[] = {"cover", "banner", "background", "logo"};
constexpr std::string_view ART_EXTENSIONS[] = {".jpg", ".jpg", ".jpg", ".png"};
// Separate chances per thousand, not weights: each picture is drawn on its own, so a game may have
// all four or none.
constexpr int ART_PRESENCE[] = {930, 820, 780, 620};

// The empty entry becomes NULL. "beaten" is the status the "Beaten" collection looks for.
constexpr std::string_view STATUSES[] = {"", "unplayed", "playing", "beaten", "gave_up"};
constexpr int STATUS_WEIGHTS[] = {300, 150, 200, 250, 100};
constexpr std::string_view NOTES[] = {
    "Finish the side quests", "Play with Ada on Friday", "Great soundtrack", "Stuck on the second boss",
    "Needs the fan patch", "Café level is brilliant", "100% run next", "Lent the disc to Sam",
};

constexpr int PRICES_CENTS[] = {499, 999, 1499, 1999, 2499, 2999, 3999, 5999, 6999};
constexpr int DISCOUNTS[] = {10, 20, 25, 33, 50, 75};

// --- Text helpers ------------------------------------------------------------------------------

std::string cat(std::initializer_list<std::string_view> parts) {
    // Adds up the lengths first, so the result is allocated once at its final size.
    std::size_t size = 0;
    for (const auto text : parts) size += text.size();
    std::string out;
    out.reserve(size);
    for (const auto text : parts) out += text;
    return out;
}

std::string_view article(std::string_view word) {
    // Looks only at the first byte and only for lower-case vowels: "atmospheric" gives "an",
    // "hand-drawn" gives "a". An empty word gives "a".
    return !word.empty() && std::string_view("aeiou").find(word.front()) != std::string_view::npos ? "an" : "a";
}

// A file name from a lower-cased title: letters, digits and UTF-8 kept, anything else one '-'.
std::string slug_of(std::string_view sort_title) {
    std::string out;
    for (const char ch : sort_title) {
        // Plain char may be signed, which would make UTF-8 bytes negative and the test for 0x80
        // and above fail.
        const auto c = static_cast<unsigned char>(ch);
        // Upper-case ASCII letters are not kept, so the title must be lower-cased first or it
        // would lose them to dashes.
        const bool kept = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c >= 0x80;
        if (kept) {
            out += ch;
        } else if (!out.empty() && out.back() != '-') {
            // A dash is added only after a kept character, so runs collapse and none can lead:
            // "knight & café" becomes "knight-café".
            out += '-';
        }
    }
    while (!out.empty() && out.back() == '-') out.pop_back();
    // A title ending in punctuation has left one dash at the end, removed just above: "tower!"
    // gives "tower".
    return out;
}

// Drops just the colon that the subtitle pattern puts in: "Iron Saga: Redux" becomes "Iron Saga
// Redux". Spaces, apostrophes and accents stay, unlike in a slug.
std::string folder_of(std::string_view title) {
    std::string out;
    for (const char ch : title) {
        if (ch != ':') out += ch;
    }
    return out;
}

std::string_view review_label(std::int64_t percent, std::int64_t count) {
    // The tests run from the best label down, and the count matters only from 80 percent up. 97
    // percent of 400 reviews misses this line and ends as "Very Positive"; 85 percent of 20
    // reviews is just "Positive".
    if (percent >= 95 && count >= 500) return "Overwhelmingly Positive";
    if (percent >= 80) return count >= 50 ? "Very Positive" : "Positive";
    if (percent >= 70) return "Mostly Positive";
    if (percent >= 40) return "Mixed";
    if (percent >= 20) return "Mostly Negative";
    return "Negative";
}

std::int64_t start_of_year(std::int64_t year) {
    // sys_days counts days from 1970-01-01 in UTC, leap days included. The year 2000 gives 10957
    // days, which is 946684800 seconds.
    const std::chrono::sys_days day{std::chrono::year{static_cast<int>(year)} / 1 / 1};
    return day.time_since_epoch().count() * DAY;
}

// Word tables use "" for a missing value, while the file stores NULL. The result is still a view
// of the caller's text, not a copy.
std::optional<std::string_view> unless_empty(std::string_view text) {
    if (text.empty()) return std::nullopt;
    return text;
}

// The cents are padded to two digits, so 1005 gives "$10.05" and not "$10.5".
std::string price_text(int cents) { return fmt::format("${}.{:02}", cents / 100, cents % 100); }

// A bijection on 64-bit values (the splitmix64 finaliser): distinct counters give distinct keys.
std::uint64_t mix64(std::uint64_t x) {
    // Each step can be undone: a xor with the value's own right shift, and a multiplication by an
    // odd number modulo 2^64. That is why no two inputs can meet in one output.
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return x;
}

// A one-to-one map of [0, range) onto itself for range <= 2^57: a bijection of 57-bit values
// (xor-shifts and odd multiples modulo 2^57), applied again while the result is out of range.
std::uint64_t scramble_below(std::uint64_t value, std::uint64_t range) {
    // 57 bits is the smallest power of two that holds 36^11, the range draw_key uses. About 91% of
    // the 57-bit values lie inside that range, so a second pass is seldom needed.
    constexpr std::uint64_t MASK = (std::uint64_t{1} << 57) - 1;
    // The input must itself be below `range`. A bijection moves values in cycles, so repeating it
    // from a value in range must come back into range, at the latest at the start value. That
    // makes the loop end and keeps the map one-to-one.
    do {
        value ^= value >> 29;
        // The mask brings the product back to 57 bits. The xor-shifts need none, since shifting
        // right cannot set a higher bit.
        value = (value * 0xbf58476d1ce4e5b9ULL) & MASK;
        value ^= value >> 31;
        value = (value * 0x94d049bb133111ebULL) & MASK;
        value ^= value >> 27;
    } while (value >= range);
    return value;
}

// --- One game ----------------------------------------------------------------------------------

struct Target {
    // One copy of a game that can be started, written as a row of launch_targets.
    Source source = STEAM;
    // Unique within its source, as draw_key builds it from a counter or from the game's id.
    std::string key;
    // This and the install state are views into the static tables, so a Target can be moved about
    // freely.
    std::string_view entitlement;
    std::string_view install_state;
    std::optional<std::int64_t> size_bytes;
    // Set together with `folder` or not at all, and only for installed copies from a source other
    // than Steam.
    std::optional<std::string> program;
    std::optional<std::string> folder;
};

struct Art {
    // False means the game gets no row for this kind of picture, which differs from a row whose
    // path is NULL.
    bool present = false;
    bool missing = false;  ///< looked up, not found: the row has no path
    std::int64_t fetched_at = 0;
};

// What one profile records about one game, written as a row of profile_game from version 7.
struct ProfileEntry {
    bool favorite = false;
    bool hidden = false;
    std::optional<std::string_view> status;
    // From 1 to 5 when present.
    std::optional<std::int64_t> stars;
    std::optional<std::string_view> notes;
    std::optional<double> hours_to_beat;
};

// A game is drawn in full whatever the schema version, and the writers leave out what the version
// has no place for. The string_view members point into the static word lists, so a Game may
// outlive the draw and move within a vector.
struct Game {
    std::int64_t id = 0;
    std::string title;
    std::string sort_title;
    std::string slug;
    std::string folder;
    // Index in PLATFORMS plus one, matching the ids given out by write_fixed_rows.
    std::int64_t platform_id = 1;
    std::optional<std::string_view> edition;
    std::optional<std::int64_t> release_year;
    std::optional<std::string> description;
    bool favorite = false;
    bool hidden = false;
    // Holds one or two copies and is never empty after draw_game. The first is the main one: art
    // addresses, media folders and the Steam-only data follow its source, read with front() and no
    // check.
    std::vector<Target> targets;
    // Store information, kept from version 5.
    bool has_info = false;
    std::optional<std::string> summary;
    std::optional<std::string_view> developer;
    std::optional<std::string_view> publisher;
    std::optional<std::string_view> series;
    std::optional<std::int64_t> release_date;
    std::optional<std::string> tags;
    std::optional<std::string_view> players;
    std::optional<std::string_view> controller;
    std::optional<std::string_view> runs_on;
    std::optional<std::string_view> deck;
    std::optional<std::string_view> review_label;
    std::optional<std::int64_t> review_percent;
    std::optional<std::int64_t> review_count;
    std::optional<std::int64_t> info_fetched_at;
    // From 0 to 4; only that many leading entries of `screenshot_saved` have a meaning.
    int screenshots = 0;
    std::array<bool, 4> screenshot_saved{};
    // Indexed like ART_KINDS, with the cover at 0.
    std::array<Art, 4> art{};
    std::optional<std::int64_t> play_minutes;
    std::optional<std::int64_t> last_played;
    std::string_view kind;
    std::optional<std::int64_t> achievements_unlocked;
    std::optional<std::int64_t> achievements_total;
    std::optional<std::int64_t> achievements_at;
    std::optional<ProfileEntry> mine;  ///< profile 1
    std::optional<ProfileEntry> sams;  ///< profile 2
};

/// The last key handed out per source, so keys stay unique within their source.
struct KeyCounters {
    // Shared by library games and the wishlist, which is written last and goes on counting from
    // here, so no wishlist appid equals the key of a Steam game in the library.
    std::int64_t steam_app = 1000;
    std::int64_t gog_product = 1207650000;
    // Epic and Xbox keys are scrambled from plain counters that are raised before use, so the
    // first one used is 1.
    std::uint64_t epic = 0;
    std::uint64_t xbox = 0;
};

// Titles can repeat within a library. Whatever has to be unique, such as a local key, adds the
// game's id.
std::string draw_title(Random& rng) {
    // Patterns need different numbers of draws, so changing one pattern or its weight changes
    // everything drawn afterwards with the same seed.
    switch (rng.weighted(TITLE_PATTERN_WEIGHTS)) {
    case ADJ_NOUN: {
        const auto adjective = rng.pick(ADJECTIVES);
        const auto noun = rng.pick(NOUNS);
        return cat({adjective, " ", noun});
    }
    case NOUN_OF_PLACE: {
        const bool the = rng.chance(500);
        const auto noun = rng.pick(NOUNS);
        const auto place = rng.pick(PLACES);
        return cat({the ? "The " : "", noun, " of ", place});
    }
    case WITH_SUBTITLE: {
        const auto adjective = rng.pick(ADJECTIVES);
        const auto noun = rng.pick(NOUNS);
        const auto subtitle = rng.pick(SUBTITLES);
        return cat({adjective, " ", noun, ": ", subtitle});
    }
    case POSSESSIVE: {
        const auto name = rng.pick(NAMES);
        const auto noun = rng.pick(NOUNS);
        return cat({name, "'s ", noun});
    }
    case NOUN_NOUN: {
        // The two nouns are drawn independently and may be the same word.
        const auto first = rng.pick(NOUNS);
        const auto second = rng.pick(NOUNS);
        return cat({first, " ", second});
    }
    case SEQUEL: {
        const auto adjective = rng.pick(ADJECTIVES);
        const auto noun = rng.pick(NOUNS);
        const auto numeral = rng.pick(NUMERALS);
        return cat({adjective, " ", noun, " ", numeral});
    }
    case NOUN_SUFFIX: {
        const auto noun = rng.pick(NOUNS);
        const auto suffix = rng.pick(SUFFIXES);
        return cat({noun, " ", suffix});
    }
    case NOUN_AND_NOUN: {
        const auto first = rng.pick(NOUNS);
        const auto second = rng.pick(NOUNS);
        return cat({first, " & ", second});
    }
    // Takes EXCLAIMED, the one pattern left, and gives every path through the switch a return.
    default: {
        const auto noun = rng.pick(NOUNS);
        return cat({noun, "!"});
    }
    }
}

std::optional<std::string> draw_description(Random& rng, std::string_view title) {
    // 45% of games have no description, and draw_info then makes up a summary by other means.
    if (!rng.chance(550)) return std::nullopt;
    const auto adjective = rng.pick(GENRE_ADJECTIVES);
    const auto genre = rng.pick(GENRES);
    const auto place = rng.pick(PLACES);
    // Gives for example "Iron Tower is an open-world shooter set in Mars." The full stop, followed
    // by a space when more sentences come, is the mark draw_info uses to cut out the first
    // sentence.
    std::string text = cat({title, " is ", article(adjective), " ", adjective, " ", genre, " set in ", place, "."});
    // Zero to two further sentences, drawn independently, so the same one may appear twice.
    const auto extra = rng.between(0, 2);
    for (std::int64_t i = 0; i < extra; ++i) {
        text += ' ';
        text += rng.pick(SENTENCES);
    }
    return text;
}

std::string draw_key(Random& rng, Source source, const Game& game, const Platform& platform, KeyCounters& counters) {
    switch (source) {
    case STEAM:
        // Rises by 10, 20 or 30, so keys are distinct multiples of ten with gaps; the first lies
        // between 1010 and 1030.
        counters.steam_app += 10 * rng.between(1, 3);
        return std::to_string(counters.steam_app);
    case EPIC: {
        // Drawn in statements of their own, since the order in which arguments of one call are
        // evaluated is not fixed.
        const std::uint64_t high = rng.bits();
        const std::uint64_t low = rng.bits();
        // 32 hex digits. The first 16 come from the scrambled counter and alone make the key
        // unique; the 16 random ones after them are filler.
        return fmt::format("{:016x}{:08x}{:08x}", mix64(++counters.epic), high, low);
    }
    case GOG:
        // A step of at least 1 keeps the keys rising, hence distinct.
        counters.gog_product += rng.between(1, 5000);
        return std::to_string(counters.gog_product);
    case XBOX: {
        // 11 base-36 digits of a one-to-one scramble of the counter below 36^11.
        constexpr std::uint64_t RANGE = 131621703842267136ULL;  // 36^11
        constexpr std::string_view DIGITS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        // The range is exactly the number of 11-digit base-36 values, so every result fits the
        // digits below and distinct counters give distinct ids.
        std::uint64_t value = scramble_below(++counters.xbox, RANGE);
        // Twelve characters: the loop overwrites positions 1 to 11, and the leading 9 stays.
        std::string id(12, '9');
        // Runs from the last digit to the first, least significant first. Stopping at 1 also keeps
        // the unsigned index from wrapping below zero.
        for (std::size_t i = 11; i >= 1; --i) {
            id[i] = DIGITS[value % 36];
            value /= 36;
        }
        return id;
    }
    case LOCAL:
        if (platform.rom_folder.empty()) {
            // The id in the folder name keeps two games with the same title apart: game 7, "Iron
            // Tower", is iron-tower.x86_64 inside iron-tower-7. Local keys take no draw from the
            // generator.
            return fmt::format("/home/player/Games/{}-{}/{}.x86_64", game.slug, game.id, game.slug);
        }
        // Here too the id makes the path unique, as in "Iron Tower (7).sfc".
        return fmt::format("/home/player/ROMs/{}/{} ({}){}", platform.rom_folder, game.folder, game.id,
                           platform.rom_extension);
    }
    // Not reached for any of the five sources; it gives the function a result after the switch.
    return {};
}

// The game's id, slug and folder must be filled in before this call, because local keys and
// install paths are built from them.
Target draw_target(Random& rng, Source source, const Game& game, const Platform& platform, KeyCounters& counters) {
    Target target;
    target.source = source;
    target.key = draw_key(rng, source, game, platform, counters);
    target.entitlement = ENTITLEMENTS[rng.weighted(ENTITLEMENT_WEIGHTS[source])];
    target.install_state = INSTALL_STATES[rng.weighted(INSTALL_WEIGHTS[source])];
    const bool installed = target.install_state == "installed";
    // An installed copy has a size in every case, the others half the time. For installed copies
    // the chance is not evaluated and uses no draw.
    if (installed || rng.chance(500)) {
        constexpr int SCALES[] = {1, 10, 100};
        constexpr int SCALE_WEIGHTS[] = {300, 500, 200};
        // A number from 50 to 999 times 1, 10 or 100 spreads sizes over several orders of
        // magnitude, from 50 MiB to just under 100 GiB, which an even draw would not.
        const auto scale = SCALES[rng.weighted(SCALE_WEIGHTS)];
        const auto megabytes = rng.between(50, 999) * scale;
        const auto extra = rng.below(1 << 20);
        // `megabytes` is a 64-bit value, so the product does not overflow; the largest sizes are
        // far above what 32 bits hold. `extra` is less than one MiB and makes the size uneven.
        target.size_bytes = megabytes * (1 << 20) + extra;
    }
    // The chance comes last, so Steam copies and those not installed use no draw here.
    if (installed && source != STEAM && rng.chance(750)) {
        switch (source) {
        case EPIC: target.folder = "/home/player/Games/Epic/" + game.folder; break;
        case GOG: target.folder = "/home/player/GOG Games/" + game.folder; break;
        case XBOX: target.folder = "/home/player/Games/Xbox/" + game.folder; break;
        // Only LOCAL gets here. Its key is a full path, so cutting at the last slash gives the
        // folder holding the program or ROM.
        default: target.folder = target.key.substr(0, target.key.rfind('/')); break;
        }
        // Each branch above has set the folder, so it can be dereferenced. A local copy is started
        // by its key, which is already the path of the file.
        target.program = source == LOCAL ? target.key : *target.folder + "/" + game.slug + ".x86_64";
    }
    return target;
}

// Fills the store information. The release year and description must have been drawn already, as
// the release date and the summary are derived from them.
void draw_info(Random& rng, Game& game) {
    const auto developer = rng.pick(DEVELOPERS);
    game.developer = developer;
    const bool self_published = rng.chance(350);
    // The second draw is made only when the game is not self-published; otherwise both columns
    // hold the same name.
    game.publisher = self_published ? developer : rng.pick(PUBLISHERS);
    if (rng.chance(150)) game.series = rng.pick(SERIES);

    // A few distinct tags: the first `count` of a partial shuffle.
    std::array<std::size_t, std::size(TAGS)> order{};
    // Starts as the identity, so the shuffle below moves indices and leaves the constant table
    // alone.
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    const auto count = static_cast<std::size_t>(rng.between(1, 5));
    std::string tags;
    for (std::size_t i = 0; i < count; ++i) {
        // Slot i is swapped with a random slot from i to the end. Slots before i are out of reach,
        // so a tag cannot be picked twice. At most 5 of the 31 tags are taken, so the bound stays
        // positive.
        std::swap(order[i], order[i + rng.below(order.size() - i)]);
        if (i > 0) tags += ", ";
        tags += TAGS[order[i]];
    }
    game.tags = std::move(tags);

    game.players = PLAYERS[rng.weighted(PLAYERS_WEIGHTS)];
    game.controller = unless_empty(CONTROLLER_SUPPORT[rng.weighted(CONTROLLER_WEIGHTS)]);
    game.runs_on = RUNS_ON[rng.weighted(RUNS_ON_WEIGHTS)];
    game.deck = unless_empty(DECK[rng.weighted(DECK_WEIGHTS)]);
    // The three review columns are set together or stay NULL together.
    if (rng.chance(850)) {
        const auto percent = rng.between(15, 99);
        auto reviews = rng.between(10, 99);
        const auto exponent = rng.between(0, 3);
        // Two digits times 1, 10, 100 or 1000 give counts from 10 to 99000, with small and large
        // ones equally likely, so each threshold in review_label gets used.
        for (std::int64_t i = 0; i < exponent; ++i) reviews *= 10;
        game.review_percent = percent;
        game.review_count = reviews;
        // Worked out from the same two numbers that are stored, so the label cannot contradict
        // them.
        game.review_label = review_label(percent, reviews);
    }
    // A game without a release year gets no date either, so the date always lies in the stored
    // year.
    if (game.release_year) {
        // Stops at 364, the last day of a common year, so adding the days cannot run into the next
        // year.
        const auto day = rng.between(0, 364);
        game.release_date = start_of_year(*game.release_year) + day * DAY;
    }
    game.info_fetched_at = NOW - rng.between(0, 400 * DAY);
    if (game.description) {  // its first sentence
        const std::size_t end = game.description->find(". ");
        // Keeps the full stop and drops the space after it. When ". " is not found the description
        // is a single sentence and is taken whole.
        game.summary = end == std::string::npos ? *game.description : game.description->substr(0, end + 1);
    } else {
        const auto adjective = rng.pick(GENRE_ADJECTIVES);
        const auto genre = rng.pick(GENRES);
        const std::string_view capital = article(adjective) == "an" ? "An" : "A";
        // Gives for example "An atmospheric shooter from Odd Fox."
        game.summary = cat({capital, " ", adjective, " ", genre, " from ", developer, "."});
    }
    if (rng.chance(450)) {
        game.screenshots = static_cast<int>(rng.between(1, 4));
        // Each shot is saved or not on its own; slots past the number of screenshots keep their
        // false.
        for (int i = 0; i < game.screenshots; ++i) game.screenshot_saved[static_cast<std::size_t>(i)] = rng.chance(700);
    }
}

// The flags are passed in because the two profiles get them differently: profile 1 takes the
// game's shared flags, profile 2 has its own draws.
ProfileEntry draw_profile_entry(Random& rng, bool favorite, bool hidden) {
    ProfileEntry entry;
    entry.favorite = favorite;
    entry.hidden = hidden;
    entry.status = unless_empty(STATUSES[rng.weighted(STATUS_WEIGHTS)]);
    if (rng.chance(600)) entry.stars = rng.between(1, 5);
    if (rng.chance(150)) entry.notes = rng.pick(NOTES);
    // Multiples of a twentieth of an hour, from 0.25 to 120.0, so the column holds real fractions.
    if (rng.chance(300)) entry.hours_to_beat = static_cast<double>(rng.between(5, 2400)) / 20.0;
    return entry;
}

// Draws everything about one game and takes no version, which is what keeps games alike across
// versions. The order of the draws is part of the result: adding, removing or moving one changes
// all later games of a seed.
Game draw_game(Random& rng, std::int64_t id, KeyCounters& counters) {
    Game game;
    game.id = id;
    game.title = draw_title(rng);
    // The slug is made from the lower-cased title and the folder from the title as drawn. All
    // three must exist before draw_target is called.
    game.sort_title = storage::lower_case(game.title);
    game.slug = slug_of(game.sort_title);
    game.folder = folder_of(game.title);
    if (rng.chance(90)) game.edition = rng.pick(EDITIONS);

    const std::size_t platform_index = rng.weighted(PLATFORM_WEIGHTS);
    const Platform& platform = PLATFORMS[platform_index];
    // Ids start at 1 while the table index starts at 0.
    game.platform_id = static_cast<std::int64_t>(platform_index) + 1;
    if (rng.chance(920)) {
        auto year = rng.between(platform.first_year, platform.last_year);
        if (platform_index == 0) {  // PC libraries lean to recent years
            const auto other = rng.between(platform.first_year, platform.last_year);
            // The larger of two even draws favours late years: 1995 and 2014 give 2014.
            year = std::max(year, other);
        }
        game.release_year = year;
    }
    game.description = draw_description(rng, game.title);

    if (platform_index == 0) {
        const auto first = static_cast<Source>(rng.weighted(PC_SOURCE_WEIGHTS));
        game.targets.push_back(draw_target(rng, first, game, platform, counters));
        if (rng.chance(200)) {
            // A second copy from another store.
            Source second = LOCAL;
            if (first == LOCAL) {
                // Below 4 means STEAM to XBOX, so the second copy of a local game comes from a
                // store.
                second = static_cast<Source>(rng.below(4));
            } else {
                second = static_cast<Source>(rng.below(3));
                // Picks one of the three other stores by stepping over the first. With EPIC first,
                // draws 0, 1 and 2 become STEAM, GOG and XBOX. The result is 3 at most, so it is
                // never LOCAL, and the two copies never share a source.
                if (second >= first) second = static_cast<Source>(second + 1);
            }
            game.targets.push_back(draw_target(rng, second, game, platform, counters));
        }
    } else {
        game.targets.push_back(draw_target(rng, LOCAL, game, platform, counters));
    }

    // Looks at the first copy only; a second copy on Steam does not count.
    const bool on_steam = game.targets.front().source == STEAM;
    game.has_info = rng.chance(on_steam ? 800 : 400);
    if (game.has_info) draw_info(rng, game);

    for (std::size_t k = 0; k < game.art.size(); ++k) {
        Art& art = game.art[k];
        // A picture that is not present uses one draw, a present one three.
        art.present = rng.chance(ART_PRESENCE[k]);
        if (!art.present) continue;
        art.missing = rng.chance(50);
        art.fetched_at = NOW - rng.between(0, 700 * DAY);
    }

    if (rng.chance(400)) {
        // The same spreading as for sizes: 1 to 99 times 1, 10 or 100 minutes, so up to 9900
        // minutes, or 165 hours.
        constexpr int SCALES[] = {1, 10, 100};
        constexpr int SCALE_WEIGHTS[] = {300, 450, 250};
        const auto scale = SCALES[rng.weighted(SCALE_WEIGHTS)];
        game.play_minutes = rng.between(1, 99) * scale;
        // Set along with the minutes, so a game has both or neither.
        game.last_played = NOW - rng.between(0, 1460 * DAY);
    }
    game.kind = GAME_KINDS[rng.weighted(GAME_KIND_WEIGHTS)];
    // Needs both a Steam main copy and store information; the chance is drawn only when both hold.
    if (on_steam && game.has_info && rng.chance(650)) {
        const auto total = rng.between(5, 120);
        const bool untouched = rng.chance(300);
        game.achievements_total = total;
        // The explicit 30% of zeros makes untouched games common, and the draw keeps unlocked at
        // or below the total.
        game.achievements_unlocked = untouched ? 0 : rng.between(0, total);
        game.achievements_at = NOW - rng.between(0, 300 * DAY);
    }

    // Stored in the games table up to version 6 and in profile 1's rows from version 7, so the
    // same flags reach the file either way.
    game.favorite = rng.chance(50);
    game.hidden = rng.chance(20);
    // Profile 1 holds the shared flags of the versions before profiles, and some ratings besides.
    if (game.favorite || game.hidden || rng.chance(40)) game.mine = draw_profile_entry(rng, game.favorite, game.hidden);
    // Sam's flags are drawn afresh and have nothing to do with the shared ones.
    if (rng.chance(100)) {
        const bool favorite = rng.chance(300);
        const bool hidden = rng.chance(80);
        game.sams = draw_profile_entry(rng, favorite, hidden);
    }
    return game;
}

/// `wanted` distinct game ids out of 1..games (Floyd's sampling), in a deterministic order.
std::vector<std::int64_t> draw_members(Random& rng, std::int64_t games, std::int64_t wanted) {
    // A small library may have fewer games than the collection wants; then all of them become
    // members. With no games the loop does not run.
    const std::int64_t count = std::min(wanted, games);
    std::vector<std::int64_t> members;
    std::unordered_set<std::int64_t> chosen;
    for (std::int64_t j = games - count + 1; j <= games; ++j) {
        std::int64_t id = rng.between(1, j);
        // If the drawn id is taken, j is free, since earlier rounds drew no higher than j - 1. For
        // 3 out of 5, j runs 3, 4, 5: draws of 2, 2 and 1 give 2, then 4 because 2 is taken, then
        // 1.
        if (chosen.contains(id)) id = j;
        chosen.insert(id);
        // The vector keeps the order of drawing. Walking the set instead would give an order that
        // depends on the standard library.
        members.push_back(id);
    }
    return members;
}

// --- Writing -----------------------------------------------------------------------------------

DbError failure(int code, std::string message) { return DbError{code, std::move(message)}; }

// A column and the schema versions that have it, both ends included. Without an explicit `until`
// it lasts to the newest version.
struct Column {
    std::string_view name;
    int since = 1;
    int until = storage::LIBRARY_VERSION;
};

// Listed in the order in which write_game sets the values, which keeps the search by name short.
// The two flags stop at version 6, because from 7 they live in profile_game.
constexpr Column GAME_COLUMNS[] = {
    {"id"},
    {"title"},
    {"sort_title"},
    {"platform_id"},
    {"edition"},
    {"release_year"},
    {"description"},
    {"favorite", 1, 6},
    {"hidden", 1, 6},
    {"summary", 5},
    {"developer", 5},
    {"publisher", 5},
    {"series", 5},
    {"release_date", 5},
    {"tags", 5},
    {"players", 5},
    {"controller", 5},
    {"runs_on", 5},
    {"deck", 5},
    {"review_label", 5},
    {"review_percent", 5},
    {"review_count", 5},
    {"info_fetched_at", 5},
    {"play_minutes", 6},
    {"last_played", 6},
    {"kind", 7},
    {"achievements_unlocked", 8},
    {"achievements_total", 8},
    {"achievements_at", 8},
};
// Versions missing a column simply ignore the value that write_game_details sets for it.
constexpr Column TARGET_COLUMNS[] = {
    {"game_id"}, {"source_id"}, {"source_key"}, {"entitlement"}, {"install_state"},
    {"size_bytes", 6}, {"program", 9}, {"folder", 9},
};
constexpr Column MEDIA_COLUMNS[] = {
    {"game_id"}, {"kind"}, {"path"}, {"thumb_path", 3}, {"source_url", 3}, {"fetched_at", 3},
};
// The table itself starts at version 5, so all its columns do; prepare_writers makes no writer for
// it before that.
constexpr Column SCREENSHOT_COLUMNS[] = {{"game_id", 5}, {"ordinal", 5}, {"url", 5}, {"path", 5}};
constexpr Column PROFILE_GAME_COLUMNS[] = {
    {"profile_id", 7}, {"game_id", 7}, {"favorite", 7}, {"hidden", 7},
    {"status", 7}, {"stars", 7}, {"notes", 7}, {"hours_to_beat", 7},
};

/// Rows of one table, written through prepared multi-row INSERTs over the columns the table has at
/// one version. Values are set by column name; a column the version lacks takes none. Every column
/// the version has must be set before each `add`, so a forgotten value fails instead of becoming
/// NULL. Batching matters: SQLite pays per statement for the FTS savepoint of the games trigger
/// and for a scratch table per CHECK (... IN (...)) on text, so one row per statement is slow.
class Inserter {
public:
    // Also the number of games write_library draws at a time, so a full batch of games fills
    // exactly one statement. Rows times columns must stay below SQLite's limit on parameters: at
    // version 8 the games table has 27 columns, which makes 2700.
    static constexpr int BATCH_ROWS = 100;

    // Builds an Inserter in a function of its own, as preparing the statement can fail and a
    // constructor could not return that error.
    static Result<Inserter> prepare(Connection& conn, std::string_view table, std::span<const Column> columns,
                                    int version) {
        Inserter rows(conn, table, columns);
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (version < columns[i].since || version > columns[i].until) continue;
            // Numbers the present columns from 1 without gaps, and skipped ones keep 0. At version
            // 5 `favorite` is 8 and `summary` 10; at version 7 `summary` moves up to 8.
            rows.parameters_[i] = ++rows.width_;
            // One bit per column, so a table described here can have at most 64.
            rows.wanted_ |= std::uint64_t{1} << i;
        }
        // Room for a full batch, row after row, allocated once and reused by later batches.
        rows.values_.resize(static_cast<std::size_t>(rows.width_ * BATCH_ROWS));
        auto batch = conn.prepare(rows.insert_sql(BATCH_ROWS));
        if (!batch) return std::unexpected(batch.error());
        rows.batch_.emplace(std::move(*batch));
        return rows;
    }

    // Stores one value of the current row. Errors are kept and reported by the next `add`, so
    // callers can set a whole row without checking each call.
    template <class T>
    void set(std::string_view column, const T& value) {
        const std::size_t i = find(column);
        // The first error of a row is the one kept; later values are ignored until `add` has
        // returned it.
        if (!status_) return;
        if (i == columns_.size()) {
            status_ = std::unexpected(failure(SQLITE_MISUSE, fmt::format("{} has no column {}", table_, column)));
            return;
        }
        // Known to the table but not part of this version: the value is dropped without an error,
        // so callers need no version checks.
        if (parameters_[i] == 0) return;
        // Row-major position: with 9 parameters per row, parameter 3 of the third row (rows_ is 2)
        // goes to slot 2 * 9 + 3 - 1 = 20.
        store(values_[static_cast<std::size_t>(rows_ * width_ + parameters_[i] - 1)], value);
        // An empty optional counts as set too: NULL is fine when given on purpose.
        set_ |= std::uint64_t{1} << i;
    }

    /// Ends the row; a full batch is written.
    Status add() {
        const std::uint64_t missing = wanted_ & ~set_;
        // Cleared before any return, so a row that fails leaves nothing behind for the next one.
        set_ = 0;
        next_ = 0;
        // Hands out the stored error and clears it in one step. The row is not counted, so its
        // slots are filled again by the next one.
        if (!status_) return std::exchange(status_, Status{});
        if (missing != 0) {
            // The lowest missing bit is the first missing column in table order, named in the
            // message.
            const auto name = columns_[static_cast<std::size_t>(std::countr_zero(missing))].name;
            return std::unexpected(failure(SQLITE_MISUSE, fmt::format("no value for {}.{}", table_, name)));
        }
        if (++rows_ < BATCH_ROWS) return {};
        return write(*batch_);
    }

    /// Writes the rows of an unfinished batch.
    Status flush() {
        if (rows_ == 0) return {};
        // The prepared batch statement has a fixed number of rows, so a shorter rest needs a
        // statement of its own. It has to be called after the last `add`, or up to 99 rows stay in
        // memory.
        auto stmt = conn_->prepare(insert_sql(rows_));
        if (!stmt) return std::unexpected(stmt.error());
        return write(*stmt);
    }

private:
    using Value = std::variant<std::monostate, std::int64_t, double, std::string>;

    // Keeps views of the table name and columns, so both must outlive the object; the callers pass
    // literals and constants. The connection is held as a pointer, as a reference member would
    // rule out the move assignments in prepare_writers.
    Inserter(Connection& conn, std::string_view table, std::span<const Column> columns)
        : conn_(&conn), table_(table), columns_(columns), parameters_(columns.size(), 0) {}

    std::string insert_sql(int rows) const {
        std::string names;
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            // Walks the columns in the same order as `prepare`, so the n-th name belongs to
            // parameter n.
            if (parameters_[i] == 0) continue;
            if (!names.empty()) names += ", ";
            names += columns_[i].name;
        }
        std::string values;
        for (int row = 0; row < rows; ++row) {
            // Two rows of three columns give "(?, ?, ?), (?, ?, ?)". The plain question marks are
            // numbered by SQLite from left to right, matching the order of `values_`.
            values += row == 0 ? "(" : ", (";
            for (int p = 0; p < width_; ++p) values += p == 0 ? "?" : ", ?";
            values += ')';
        }
        return fmt::format("INSERT INTO {} ({}) VALUES {}", table_, names, values);
    }

    // Brings a value into one of the four slot types. Text is copied, because some callers pass a
    // temporary string that is gone long before the batch is written.
    template <class T>
    static void store(Value& slot, const T& value) {
        if constexpr (storage::is_optional<T>::value) {
            if (value) {
                // Unwraps the optional and picks the branch for the type inside it.
                store(slot, *value);
            } else {
                slot = std::monostate{};
            }
        } else if constexpr (std::integral<T>) {
            // Takes bool as well, stored as 0 or 1.
            slot = static_cast<std::int64_t>(value);
        } else if constexpr (std::floating_point<T>) {
            slot = static_cast<double>(value);
        } else if (auto* text = std::get_if<std::string>(&slot)) {
            text->assign(std::string_view(value));  // keeps the slot's buffer
        } else {
            slot.template emplace<std::string>(std::string_view(value));
        }
    }

    Status write(Statement& stmt) {
        const int count = rows_ * width_;
        // Reset at once, so the buffer counts as empty even if the write fails; the count was
        // saved just before.
        rows_ = 0;
        Status result;
        // Stops at the first bind that fails and keeps its error.
        for (int p = 0; p < count && result; ++p) {
            result = std::visit(
                [&](const auto& value) {
                    if constexpr (std::same_as<std::decay_t<decltype(value)>, std::monostate>) {
                        // SQLite numbers parameters from 1, while the buffer starts at 0.
                        return stmt.bind(p + 1, nullptr);
                    } else {
                        return stmt.bind(p + 1, value);
                    }
                },
                values_[static_cast<std::size_t>(p)]);
        }
        if (result) {
            auto ran = stmt.run();
            if (!ran) result = std::unexpected(ran.error());
        }
        stmt.reset();  // ready for the next batch
        if (!result) {
            // Keeps the original error code and puts the table's name in front of the message,
            // since one error out of many tables would be hard to place.
            return std::unexpected(failure(result.error().code, fmt::format("{}: {}", table_, result.error().message)));
        }
        return {};
    }

    // Rows are set in column order, so the search starts just after the column found last.
    std::size_t find(std::string_view column) {
        for (std::size_t n = 0; n < columns_.size(); ++n) {
            // Tries each column once, wrapping round at the end. The modulo also covers next_
            // standing one past the last column.
            const std::size_t i = (next_ + n) % columns_.size();
            if (columns_[i].name == column) {
                next_ = i + 1;
                return i;
            }
        }
        // One past the last index means not found, which `set` turns into an error.
        return columns_.size();
    }

    Connection* conn_;
    std::string_view table_;
    std::span<const Column> columns_;
    std::vector<int> parameters_;  ///< parameter number within a row per column; 0 where the version lacks it
    int width_ = 0;                ///< parameters per row
    // Bit i is set when this version has column i.
    std::uint64_t wanted_ = 0;
    // Bit i is set once column i has a value in the current row.
    std::uint64_t set_ = 0;
    std::size_t next_ = 0;
    int rows_ = 0;                 ///< rows waiting in `values_`
    std::vector<Value> values_;
    // Empty only while `prepare` is still building the object, as the SQL depends on the columns
    // chosen there.
    std::optional<Statement> batch_;
    // The first error from `set` in the current row, held until `add`.
    Status status_;
};

struct Writers {
    // Kept beside the writers because media rows before version 3 differ in which rows exist, not
    // just in their columns.
    int version = 0;
    Inserter games;
    Inserter targets;
    Inserter media;
    std::optional<Inserter> screenshots;   ///< from version 5
    std::optional<Inserter> profile_game;  ///< from version 7
};

// Stops at the first statement that cannot be prepared. The tables must exist by now, so the
// migrations have to run first.
Result<Writers> prepare_writers(Connection& conn, int version) {
    auto games = Inserter::prepare(conn, "games", GAME_COLUMNS, version);
    if (!games) return std::unexpected(games.error());
    auto targets = Inserter::prepare(conn, "launch_targets", TARGET_COLUMNS, version);
    if (!targets) return std::unexpected(targets.error());
    auto media = Inserter::prepare(conn, "media_assets", MEDIA_COLUMNS, version);
    if (!media) return std::unexpected(media.error());
    Writers writers{version, std::move(*games), std::move(*targets), std::move(*media), std::nullopt, std::nullopt};
    // Skipped for older versions, where no column would apply and the INSERT would have no names.
    if (version >= 5) {
        auto screenshots = Inserter::prepare(conn, "screenshots", SCREENSHOT_COLUMNS, version);
        if (!screenshots) return std::unexpected(screenshots.error());
        writers.screenshots = std::move(*screenshots);
    }
    if (version >= 7) {
        auto profile_game = Inserter::prepare(conn, "profile_game", PROFILE_GAME_COLUMNS, version);
        if (!profile_game) return std::unexpected(profile_game.error());
        writers.profile_game = std::move(*profile_game);
    }
    return writers;
}

// Where a game's pictures come from: the store of its first copy, or a game database for local ones.
std::string art_url_base(const Game& game) {
    const Target& target = game.targets.front();
    if (target.source == LOCAL) return fmt::format("https://images.gamedb.example/{}", game.id);
    return fmt::format("https://art.{}.example/{}", SOURCE_FOLDERS[target.source], target.key);
}

// Shared by both profiles, which differ only in the id passed. The order of the calls follows
// PROFILE_GAME_COLUMNS.
Status write_profile_entry(Inserter& rows, std::int64_t profile_id, std::int64_t game_id, const ProfileEntry& entry) {
    rows.set("profile_id", profile_id);
    rows.set("game_id", game_id);
    rows.set("favorite", entry.favorite);
    rows.set("hidden", entry.hidden);
    rows.set("status", entry.status);
    rows.set("stars", entry.stars);
    rows.set("notes", entry.notes);
    rows.set("hours_to_beat", entry.hours_to_beat);
    return rows.add();
}

Status write_game(Writers& w, const Game& game) {
    Inserter& games = w.games;
    // Every column of GAME_COLUMNS is set here, whatever the version. A column added to that table
    // needs a line here too, or `add` reports it as missing from the version that introduces it.
    games.set("id", game.id);
    games.set("title", game.title);
    games.set("sort_title", game.sort_title);
    games.set("platform_id", game.platform_id);
    games.set("edition", game.edition);
    games.set("release_year", game.release_year);
    games.set("description", game.description);
    games.set("favorite", game.favorite);
    games.set("hidden", game.hidden);
    games.set("summary", game.summary);
    games.set("developer", game.developer);
    games.set("publisher", game.publisher);
    games.set("series", game.series);
    games.set("release_date", game.release_date);
    games.set("tags", game.tags);
    games.set("players", game.players);
    games.set("controller", game.controller);
    games.set("runs_on", game.runs_on);
    games.set("deck", game.deck);
    games.set("review_label", game.review_label);
    games.set("review_percent", game.review_percent);
    games.set("review_count", game.review_count);
    games.set("info_fetched_at", game.info_fetched_at);
    games.set("play_minutes", game.play_minutes);
    games.set("last_played", game.last_played);
    games.set("kind", game.kind);
    games.set("achievements_unlocked", game.achievements_unlocked);
    games.set("achievements_total", game.achievements_total);
    games.set("achievements_at", game.achievements_at);
    return games.add();
}

// The rows that hang off a game, written once the game's own row is in the file.
Status write_game_details(Writers& w, const Game& game) {
    for (const Target& target : game.targets) {
        Inserter& targets = w.targets;
        targets.set("game_id", game.id);
        // Source values start at 0 and ids in the sources table at 1.
        targets.set("source_id", static_cast<std::int64_t>(target.source) + 1);
        targets.set("source_key", target.key);
        targets.set("entitlement", target.entitlement);
        targets.set("install_state", target.install_state);
        targets.set("size_bytes", target.size_bytes);
        targets.set("program", target.program);
        targets.set("folder", target.folder);
        if (auto done = targets.add(); !done) return done;
    }

    const std::string url_base = art_url_base(game);
    // Taken from the first copy, so a game with two copies still has one media folder.
    const std::string_view media_folder = SOURCE_FOLDERS[game.targets.front().source];
    for (std::size_t k = 0; k < game.art.size(); ++k) {
        const Art& art = game.art[k];
        if (!art.present) continue;
        // Before version 3 the table holds covers only, and always with a file.
        if (w.version < 3 && (k != 0 || art.missing)) continue;
        std::optional<std::string> path;
        std::optional<std::string> thumb;
        // A picture that was looked up without success keeps its row, with the time of the lookup
        // and NULL paths.
        if (!art.missing) {
            path = fmt::format("media/{}/{}/{}{}", media_folder, game.id, ART_KINDS[k], ART_EXTENSIONS[k]);
            // Covers alone get a thumbnail, and it is a .jpg named after the game's id.
            if (k == 0) thumb = fmt::format("thumbs/{}.jpg", game.id);
        }
        std::optional<std::string> url;
        // Art of local games is stored without an address, though their screenshots below do get
        // one.
        if (game.targets.front().source != LOCAL) {
            url = fmt::format("{}/{}{}", url_base, ART_KINDS[k], ART_EXTENSIONS[k]);
        }
        Inserter& media = w.media;
        media.set("game_id", game.id);
        media.set("kind", ART_KINDS[k]);
        media.set("path", path);
        media.set("thumb_path", thumb);
        media.set("source_url", url);
        media.set("fetched_at", art.fetched_at);
        if (auto done = media.add(); !done) return done;
    }

    // Absent before version 5; the drawn screenshots are then left out.
    if (w.screenshots) {
        for (int i = 0; i < game.screenshots; ++i) {
            std::optional<std::string> path;
            // A shot that is not saved still gets its row, with an address and a NULL path.
            if (game.screenshot_saved[static_cast<std::size_t>(i)]) {
                path = fmt::format("media/{}/{}/shot_{}.jpg", media_folder, game.id, i);
            }
            Inserter& shots = *w.screenshots;
            shots.set("game_id", game.id);
            shots.set("ordinal", i);
            shots.set("url", fmt::format("{}/ss_{}.jpg", url_base, i));
            shots.set("path", path);
            if (auto done = shots.add(); !done) return done;
        }
    }

    // Before version 7 the ratings of both profiles are dropped, and the shared flags are in the
    // games row instead.
    if (w.profile_game) {
        if (game.mine) {
            if (auto done = write_profile_entry(*w.profile_game, 1, game.id, *game.mine); !done) return done;
        }
        if (game.sams) {
            if (auto done = write_profile_entry(*w.profile_game, 2, game.id, *game.sams); !done) return done;
        }
    }
    return {};
}

// Has to run before any game is written, since games refer to platforms and launch targets to
// sources, and foreign keys are on.
Status write_fixed_rows(Connection& conn, int version) {
    for (std::size_t i = 0; i < std::size(PLATFORMS); ++i) {
        // The id is the position plus one, the same rule draw_game and write_game_details use, so
        // reordering a table moves both sides together.
        auto done = conn.execute("INSERT INTO platforms (id, name) VALUES (?1, ?2)", static_cast<std::int64_t>(i) + 1,
                                 PLATFORMS[i].name);
        if (!done) return std::unexpected(done.error());
    }
    for (std::size_t i = 0; i < std::size(SOURCE_NAMES); ++i) {
        auto done = conn.execute("INSERT INTO sources (id, name) VALUES (?1, ?2)", static_cast<std::int64_t>(i) + 1,
                                 SOURCE_NAMES[i]);
        if (!done) return std::unexpected(done.error());
    }
    if (version >= 7) {  // the migration adds profile 1
        auto done = conn.execute("INSERT INTO profiles (id, name) VALUES (?1, ?2)", std::int64_t{2}, "Sam");
        if (!done) return std::unexpected(done.error());
    }
    return {};
}

struct PlainCollection {
    std::int64_t profile_id;
    std::string_view name;
    // The number of games wanted; draw_members caps it at the size of the library.
    std::int64_t members;
};

constexpr PlainCollection PLAIN_COLLECTIONS[] = {
    {1, "Backlog", 180},       {1, "Couch co-op", 40},  {1, "Retro nights", 60}, {1, "Short & sweet", 35},
    {1, "Finished in 2024", 80}, {2, "Sam's favourites", 50}, {2, "Café games", 15},
};

// Writes two sorts of collection: plain ones with a list of games, and smart ones that store rules
// and get no member rows.
Status write_collections(Connection& conn, Random& rng, const LibraryOptions& options) {
    struct SmartCollection {
        std::int64_t profile_id;
        std::string_view name;
        storage::Rules rules;
    };
    std::vector<SmartCollection> smart(5);
    smart[0] = {1, "Beaten", {}};
    // The values in these rules are words from the tables above, so the generated games can match
    // them.
    smart[0].rules.status = "beaten";
    smart[1] = {1, "Great RPGs", {}};
    smart[1].rules.tag = "RPG";
    smart[1].rules.min_stars = 4;
    smart[2] = {1, "Deck ready", {}};
    smart[2].rules.deck = "verified";
    smart[2].rules.controller = "full";
    smart[3] = {2, "Nineties", {}};
    smart[3].rules.year_from = 1990;
    smart[3].rules.year_to = 1999;
    smart[4] = {2, "Never played", {}};
    smart[4].rules.never_played = true;

    // Members are drawn at every version, so what follows them is drawn alike too.
    std::vector<std::vector<std::int64_t>> members;
    for (const auto& plain : PLAIN_COLLECTIONS) members.push_back(draw_members(rng, options.games, plain.members));
    // Returns only after the draws, because the wishlist takes its values from the same generator.
    if (options.version < 7) return {};

    for (std::size_t c = 0; c < std::size(PLAIN_COLLECTIONS); ++c) {
        const auto& plain = PLAIN_COLLECTIONS[c];
        // A NULL in `rules` marks the plain collections; the smart ones below store their rules
        // there.
        auto added = conn.execute("INSERT INTO collections (profile_id, name, rules) VALUES (?1, ?2, NULL)",
                                  plain.profile_id, plain.name);
        if (!added) return std::unexpected(added.error());
        // Must be read before the members go in, as each later insert may change the connection's
        // last row id.
        const std::int64_t collection_id = conn.last_insert_rowid();
        for (const std::int64_t game_id : members[c]) {
            auto member = conn.execute("INSERT INTO collection_games (collection_id, game_id) VALUES (?1, ?2)",
                                       collection_id, game_id);
            if (!member) return std::unexpected(member.error());
        }
    }
    for (const auto& collection : smart) {
        auto added = conn.execute("INSERT INTO collections (profile_id, name, rules) VALUES (?1, ?2, ?3)",
                                  collection.profile_id, collection.name,
                                  storage::write_collection_rules(collection.rules));
        if (!added) return std::unexpected(added.error());
    }
    return {};
}

Status write_wishlist(Connection& conn, Random& rng, KeyCounters& counters, int version) {
    constexpr int WISHES = 50;
    for (int i = 0; i < WISHES; ++i) {
        // Goes on from the last Steam key, so wishlist entries are games the library does not
        // hold.
        counters.steam_app += 10 * rng.between(1, 3);
        const std::int64_t appid = counters.steam_app;
        const std::string name = draw_title(rng);
        const std::int64_t added = NOW - rng.between(0, 1500 * DAY);
        std::optional<std::string> price;
        std::optional<std::int64_t> price_cents;
        std::optional<std::string> original_price;
        std::int64_t discount = 0;
        // Entries without a price keep NULL in the price columns and a discount of 0.
        if (!rng.chance(150)) {  // the others are not on sale yet
            const int base = rng.pick(PRICES_CENTS);
            if (rng.chance(400)) discount = rng.pick(DISCOUNTS);
            // Whole-number division rounds down: 1999 at 33% off is 1999 * 67 / 100 = 1339, shown
            // as "$13.39".
            const int cents = static_cast<int>(base * (100 - discount) / 100);
            price = price_text(cents);
            price_cents = cents;
            // The old price is stored only when there is a discount; otherwise the column stays
            // NULL.
            if (discount > 0) original_price = price_text(base);
        }
        const std::int64_t updated_at = NOW - rng.between(0, 7 * DAY);
        // Placed after all draws of the entry, so only the insert depends on the version.
        if (version < 8) continue;
        auto done = conn.execute(
            "INSERT INTO wishlist (appid, name, added, price, price_cents, original_price, discount, updated_at) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
            appid, name, added, price, price_cents, original_price, discount, updated_at);
        if (!done) return std::unexpected(done.error());
    }
    return {};
}

Status write_settings(Connection& conn, int version) {
    // Versions below 2 get no settings.
    if (version < 2) return {};
    // One hour before NOW. It is a named string because the array below holds views, which need
    // the text to live on.
    const std::string synced_at = std::to_string(NOW - 3600);
    const std::pair<std::string_view, std::string_view> settings[] = {
        {"grid_art", "cover"},          {"volume", "75"},       {"sounds", "true"},
        {"steam_profile", "76561198012345678"}, {"steam_synced_at", synced_at},
        {"steam_art", "cover,banner,background,logo"},          {"steam_shots", "true"},
    };
    for (const auto& [key, value] : settings) {
        if (auto done = storage::put_setting(conn, key, value); !done) return done;
    }
    return {};
}

Status write_library(const std::filesystem::path& path, const LibraryOptions& options) {
    auto conn = Connection::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!conn) return std::unexpected(conn.error());
    // Libraries in the field are WAL files. Nothing reads the file while it is generated, so its
    // writes need no syncing; the foreign keys prove the rows hang together. The cache may grow to
    // hold the whole file (up to 1 GiB): pages spilled from the one big transaction would be written
    // to the WAL again and again. Each batch keeps its statement journal in memory, not in a file.
    if (auto done = conn->execute_batch("PRAGMA journal_mode = WAL;"
                                        "PRAGMA synchronous = OFF;"
                                        "PRAGMA foreign_keys = ON;"
                                        "PRAGMA temp_store = MEMORY;"
                                        "PRAGMA cache_size = -1048576;");
        !done) {
        return done;
    }
    // Creates the tables by running the migrations up to the wanted version, so the layout comes
    // from them and not from the generator.
    if (auto done = storage::migrate_to(*conn, options.version); !done) return done;

    auto tx = storage::Transaction::begin(*conn, storage::Transaction::Kind::Immediate);
    if (!tx) return std::unexpected(tx.error());
    // Platforms and sources come first because the rows of every game refer to them.
    if (auto done = write_fixed_rows(*conn, options.version); !done) return done;
    auto writers = prepare_writers(*conn, options.version);
    if (!writers) return std::unexpected(writers.error());

    // Games go out a batch at a time, each batch before the rows that refer to it, so every
    // foreign key finds its parent as the row is written.
    Random rng(options.seed);
    KeyCounters counters;
    std::vector<Game> batch;
    for (std::int64_t id = 1; id <= options.games;) {
        batch.clear();
        // At most 100 games at a time. The id goes up inside this loop, which is why the outer one
        // has no step of its own.
        while (std::ssize(batch) < Inserter::BATCH_ROWS && id <= options.games) {
            batch.push_back(draw_game(rng, id++, counters));
        }
        for (const Game& game : batch) {
            if (auto done = write_game(*writers, game); !done) return done;
        }
        // For a full batch the hundredth `add` has already written the rows and this does nothing;
        // with 250 games it writes the last 50. It must come before the details, whose writers may
        // send a batch at any `add`.
        if (auto done = writers->games.flush(); !done) return done;
        for (const Game& game : batch) {
            if (auto done = write_game_details(*writers, game); !done) return done;
        }
    }
    // The other tables have several rows or none per game, so their batches run on across games
    // and their rest is written once, at the end.
    for (Inserter* rows : {&writers->targets, &writers->media}) {
        if (auto done = rows->flush(); !done) return done;
    }
    for (auto* rows : {&writers->screenshots, &writers->profile_game}) {
        // These two are empty for versions that lack the table.
        if (!*rows) continue;
        if (auto done = (*rows)->flush(); !done) return done;
    }
    // Follows the games because members refer to them. Collections before wishlist is also the
    // order of the draws, so swapping the two changes the file.
    if (auto done = write_collections(*conn, rng, options); !done) return done;
    if (auto done = write_wishlist(*conn, rng, counters, options.version); !done) return done;
    if (auto done = write_settings(*conn, options.version); !done) return done;
    // Nothing counts as written until this succeeds, so its result is the result of the whole run.
    return tx->commit();
}

// Takes away the database and the files SQLite may keep beside it, named by adding a suffix to its
// path. Errors are ignored, as most of these need not exist.
void remove_library_files(const std::filesystem::path& path) {
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        std::filesystem::remove(std::filesystem::path(path.string() + suffix), ec);
    }
}

}  // namespace

storage::Status generate_library(const std::filesystem::path& path, const LibraryOptions& options) {
    if (options.version < 1 || options.version > storage::LIBRARY_VERSION) {
        return std::unexpected(failure(SQLITE_MISUSE, fmt::format("no schema version {}", options.version)));
    }
    // Zero is allowed and gives a library with platforms and sources and, where the version has
    // them, empty collections and a wishlist.
    if (options.games < 0) return std::unexpected(failure(SQLITE_MISUSE, "a library cannot hold fewer than no games"));
    std::error_code ec;
    // An error while looking also counts as a refusal. Since an existing file stops the run here,
    // the clean-up below does not delete a library that was there before.
    if (std::filesystem::exists(path, ec) || ec) {
        return std::unexpected(failure(SQLITE_CANTOPEN, fmt::format("{} already exists", path.string())));
    }
    auto written = write_library(path, options);  // the connection is closed when it returns
    // Runs after the connection is gone, so a half-written file does not stay behind and block the
    // next attempt with "already exists".
    if (!written) remove_library_files(path);
    return written;
}

}  // namespace velto::bench
