// The editor's form: made from stored details, checked into the record a save writes.
#include "screens/editor/editor_form.hpp"

#include "storage/text.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

namespace velto::screens {

namespace {

// The stored status keys of the choice indices 1 to 4; index 0 is no status.
constexpr std::array<std::string_view, 4> STATUS_KEYS{"unplayed", "playing", "beaten", "gave_up"};

// An absent stored text shows as an empty control. trimmed_or_none goes the other way on save, so
// absent and empty mean the same in the form.
std::string text_or_empty(const std::optional<std::string>& text) { return text.value_or(std::string()); }

// Text of nothing but white space counts as none, so clearing a control, or leaving only spaces in
// it, makes the save write no value for that field.
std::optional<std::string> trimmed_or_none(std::string_view text) {
    const std::string_view trimmed = storage::trim_white_space(text);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

// The form's texts, each with its field.
constexpr std::array<std::pair<GameField, std::string EditorForm::*>, 9> TEXT_FIELDS{{
    {GameField::Title, &EditorForm::title},
    {GameField::ReleaseYear, &EditorForm::year},
    {GameField::Developer, &EditorForm::developer},
    {GameField::Publisher, &EditorForm::publisher},
    {GameField::Series, &EditorForm::series},
    {GameField::Tags, &EditorForm::tags},
    {GameField::Description, &EditorForm::description},
    {GameField::Notes, &EditorForm::notes},
    {GameField::HoursToBeat, &EditorForm::hours},
}};

// The form's choices, each with its field.
constexpr std::array<std::pair<GameField, std::int32_t EditorForm::*>, 2> CHOICE_FIELDS{{
    {GameField::PlayStatus, &EditorForm::status_index},
    {GameField::Stars, &EditorForm::stars},
}};

}  // namespace

// Compares the texts as typed, without trimming: "Doom " against a stored "Doom" counts as a
// change, though the check later trims both to the same text. The two tables and the favorite line
// must together cover all twelve fields. One left out here would never count as an edit, and
// with_fields would never carry it over.
GameFields differing_fields(const EditorForm& a, const EditorForm& b) {
    GameFields differ;
    for (const auto& [field, member] : TEXT_FIELDS) differ[storage::bit(field)] = a.*member != b.*member;
    for (const auto& [field, member] : CHOICE_FIELDS) differ[storage::bit(field)] = a.*member != b.*member;
    differ[storage::bit(GameField::Favorite)] = a.favorite != b.favorite;
    return differ;
}

// Works on its own copy of `to`, so the caller's form stays as it was. With only Title in
// `fields`, the result has the title of `from` and the other eleven values of `to`.
EditorForm with_fields(EditorForm to, const EditorForm& from, GameFields fields) {
    for (const auto& [field, member] : TEXT_FIELDS)
        if (fields[storage::bit(field)]) to.*member = from.*member;
    for (const auto& [field, member] : CHOICE_FIELDS)
        if (fields[storage::bit(field)]) to.*member = from.*member;
    if (fields[storage::bit(GameField::Favorite)]) to.favorite = from.favorite;
    return to;
}

std::string_view field_caption(GameField field) {
    switch (field) {
    case GameField::Title: return "Title";
    case GameField::ReleaseYear: return "Year";
    case GameField::Developer: return "Developer";
    case GameField::Publisher: return "Publisher";
    case GameField::Series: return "Series";
    case GameField::Tags: return "Tags";
    case GameField::Description: return "Description";
    case GameField::Favorite: return "Favorite";
    case GameField::PlayStatus: return "Status";
    case GameField::Stars: return "Your stars";
    case GameField::Notes: return "Notes";
    case GameField::HoursToBeat: return "Hours to beat";
    }
    // Reached only by a value that is none of the enumerators; the caption is then empty.
    return {};
}

// Starts from an empty form and fills in what is stored, so an absent year or hours stays an empty
// text, and absent stars or status stay 0.
EditorForm editor_form_from_details(const storage::GameDetails& details) {
    EditorForm form;
    form.title = details.title;
    if (details.release_year) form.year = std::to_string(*details.release_year);
    form.developer = text_or_empty(details.developer);
    form.publisher = text_or_empty(details.publisher);
    form.series = text_or_empty(details.series);
    form.tags = text_or_empty(details.tags);
    form.description = text_or_empty(details.description);
    form.notes = text_or_empty(details.notes);
    if (details.hours_to_beat) form.hours = hours_text(*details.hours_to_beat);
    // The choice index is one more than the key's place in the array: "beaten" is at 2 and gives
    // 3. A missing or unknown status matches no key and leaves 0, "Not set". As the stored form is
    // made the same way, such a status shows no difference and isn't overwritten until the person
    // picks another one.
    for (std::size_t i = 0; i < STATUS_KEYS.size(); ++i)
        if (details.status == STATUS_KEYS[i]) form.status_index = static_cast<std::int32_t>(i + 1);
    if (details.stars) form.stars = static_cast<std::int32_t>(*details.stars);
    form.favorite = details.favorite;
    return form;
}

std::string hours_text(double hours) {
    // Without a given precision, to_chars writes the shortest text that reads back exactly, always
    // with a point whatever the locale: 7.5 gives "7.5" and 12.0 gives "12". Such a text for a
    // double fits well within 32 characters.
    std::array<char, 32> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), hours);
    if (error != std::errc()) return {};
    return std::string(buffer.data(), end);
}

