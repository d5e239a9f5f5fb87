// Done on the on-screen keyboard: the step for each purpose and carrying it out.
#include "screens/keyboard/keyboard_commit.hpp"

#include "logging/logging.hpp"
#include "screens/editor/editor.hpp"
#include "screens/screen_entries.hpp"
#include "ui/ui_state.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace velto::screens {

namespace {

using P = ui::TextEntryPurpose;

// These counts size the two setter tables below and also bound the numbers text_entry_commit lets
// through, 0 to 7 and 0 to 4. A count raised without a setter at the matching place would leave a
// null member pointer in its table.
constexpr std::uint8_t EDITOR_FIELD_COUNT = 8;
constexpr std::uint8_t KEY_FIELD_COUNT = 5;

// Gathers the call operators of several lambdas in one object, so that std::visit picks the lambda
// by the type the variant holds. Neither use below has a catch-all, so an alternative added to a
// variant does not compile until it gets its own lambda.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

// The place in the table is the field's number: 0 is the title, 2 the series, 7 the notes. The
// number is not checked here; it must be below EDITOR_FIELD_COUNT, which text_entry_commit ensures
// by clamping.
void set_editor_field(ui::MainWindowState& props, std::uint8_t number, const QString& text) {
    using Setter = void (ui::MainWindowState::*)(QString);
    static constexpr std::array<Setter, EDITOR_FIELD_COUNT> setters{
        &ui::MainWindowState::set_editor_title_text,     &ui::MainWindowState::set_editor_year_text,
        &ui::MainWindowState::set_editor_series_text,    &ui::MainWindowState::set_editor_developer_text,
        &ui::MainWindowState::set_editor_publisher_text, &ui::MainWindowState::set_editor_tags_text,
        &ui::MainWindowState::set_editor_hours_text,     &ui::MainWindowState::set_editor_notes_text};
    (props.*setters[number])(text);
}

// Indexed like the editor table and just as unchecked: text_entry_commit makes a KeyField only for
// numbers below KEY_FIELD_COUNT. The order must agree with key_field_section, which opens the
// section that holds the field.
void set_key_field(ui::MainWindowState& props, std::uint8_t number, const QString& text) {
    using Setter = void (ui::MainWindowState::*)(QString);
    static constexpr std::array<Setter, KEY_FIELD_COUNT> setters{
        &ui::MainWindowState::set_steam_profile_field_text, &ui::MainWindowState::set_steam_key_field_text,
        &ui::MainWindowState::set_steamgriddb_key_field_text, &ui::MainWindowState::set_epic_code_field_text,
        &ui::MainWindowState::set_gog_address_field_text};
    (props.*setters[number])(text);
}

// Owns the step, so the lambdas can take its alternatives by non-const reference and move the
// typed strings on instead of copying them.
void carry_out(UiState& state, TextEntryCommit step) {
    std::visit(Overloaded{
                   [](commit::Nothing) {},
                   [&](commit::CreateCollection& c) {
                       create_collection_job(state, std::move(c.name), std::move(c.rules), c.game_id);
                   },
                   [&](commit::RenameCollection& c) { rename_collection_job(state, c.collection_id, std::move(c.name)); },
                   [&](commit::AddProfile& c) { add_profile_job(state, std::move(c.name)); },
                   [&](commit::RenameProfile& c) { rename_profile_job(state, c.profile_id, std::move(c.name)); },
                   [&](commit::EditorField& c) {
                       // save_details_form is given no text, only the state, so the field has to
                       // be filled before it runs. With the window gone the field is skipped, but
                       // the save and the menu still follow.
                       if (ui::MainWindow* window = state.window.upgrade())
                           set_editor_field(window->state(), c.number, QString::fromStdString(c.text));
                       save_details_form(state);
                       open_edit_menu(state);
                   },
                   [&](commit::KeyField& c) {
                       // The section is opened first, then the field is filled and submitted. The
                       // field gets a converted copy of the text, which has to be made before the
                       // submit moves the string away.
                       open_settings_at(state, key_field_section(c.number));
                       if (ui::MainWindow* window = state.window.upgrade())
                           set_key_field(window->state(), c.number, QString::fromStdString(c.text));
                       submit_key_field(state, c.number, std::move(c.text));
                   },
               },
               step);
}

}  // namespace

// Reads nothing but its arguments and changes no state, so the decision stands apart from
// carry_out. The text is passed on as typed, even when empty. Exactly one lambda runs, so the
// captured string is moved from once at most.
TextEntryCommit text_entry_commit(const P& purpose, std::string text, const storage::Rules& view_rules) {
    return std::visit(
        Overloaded{
            [](const P::Search&) -> TextEntryCommit { return commit::Nothing{}; },
            [&](const P::NewCollection& p) -> TextEntryCommit {
                // Without add_game the purpose's game_id is left out, and the collection is
                // created with no first game.
                return commit::CreateCollection{std::move(text), std::nullopt,
                                                p.add_game ? p.game_id : std::optional<std::int64_t>()};
            },
            [&](const P::SmartCollection&) -> TextEntryCommit {
                return commit::CreateCollection{std::move(text), view_rules, std::nullopt};
            },
            [&](const P::RenameCollection& p) -> TextEntryCommit {
                return commit::RenameCollection{p.collection_id, std::move(text)};
            },
            [&](const P::AddProfile&) -> TextEntryCommit { return commit::AddProfile{std::move(text)}; },
            [&](const P::RenameProfile& p) -> TextEntryCommit {
                return commit::RenameProfile{p.profile_id, std::move(text)};
            },
            [&](const P::EditField& p) -> TextEntryCommit {
                // A number past the end is clamped: 9 becomes min(9, 7) = 7, the notes.
                if (p.field == P::Field::Editor)
                    return commit::EditorField{std::min<std::uint8_t>(p.number, EDITOR_FIELD_COUNT - 1), std::move(text)};
                // Key numbers are refused rather than clamped: 4 passes, while 5 yields Nothing
                // and the text goes nowhere.
                if (p.number < KEY_FIELD_COUNT) return commit::KeyField{p.number, std::move(text)};
                return commit::Nothing{};
            },
        },
        purpose.kind);
}

// Numbers 0 and 1 share a section, 2 has its own, and 3 and above fall to the last one.
std::string_view key_field_section(std::uint8_t number) {
    if (number <= 1) return "Steam";
    if (number == 2) return "More art";
    return "Other stores";
}

// Purpose and text are taken out of the state before the overlay closes, leaving an empty search
// entry behind, so the step depends only on local values whatever closing does to the entry.
void commit_text_entry(UiState& state) {
    const P purpose = std::exchange(state.text_entry, P::Search{});
    std::string text = std::exchange(state.entry_text, {});
    // Closing has to come before carry_out, since some steps open the edit menu or the settings,
    // which a later close would take away again.
    close_overlay(state);
    TextEntryCommit step = text_entry_commit(purpose, std::move(text), state.library_query.rules);
    // Nothing is the normal result of a search; with any other purpose it can only come from a key
    // field number of 5 or more.
    if (std::holds_alternative<commit::Nothing>(step) && !purpose.is_search())
        logging::target("velto::ui").warn("the on-screen keyboard was open for a field that does not exist");
    carry_out(state, std::move(step));
}

}  // namespace velto::screens
