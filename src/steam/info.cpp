// Store items read into GameInfo, and the bracket-markup reader shared with the news.
#include "steam/info.hpp"

#include "storage/text.hpp"

#include <algorithm>
#include <array>

namespace velto::steam {

namespace {

// Reads one store item's JSON into a GameInfo, and turns bracket markup into plain text for its
// description. parse_store_item_info goes through the item, leaves a field unset where nothing
// usable is given, and resolves tag and category ids through maps the caller loaded beforehand.
// bbcode_to_text works in passes: replace_tags resolves the tags, the result is split into lines,
// and fold_white_space tidies each before they are joined again. Nothing is kept between calls.
constexpr std::array<std::string_view, 15> KINDS = {
    "game",     "demo",  "mod",     "movie",    "dlc",   "guide", "software",   "video",
    "series",   "episode", "hardware", "music", "beta",  "tool",  "advertising",
};

// Opening and closing names both give a break, so the text on either side of a block never runs
// together; bbcode_to_text folds the surplus. "[p]a[/p][p]b[/p]" becomes "\na\n\nb\n" here and
// ends up as "a", one empty line, "b".
constexpr std::array<std::string_view, 11> LINE_BREAK_TAGS = {"p",  "/p",  "br",  "h1",   "h2",   "h3",
                                                               "/h1", "/h2", "/h3", "list", "/list"};
constexpr std::array<std::string_view, 3> MEDIA_TAGS = {"img", "video", "previewyoutube"};

template <std::size_t N>
bool is_one_of(std::string_view name, const std::array<std::string_view, N>& names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Pass 1: tags to line breaks and bullets, media dropped, every other tag removed.
std::string replace_tags(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const auto open = text.find('[', at);
        if (open == std::string_view::npos) {
            out.append(text.substr(at));
            break;
        }
        out.append(text.substr(at, open - at));
        const auto close = text.find(']', open);
        if (close == std::string_view::npos) {
            // A "[" with no "]" after it is ordinary text, so the rest is kept as it stands,
            // bracket included.
            out.append(text.substr(open));
            break;
        }
        const std::string_view tag = text.substr(open + 1, close - open - 1);
        // The name ends at the first "=" or space, so "[img width=5]" still matches "img".
        const std::string_view name = tag.substr(0, tag.find_first_of("= "));
        at = close + 1;
        if (name == "*") {
            out.append("\n\u2022 ");
        } else if (is_one_of(name, LINE_BREAK_TAGS)) {
            out.push_back('\n');
        } else if (is_one_of(name, MEDIA_TAGS)) {
            const std::string closing = "[/" + std::string(name) + "]";
            const auto end = text.find(closing, at);
            // Without its closing tag there is no telling where the media ends, so everything
            // after it is dropped.
            if (end == std::string_view::npos) break;
            at = end + closing.size();
        }
    }
    return out;
}

// Pass 3 for one line: the pieces between runs of white space, joined with single spaces.
void fold_white_space(std::string_view line, std::string& out) {
    // A space is owed, not written at once, and paid before the next visible character, so "  a \t
    // b " gives "a b". `out` must come in empty, or leading white space would add a space to it.
    bool pending_space = false;
    std::size_t at = 0;
    while (at < line.size()) {
        char32_t c = 0;
        std::size_t length = storage::decode_utf8_at(line, at, c);
        const bool space = length != 0 && storage::is_white_space(c);
        // A length of 0 means nothing was decoded here: the single byte is copied unchanged, which
        // also keeps the loop moving.
        if (length == 0) length = 1;
        if (space) {
            pending_space = true;
        } else {
            if (pending_space && !out.empty()) out.push_back(' ');
            pending_space = false;
            out.append(line.substr(at, length));
        }
        at += length;
    }
}

// Blank text counts as absent, so a column is left NULL instead of being filled with an empty
// string.
std::optional<std::string> trimmed_text(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    const auto trimmed = storage::trim_white_space(value.get_ref<const std::string&>());
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

bool is_true(const Json& value) { return value.is_boolean() && value.get<bool>(); }

bool holds(const std::vector<std::uint64_t>& ids, std::uint64_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

std::string bbcode_to_text(std::string_view text) {
    std::string plain = replace_tags(text);
    std::erase(plain, '\r');

    std::string out;
    int blank_lines = 0;
    bool bullet = false;
    std::string line;
    std::size_t start = 0;
    // The "<=" lets the piece after the last line break be handled too, even an empty one; `start`
    // then passes the size and ends the loop. Empty text takes one round and gives empty text.
    while (start <= plain.size()) {
        auto end = plain.find('\n', start);
        if (end == std::string::npos) end = plain.size();
        line.clear();
        fold_white_space(std::string_view(plain).substr(start, end - start), line);
        start = end + 1;
        if (line.empty()) {
            ++blank_lines;
        } else if (line == "\u2022") {
            // The marker is held back until a line with text arrives: "[*][p]Fix[/p]" puts bullet
            // and text on separate lines, and they come out as "• Fix".
            bullet = true;
        } else {
            // Breaks are written before a line, not after it, so the result has none at either
            // end. A held bullet takes a single break whatever empty lines came before, which
            // keeps list items together.
            if (!out.empty()) out.append(bullet || blank_lines == 0 ? "\n" : "\n\n");
            if (bullet && !line.starts_with("\u2022")) out.append("\u2022 ");
            out.append(line);
            blank_lines = 0;
            bullet = false;
        }
    }
    return out;
}

std::optional<std::string> join_json_names(const Json& value) {
    if (!value.is_array()) return std::nullopt;
    const auto names = collect_names(value);
    if (names.empty()) return std::nullopt;
    std::string joined;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) joined.append(", ");
        joined.append(names[i]);
    }
    return joined;
}

std::optional<std::string> lookup_id_name(const NameMap& names, std::uint64_t id) {
    const auto found = names.find(id);
    if (found == names.end()) return std::nullopt;
    return found->second;
}

std::optional<std::string_view> store_item_kind(std::int64_t type) {
    // The position in KINDS is the type number, so its order must not change: 4 gives "dlc", 15
    // gives none. The sign is checked before the cast, which would turn a negative number into a
    // huge index.
    if (type < 0 || type >= static_cast<std::int64_t>(KINDS.size())) return std::nullopt;
    return KINDS[static_cast<std::size_t>(type)];
}

GameInfo parse_store_item_info(const Json& item, const NameMap& tags, const NameMap& categories,
                               std::string_view pictures) {
    GameInfo info;
    if (!item.is_object()) return info;

    const Json& basic = member(item, "basic_info");
    info.summary = trimmed_text(member(basic, "short_description"));
    if (const auto markup = json_text(member(item, "full_description_bbcode"))) {
        if (auto text = bbcode_to_text(*markup); !text.empty()) info.description = std::move(text);
    }
    info.developer = join_json_names(member(basic, "developers"));
    info.publisher = join_json_names(member(basic, "publishers"));
    info.series = join_json_names(member(basic, "franchises"));

    if (const auto date = json_integer(member(member(item, "release"), "steam_release_date")); date && *date > 0) {
        info.release_date = *date;
    }

    for (const auto id : collect_json_ids(member(item, "tagids"))) {
        // The cap counts names found, not ids read: with two unknown ids among the first ten,
        // those ten still give eight tags.
        if (info.tags.size() == MAX_TAGS) break;
        if (auto name = lookup_id_name(tags, id)) info.tags.push_back(std::move(*name));
    }
    const Json& item_categories = member(item, "categories");
    for (const auto id : collect_json_ids(member(item_categories, "supported_player_categoryids"))) {
        if (auto name = lookup_id_name(categories, id)) info.players.push_back(std::move(*name));
    }
    const auto controller_ids = collect_json_ids(member(item_categories, "controller_categoryids"));
    // Id 28 wins when both are listed; with neither the field stays unset.
    if (holds(controller_ids, 28)) info.controller = "full";
    else if (holds(controller_ids, 18)) info.controller = "partial";

    const Json& platforms = member(item, "platforms");
    if (is_true(member(platforms, "windows"))) info.runs_on.emplace_back("windows");
    if (is_true(member(platforms, "mac"))) info.runs_on.emplace_back("mac");
    if (is_true(member(platforms, "steamos_linux"))) info.runs_on.emplace_back("linux");
    switch (json_unsigned(member(platforms, "steam_deck_compat_category")).value_or(0)) {
        case 1: info.deck = "unsupported"; break;
        case 2: info.deck = "playable"; break;
        case 3: info.deck = "verified"; break;
        default: break;
    }

    const Json& reviews = member(member(item, "reviews"), "summary_filtered");
    info.review_label = trimmed_text(member(reviews, "review_score_label"));
    info.review_percent = json_integer(member(reviews, "percent_positive"));
    if (const auto count = json_integer(member(reviews, "review_count")); count && *count > 0) info.review_count = count;

    if (const auto type = json_integer(member(item, "type"))) {
        // An unknown type leaves the kind unset, and write_game_info then keeps the stored one.
        if (const auto kind = store_item_kind(*type)) info.kind = std::string(*kind);
    }

    const Json& shots = member(member(item, "screenshots"), "all_ages_screenshots");
    if (shots.is_array()) {
        const std::string base = std::string(pictures) + "/store_item_assets/";
        for (const auto& shot : shots) {
            const auto file = json_text(member(shot, "filename"));
            if (!file) continue;
            // The query is cut off, so "a.jpg?t=5" and "a.jpg?t=6" give the same address and the
            // stored row does not count as changed. Entries without a file name take no place in
            // the list, whose positions become the ordinals.
            info.screenshots.push_back(base + file->substr(0, file->find('?')));
        }
    }
    return info;
}

}  // namespace velto::steam