// The result has two levels: an error is text that can't be read, while a success holding no
// number is an empty field, which a save may write.
std::expected<std::optional<double>, std::string> parse_hours(std::string_view text) {
    const std::string_view trimmed = storage::trim_white_space(text);
    if (trimmed.empty()) return std::nullopt;
    double hours = 0;
    // from_chars stops at the first character that doesn't fit, so the end must be checked as
    // well: "7,5" reads 7 and stops at the comma, and is refused. "1e3" reads whole as 1000 and
    // passes.
    const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), hours);
    // NaN fails both comparisons, so "nan" is refused with the rest.
    if (error != std::errc() || end != trimmed.data() + trimmed.size() || !(hours > 0 && hours < 10000)) {
        return std::unexpected("\"" + std::string(trimmed) +
                               "\" isn't a number of hours. Use something like 12 or 7.5, or leave it empty.");
    }
    return hours;
}

// `fields` is a copy that shrinks as fields are refused, and what is left of it goes into the
// record. Texts and choices are copied into the record whether asked for or not; the record's
// `fields` says which of them count. The person's profile is not set here, so the caller has to
// add it.
CheckedFields check_editor_fields(const EditorForm& form, GameFields fields) {
    CheckedFields checked;
    storage::GameEdits& edits = checked.edits;
    // Takes the field out of the save and notes why. One bad field therefore doesn't hold back the
    // others: with Title and Year asked for and a bad year, the record still saves the title.
    const auto refuse = [&](GameField field, std::string message) {
        fields.reset(storage::bit(field));
        checked.refused.push_back({field, std::move(message)});
    };
    edits.title = std::string(storage::trim_white_space(form.title));
    if (fields[storage::bit(GameField::Title)] && edits.title.empty()) refuse(GameField::Title, "A game needs a title.");
    // Parsed only when asked for, so an unreadable year in a field outside this save causes no
    // refusal.
    if (fields[storage::bit(GameField::ReleaseYear)]) {
        if (auto year = storage::parse_release_year(form.year)) {
            edits.release_year = *year;
        } else {
            refuse(GameField::ReleaseYear, std::move(year.error()));
        }
    }
    edits.developer = trimmed_or_none(form.developer);
    edits.publisher = trimmed_or_none(form.publisher);
    edits.series = trimmed_or_none(form.series);
    edits.tags = trimmed_or_none(form.tags);
    edits.description = trimmed_or_none(form.description);
    // The range check guards the array access: index 1 reads key 0 and index 4 reads key 3. Index
    // 0 or anything out of range leaves the record's status unset.
    if (form.status_index >= 1 && form.status_index <= 4)
        edits.status = std::string(STATUS_KEYS[static_cast<std::size_t>(form.status_index - 1)]);
    if (form.stars >= 1 && form.stars <= 5) edits.stars = form.stars;
    edits.favorite = form.favorite;
    if (fields[storage::bit(GameField::HoursToBeat)]) {
        if (auto hours = parse_hours(form.hours)) {
            edits.hours_to_beat = *hours;
        } else {
            refuse(GameField::HoursToBeat, std::move(hours.error()));
        }
    }
    edits.notes = trimmed_or_none(form.notes);
    // Must come after the last check, since each refusal clears a bit in `fields`; set earlier,
    // the record would still claim refused fields.
    edits.fields = fields;
    return checked;
}

// All or nothing, unlike check_editor_fields: every field is asked for, and a single refusal gives
// its message instead of a record.
std::expected<storage::GameEdits, std::string> check_editor_form(const EditorForm& form) {
    CheckedFields checked = check_editor_fields(form, GameFields().set());
    if (!checked.refused.empty()) return std::unexpected(std::move(checked.refused.front().message));
    // The move is needed because `edits` is a member of a local, which a plain return would copy.
    return std::move(checked.edits);
}

}  // namespace velto::screens
