// The texts of the menu rows and the small decisions the menus share.
#include "screens/menus/menu_rows.hpp"

#include "screens/library/library_view.hpp"
#include "ui/qstring.hpp"
#include "ui/ui_state.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

namespace velto::screens {

namespace {

// Turns menu rows into the label, value and adjustable mark that the window shows. menu_row_texts
// visits a row with Texts, which reads the current UiState and the window's editor properties and
// changes nothing, so each refresh shows the values as they are then. The helpers after it are
// shared with the code that runs the rows: both take their status keys from STATUSES, so a stepped
// value and its label agree. Missing games, collections or windows give fallback texts rather than
// errors.
constexpr std::string_view NOT_SET = "Not set";
constexpr std::string_view ANY = "Any";
// Indexed by the editor's status number, where 0 is no status, so each entry sits one place after
// its counterpart in STATUSES.
constexpr std::array<std::string_view, 5> EDIT_STATUS_TEXTS{"Not set", "Unplayed", "Playing", "Beaten", "Gave up"};
// The first label is blank because entry 0 is worded from the current mode when the row is drawn.
constexpr std::array<std::string_view, 7> MAIN_MENU_LABELS{
    "", "Who's playing?", "Wishlist", "Friends", "Stats", "Settings", "About Velto"};

// The pointer leads into state.collections and lasts only until that list changes; null means that
// no collection has this id.
const storage::Collection* collection_of(const UiState& state, std::int64_t id) {
    const auto found = std::ranges::find(state.collections, id, &storage::Collection::id);
    return found == state.collections.end() ? nullptr : &*found;
}

/// The first 40 characters (code points, not bytes) of a text.
QString first_characters(const QString& text, qsizetype count) {
    // Counts UTF-16 units while the loop counts characters. A character outside the basic plane
    // takes two units, so 50 emoji of that kind cut at 40 characters keep 80 units, and no pair is
    // split. A high surrogate at the very end counts as one unit, which keeps the count within the
    // text.
    qsizetype units = 0;
    for (qsizetype seen = 0; units < text.size() && seen < count; ++seen)
        units += text[units].isHighSurrogate() && units + 1 < text.size() ? 2 : 1;
    return text.left(units);
}

// Visitor with one overload for each row type, so a new type needs one here as well as in Choose
// before the menus compile.
struct Texts {
    const UiState& state;

    MenuItem plain(std::string_view label, std::string_view value = {}) const {
        return {ui::to_qstring(label), ui::to_qstring(value), false};
    }
    // Differs from plain only in the final mark, which tells the window that the row is
    // adjustable. The views often refer to temporary strings that last until the calling statement
    // ends, so they must not be stored.
    MenuItem choice(std::string_view label, std::string_view value) const {
        return {ui::to_qstring(label), ui::to_qstring(value), true};
    }
    const storage::Rules& rules() const { return state.library_query.rules; }
    // Null when the menu has no game; the game rows then read as not favorite, not hidden, no
    // status and not a member.
    const ui::menus::GameMenuData* game() const { return state.menu.game ? &*state.menu.game : nullptr; }
    ui::MainWindow* window() const { return state.window.upgrade(); }

