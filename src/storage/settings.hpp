// The settings table: text pairs read once at start-up into AppSettings, then written one key at a time.
#pragma once

#include "storage/db.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velto::storage {

/// The picture kinds wanted from the stores, in the order cover, banner, background, logo.
struct ArtKinds {
    bool cover = true;
    bool banner = true;
    bool background = true;
    bool logo = true;
    bool operator==(const ArtKinds&) const = default;
};

/// The names of the picture kinds, as stored in the settings and the database.
inline constexpr std::array<std::string_view, 4> ART_KIND_NAMES = {"cover", "banner", "background", "logo"};
/// `grid_art` values by choice: covers, banners, jewel case, DVD case, handheld case, cartridge, big box, shelf.
inline constexpr std::array<std::string_view, 8> GRID_ART_NAMES = {"cover",    "banner",    "jewel",  "dvd",
                                                                   "handheld", "cartridge", "bigbox", "shelf"};
/// `app_icon` values by choice.
inline constexpr std::array<std::string_view, 3> APP_ICON_NAMES = {"black", "pink", "white"};

/// Every setting, read from the table at start-up. A key never written, or a value its rule does not
/// accept, gives the default shown here.
struct AppSettings {
    std::uint8_t app_icon = 1;          ///< 0 black, 1 pink, 2 white
    std::uint8_t grid_art = 0;          ///< index into GRID_ART_NAMES
    bool steam_scope = false;           ///< import installed Steam games only
    ArtKinds steam_art;                 ///< the picture kinds to download
    bool reduced_motion = false;
    std::string steam_profile;          ///< as typed: a SteamID64, a profile address or a name
    bool steam_shots = false;           ///< download screenshots
    bool steam_art_pending = false;     ///< resume the art and information download at the next start
    std::int64_t steam_synced_at = 0;   ///< Unix time of the last Steam library sync
    bool sale_popups = false;
    bool cover_fit = false;
    bool sounds = true;
    bool music = false;
    std::optional<std::string> music_folder;
    std::uint8_t volume = 50;           ///< 25, 50, 75 or 100
    bool rumble = false;
    std::uint8_t saver_minutes = 10;    ///< 0 (off), 5, 10 or 20
    std::string button_map;
    bool trailers = true;

    bool operator==(const AppSettings&) const = default;
};

/// The keys of the settings table, in the order they are read.
inline constexpr std::array<std::string_view, 19> SETTING_KEYS = {
    "app_icon",  "grid_art",    "steam_scope", "steam_art", "reduced_motion", "steam_profile", "steam_shots",
    "steam_art_pending", "steam_synced_at", "sale_popups", "cover_fit", "sounds", "music", "music_folder",
    "volume", "rumble", "saver_minutes", "button_map", "trailers"};

/// Sets the field of `key` from its stored text by the key's rule: an absent or unaccepted value gives
/// the field's default. An unknown key changes nothing.
void apply_setting(AppSettings& settings, std::string_view key, const std::optional<std::string>& value);

/// Reads every key in order; an absent or unreadable value gives its default, a database error fails.
Result<AppSettings> load_settings(Connection& conn);

/// The stored text of `key`, or nothing when the key was never written.
Result<std::optional<std::string>> get_setting(Connection& conn, std::string_view key);

/// Writes one pair, replacing an existing value.
Status put_setting(Connection& conn, std::string_view key, std::string_view value);

/// The kinds named in a comma-separated list; pieces are matched exactly, untrimmed.
ArtKinds parse_art_kind_list(std::string_view text);

/// An optional sign and decimal digits, within the signed 64-bit range.
std::optional<std::int64_t> parse_setting_i64(std::string_view text);

/// An optional "+" and decimal digits, at most 255.
std::optional<std::uint8_t> parse_setting_u8(std::string_view text);

}  // namespace velto::storage
