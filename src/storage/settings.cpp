// Reading and writing the settings table.
#include "storage/settings.hpp"

#include <algorithm>
#include <charconv>
#include <initializer_list>

namespace velto::storage {

namespace {

// Turns the text pairs of the settings table into typed fields and writes single pairs back.
// load_settings reads the keys of SETTING_KEYS one by one with get_setting and passes each text to
// apply_setting, which picks the rule for that key and calls the small parsers. Text that a parser
// turns down becomes a fallback value, so only a database error makes loading fail. put_setting
// stores its text as given, without checking it against those rules. The digit test below refuses
// empty text, which the setting parsers rely on.
bool all_digits(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

template <class T>
std::optional<T> parse_decimal(std::string_view text) {
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed, so "12x" gives nothing rather than 12. A number too large
    // for T also gives nothing: "256" read as std::uint8_t sets `ec`.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// An empty value passes through as empty, so a caller can wrap a parser in this and finish with a
// single value_or.
std::optional<std::uint8_t> one_of(std::optional<std::uint8_t> value, std::initializer_list<std::uint8_t> allowed) {
    if (value && std::ranges::find(allowed, *value) != allowed.end()) return value;
    return std::nullopt;
}

// The result is a position in `names`, so the order of that array is part of the stored meaning:
// "jewel" in GRID_ART_NAMES gives 2.
template <std::size_t N>
std::uint8_t choice_index(std::string_view text, const std::array<std::string_view, N>& names, std::uint8_t fallback) {
    const auto it = std::ranges::find(names, text);
    return it == names.end() ? fallback : static_cast<std::uint8_t>(it - names.begin());
}

}  // namespace

ArtKinds parse_art_kind_list(std::string_view text) {
    ArtKinds kinds{false, false, false, false};
    // The pointers stand in the same order as ART_KIND_NAMES because the loop below uses one index
    // for both. A new kind must take the same place in each.
    bool* flags[] = {&kinds.cover, &kinds.banner, &kinds.background, &kinds.logo};
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        // Without a further comma the piece runs to the end of the text. In "cover,logo" the comma
        // is at 5, so the second piece starts at 6. Empty text gives one empty piece, which
        // matches no name and leaves all four flags off.
        const std::string_view piece = text.substr(start, comma == std::string_view::npos ? text.npos : comma - start);
        for (std::size_t i = 0; i < ART_KIND_NAMES.size(); ++i) {
            if (piece == ART_KIND_NAMES[i]) *flags[i] = true;
        }
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return kinds;
}

std::optional<std::int64_t> parse_setting_i64(std::string_view text) {
    const bool signed_text = !text.empty() && (text.front() == '+' || text.front() == '-');
    // Empty text ends here, which is what lets the next statement call text.front(). A sign alone
    // or a second sign, as in "+-5", fails too.
    if (!all_digits(signed_text ? text.substr(1) : text)) return std::nullopt;
    // from_chars takes a minus sign but not a plus sign.
    return parse_decimal<std::int64_t>(text.front() == '+' ? text.substr(1) : text);
}

std::optional<std::uint8_t> parse_setting_u8(std::string_view text) {
    // Only a plus is dropped. A minus stays and fails the digit test, so "+50" gives 50 and "-0"
    // gives nothing.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (!all_digits(text)) return std::nullopt;
    return parse_decimal<std::uint8_t>(text);
}

Result<std::optional<std::string>> get_setting(Connection& conn, std::string_view key) {
    return conn.query_value<std::string>("SELECT value FROM settings WHERE key = ?", key);
}

Status put_setting(Connection& conn, std::string_view key, std::string_view value) {
    // The ON CONFLICT clause needs a unique or primary key constraint on `key`.
    auto written = conn.execute("INSERT INTO settings (key, value) VALUES (?1, ?2)\n"
                                "ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                                key, value);
    if (!written) return std::unexpected(written.error());
    return {};
}

void apply_setting(AppSettings& s, std::string_view key, const std::optional<std::string>& v) {
    // Supplies the defaults for absent values. The fallbacks for text that is present but not
    // accepted are literals below, so a changed default in AppSettings must be changed there as
    // well.
    const AppSettings d;
    // An absent value equals nothing. The `is("true")` switches are therefore off without a stored
    // value, while `!is("false")` keeps sounds and trailers on unless the text is exactly "false".
    auto is = [&](std::string_view text) { return v && *v == text; };
    if (key == "app_icon") {
        s.app_icon = !v ? d.app_icon : *v == "black" ? 0 : *v == "white" ? 2 : 1;
    } else if (key == "grid_art") {
        s.grid_art = v ? choice_index(*v, GRID_ART_NAMES, 0) : d.grid_art;
    } else if (key == "steam_scope") {
        s.steam_scope = is("installed");
    } else if (key == "steam_art") {
        s.steam_art = v ? parse_art_kind_list(*v) : d.steam_art;
    } else if (key == "reduced_motion") {
        s.reduced_motion = is("true");
    } else if (key == "steam_profile") {
        s.steam_profile = v.value_or(std::string());
    } else if (key == "steam_shots") {
        s.steam_shots = is("true");
    } else if (key == "steam_art_pending") {
        s.steam_art_pending = is("true");
    } else if (key == "steam_synced_at") {
        s.steam_synced_at = v ? parse_setting_i64(*v).value_or(0) : d.steam_synced_at;
    } else if (key == "sale_popups") {
        s.sale_popups = is("true");
    } else if (key == "cover_fit") {
        s.cover_fit = is("true");
    } else if (key == "sounds") {
        s.sounds = !is("false");
    } else if (key == "music") {
        s.music = is("true");
    } else if (key == "music_folder") {
        // Empty text counts as no folder, so the field never holds an empty path.
        s.music_folder = v && !v->empty() ? v : std::nullopt;
    } else if (key == "volume") {
        // "60" parses but is not one of the four steps, so it ends as 50, just as unreadable text
        // does.
        s.volume = v ? one_of(parse_setting_u8(*v), {25, 50, 75, 100}).value_or(50) : d.volume;
    } else if (key == "rumble") {
        s.rumble = is("true");
    } else if (key == "saver_minutes") {
        s.saver_minutes = v ? one_of(parse_setting_u8(*v), {0, 5, 10, 20}).value_or(10) : d.saver_minutes;
    } else if (key == "button_map") {
        s.button_map = v.value_or(std::string());
    } else if (key == "trailers") {
        s.trailers = !is("false");
    }
}

Result<AppSettings> load_settings(Connection& conn) {
    AppSettings s;
    for (const std::string_view key : SETTING_KEYS) {
        auto value = get_setting(conn, key);
        // A key that was never written is a successful result holding an empty optional and goes
        // on to apply_setting. Only a failed query returns here, and the fields set so far are
        // dropped.
        if (!value) return std::unexpected(value.error());
        apply_setting(s, key, *value);
    }
    return s;
}

}  // namespace velto::storage