    MenuItem operator()(const row::ToggleFavorite&) const {
        return plain(game() && game()->favorite ? "Remove from favorites" : "Add to favorites");
    }
    MenuItem operator()(const row::ToggleHidden&) const {
        return plain(game() && game()->hidden ? "Show this game again" : "Hide this game");
    }
    MenuItem operator()(const row::GameStatus&) const {
        return choice("Status", status_label(game() ? game()->status : std::nullopt));
    }
    MenuItem operator()(const row::CollectionMember& r) const {
        const storage::Collection* collection = collection_of(state, r.collection);
        const bool member = game() && std::ranges::find(game()->collections, r.collection) != game()->collections.end();
        // A collection that has left the list keeps its row, with a blank label.
        return plain(collection ? collection->name : std::string(), member ? "☑" : "☐");
    }
    MenuItem operator()(const row::NewCollection&) const { return plain("New collection…"); }
    MenuItem operator()(const row::DetailsAndPlay&) const { return plain("Details and play"); }
    MenuItem operator()(const row::Show&) const { return choice("Show", show_label(state)); }
    MenuItem operator()(const row::Sort&) const {
        return choice("Sort", sort_info(static_cast<std::uint64_t>(state.sort_order)).name);
    }
    MenuItem operator()(const row::RuleStatus&) const {
        // An absent rule reads "Any", while a game without a status reads "Not set", so the
        // missing value is handled before status_label is asked.
        return choice("Status", rules().status ? status_label(rules().status) : std::string(ANY));
    }
    MenuItem operator()(const row::RuleStars&) const {
        const auto& stars = rules().min_stars;
        // The rule is a minimum: 3 shows as "★★★ or more".
        return choice("Your stars", stars ? stars_text(*stars) + " or more" : std::string(ANY));
    }
    MenuItem operator()(const row::RuleTag&) const { return choice("Tag", rules().tag.value_or(std::string(ANY))); }
    MenuItem operator()(const row::RuleDeveloper&) const {
        return choice("Made by", rules().developer.value_or(std::string(ANY)));
    }
    MenuItem operator()(const row::RuleYears&) const {
        const auto& from = rules().year_from;
        // Only the start year is needed, since the stepping sets the end nine years later: 1990
        // shows as "1990s".
        return choice("Years", from ? fmt::format("{}s", *from) : std::string(ANY));
    }
    MenuItem operator()(const row::RuleController&) const {
        const auto& c = rules().controller;
        // Any set value other than "full" gets the wider wording, including "any", which here
        // still means that a rule is set.
        return choice("Controller", !c ? ANY : *c == "full" ? "Full support" : "Full or partial");
    }
    MenuItem operator()(const row::RuleDeck&) const {
        const auto& d = rules().deck;
        return choice("Steam Deck", !d ? ANY : *d == "verified" ? "Verified" : "Playable or better");
    }
    MenuItem operator()(const row::RuleNeverPlayed&) const {
        return choice("Never played", rules().never_played ? "Yes" : "No");
    }
    MenuItem operator()(const row::ClearRules&) const { return plain("Clear all rules"); }
    MenuItem operator()(const row::SaveSmartCollection&) const { return plain("Save as a smart collection…"); }
    MenuItem operator()(const row::RenameCollection&) const { return plain("Rename this collection…"); }
    MenuItem operator()(const row::MainMenuEntry& r) const {
        // Names the mode that choosing the row leads to, not the current one.
        if (r.entry == 0) return plain(state.play_mode ? "Switch to Manage" : "Switch to Play");
        return plain(r.entry < MAIN_MENU_LABELS.size() ? MAIN_MENU_LABELS[r.entry] : std::string_view());
    }
    MenuItem operator()(const row::Info& r) const { return plain(r.label, r.value); }
    MenuItem operator()(const row::PanelItem& r) const { return plain(r.name, r.price); }
    MenuItem operator()(const row::EditField& r) const {
        // The bounds test gives an unknown field number a blank label instead of reading past the
        // array.
        const std::string_view label = r.field < EDIT_FIELD_LABELS.size() ? EDIT_FIELD_LABELS[r.field] : "";
        return {ui::to_qstring(label), first_characters(QString::fromStdString(editor_field_text(state, r.field)), 40),
                false};
    }
    MenuItem operator()(const row::EditStatus&) const {
        ui::MainWindow* shown = window();
        // Clamped because it indexes a five-entry array: -1 becomes 0 and shows "Not set", and 9
        // becomes 4 and shows "Gave up".
        const int index = shown ? std::clamp(shown->state().editor_status_index(), 0, 4) : 0;
        return choice("Status", EDIT_STATUS_TEXTS[static_cast<std::size_t>(index)]);
    }
    MenuItem operator()(const row::EditStars&) const {
        ui::MainWindow* shown = window();
        const int stars = shown ? shown->state().editor_stars_index() : 0;
        // Zero and negative numbers both read "None", as stars_text would give an empty value for
        // them.
        return choice("Your stars", stars > 0 ? stars_text(stars) : std::string("None"));
    }
    MenuItem operator()(const row::Profile& r) const {
        return plain(r.name, r.id == state.current_profile_id ? "☑" : "");
    }
    MenuItem operator()(const row::AddProfile&) const { return plain("Add a person…"); }
    MenuItem operator()(const row::RenameProfile&) const {
        return plain(fmt::format("Rename {}…", current_profile_name(state)));
    }
    MenuItem operator()(const row::RemoveProfile& r) const {
        // Choose swaps in the armed row on the first press and refreshes, which brings this text
        // up as the request to confirm.
        if (r.armed) return plain("Press again to remove them. Games stay in the library.");
        return plain(fmt::format("Remove {}", current_profile_name(state)));
    }
    MenuItem operator()(const row::DeleteCollection& r) const {
        return plain(r.armed ? "Press again to delete it. Its games stay in your library." : "Delete this collection");
    }
};

}  // namespace

std::string status_label(const std::optional<std::string>& key) {
    if (key)
        for (const StatusName& status : STATUSES)
            if (status.key == *key) return std::string(status.label);
    return std::string(NOT_SET);
}

// Lists no entry for "not set", because cycle_choice adds an empty position of its own: four keys
// make a cycle of five.
std::vector<std::string> status_choice_values() {
    std::vector<std::string> keys;
    for (const StatusName& status : STATUSES) keys.emplace_back(status.key);
    return keys;
}

// Zero or less gives an empty text. Each star takes several bytes in UTF-8, so the string's size
// is not the number of stars.
std::string stars_text(std::int64_t n) {
    std::string text;
    for (std::int64_t i = 0; i < n; ++i) text += "★";
    return text;
}

// The parts keep this fixed order however the rules were set: status "beaten", years from 1990 and
// at least 4 stars give "Beaten · 1990s · 4+ stars". The end year is not mentioned, and with no
// rules at all the name is "Smart collection".
std::string smart_collection_name(const storage::Rules& rules) {
    std::vector<std::string> parts;
    if (rules.status) parts.push_back(status_label(rules.status));
    if (rules.tag) parts.push_back(*rules.tag);
    if (rules.developer) parts.push_back("By " + *rules.developer);
    if (rules.year_from) parts.push_back(fmt::format("{}s", *rules.year_from));
    if (rules.controller) parts.emplace_back(*rules.controller == "full" ? "Full controller" : "Controller");
    if (rules.deck) parts.emplace_back(*rules.deck == "verified" ? "Deck Verified" : "Deck playable");
    if (rules.min_stars) parts.push_back(fmt::format("{}+ stars", *rules.min_stars));
    if (rules.never_played) parts.emplace_back("Never played");
    if (parts.empty()) return "Smart collection";
    return fmt::format("{}", fmt::join(parts, " · "));
}

// Returns a copy, so the result stays usable after the list changes.
std::optional<storage::Profile> find_profile(std::span<const storage::Profile> profiles, std::int64_t id) {
    const auto found = std::ranges::find(profiles, id, &storage::Profile::id);
    if (found == profiles.end()) return std::nullopt;
    return *found;
}

std::string current_profile_name(const UiState& state) {
    if (auto current = find_profile(state.profiles, state.current_profile_id)) return current->name;
    return "Me";
}

std::vector<MenuRow> profile_rows(std::span<const storage::Profile> profiles) {
    std::vector<MenuRow> rows;
    rows.reserve(profiles.size());
    for (const storage::Profile& profile : profiles) rows.emplace_back(row::Profile{profile.name, profile.id});
    return rows;
}

// Reads the window's live text, so edits not yet saved are included. The case numbers follow the
// order of EDIT_FIELD_LABELS and must change together with it; a number beyond 7 gives an empty
// text.
std::string editor_field_text(const UiState& state, std::uint8_t field) {
    ui::MainWindow* window = state.window.upgrade();
    if (!window) return {};
    const ui::MainWindowState& props = window->state();
    switch (field) {
    case 0: return props.editor_title_text().toStdString();
    case 1: return props.editor_year_text().toStdString();
    case 2: return props.editor_series_text().toStdString();
    case 3: return props.editor_developer_text().toStdString();
    case 4: return props.editor_publisher_text().toStdString();
    case 5: return props.editor_tags_text().toStdString();
    case 6: return props.editor_hours_text().toStdString();
    case 7: return props.editor_notes_text().toStdString();
    default: return {};
    }
}

// Texts holds only a reference to the state and lives for this one visit, so nothing is remembered
// between rows.
MenuItem menu_row_texts(const MenuRow& menu_row, const UiState& state) { return std::visit(Texts{state}, menu_row); }

}  // namespace velto::screens
