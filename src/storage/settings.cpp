// Reading and writing the settings table.
#include "storage/settings.hpp"

#include <algorithm>
#include <charconv>
#include <initializer_list>

namespace velto::storage {

namespace {

bool all_digits(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

template <class T>
std::optional<T> parse_decimal(std::string_view text) {
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<std::uint8_t> one_of(std::optional<std::uint8_t> value, std::initializer_list<std::uint8_t> allowed) {
    if (value && std::ranges::find(allowed, *value) != allowed.end()) return value;
    return std::nullopt;
}

template <std::size_t N>
std::uint8_t choice_index(std::string_view text, const std::array<std::string_view, N>& names, std::uint8_t fallback) {
    const auto it = std::ranges::find(names, text);
    return it == names.end() ? fallback : static_cast<std::uint8_t>(it - names.begin());
}

}  // namespace

ArtKinds parse_art_kind_list(std::string_view text) {
    ArtKinds kinds{false, false, false, false};
    bool* flags[] = {&kinds.cover, &kinds.banner, &kinds.background, &kinds.logo};
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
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
    if (!all_digits(signed_text ? text.substr(1) : text)) return std::nullopt;
    // from_chars takes a minus sign but not a plus sign.
    return parse_decimal<std::int64_t>(text.front() == '+' ? text.substr(1) : text);
}

std::optional<std::uint8_t> parse_setting_u8(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (!all_digits(text)) return std::nullopt;
    return parse_decimal<std::uint8_t>(text);
}

Result<std::optional<std::string>> get_setting(Connection& conn, std::string_view key) {
    return conn.query_value<std::string>("SELECT value FROM settings WHERE key = ?", key);
}

Status put_setting(Connection& conn, std::string_view key, std::string_view value) {
    auto written = conn.execute("INSERT INTO settings (key, value) VALUES (?1, ?2)\n"
                                "ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                                key, value);
    if (!written) return std::unexpected(written.error());
    return {};
}

Result<AppSettings> load_settings(Connection& conn) {
    AppSettings s;
    DbError failure;
    bool failed = false;
    // Reads one key; after the first database error the remaining keys are not read.
    auto read = [&](std::string_view key) -> std::optional<std::string> {
        if (failed) return std::nullopt;
        auto value = get_setting(conn, key);
        if (!value) {
            failure = value.error();
            failed = true;
            return std::nullopt;
        }
        return *value;
    };
    auto is = [](const std::optional<std::string>& v, std::string_view text) { return v && *v == text; };

    if (auto v = read("app_icon")) s.app_icon = *v == "black" ? 0 : *v == "white" ? 2 : 1;
    if (auto v = read("grid_art")) s.grid_art = choice_index(*v, GRID_ART_NAMES, 0);
    s.steam_scope = is(read("steam_scope"), "installed");
    if (auto v = read("steam_art")) s.steam_art = parse_art_kind_list(*v);
    s.reduced_motion = is(read("reduced_motion"), "true");
    if (auto v = read("steam_profile")) s.steam_profile = std::move(*v);
    s.steam_shots = is(read("steam_shots"), "true");
    s.steam_art_pending = is(read("steam_art_pending"), "true");
    if (auto v = read("steam_synced_at")) s.steam_synced_at = parse_setting_i64(*v).value_or(0);
    s.sale_popups = is(read("sale_popups"), "true");
    s.cover_fit = is(read("cover_fit"), "true");
    s.sounds = !is(read("sounds"), "false");
    s.music = is(read("music"), "true");
    if (auto v = read("music_folder"); v && !v->empty()) s.music_folder = std::move(*v);
    if (auto v = read("volume")) s.volume = one_of(parse_setting_u8(*v), {25, 50, 75, 100}).value_or(50);
    s.rumble = is(read("rumble"), "true");
    if (auto v = read("saver_minutes")) s.saver_minutes = one_of(parse_setting_u8(*v), {0, 5, 10, 20}).value_or(10);
    if (auto v = read("button_map")) s.button_map = std::move(*v);
    s.trailers = !is(read("trailers"), "false");

    if (failed) return std::unexpected(std::move(failure));
    return s;
}

}  // namespace velto::storage
