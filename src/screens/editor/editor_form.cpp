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

std::string text_or_empty(const std::optional<std::string>& text) { return text.value_or(std::string()); }

std::optional<std::string> trimmed_or_none(std::string_view text) {
    const std::string_view trimmed = storage::trim_white_space(text);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

}  // namespace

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
    for (std::size_t i = 0; i < STATUS_KEYS.size(); ++i)
        if (details.status == STATUS_KEYS[i]) form.status_index = static_cast<std::int32_t>(i + 1);
    if (details.stars) form.stars = static_cast<std::int32_t>(*details.stars);
    form.favorite = details.favorite;
    return form;
}

std::string hours_text(double hours) {
    std::array<char, 32> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), hours);
    if (error != std::errc()) return {};
    return std::string(buffer.data(), end);
}

std::expected<std::optional<double>, std::string> parse_hours(std::string_view text) {
    const std::string_view trimmed = storage::trim_white_space(text);
    if (trimmed.empty()) return std::nullopt;
    double hours = 0;
    const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), hours);
    // NaN fails both comparisons, so "nan" is refused with the rest.
    if (error != std::errc() || end != trimmed.data() + trimmed.size() || !(hours > 0 && hours < 10000)) {
        return std::unexpected("\"" + std::string(trimmed) +
                               "\" isn't a number of hours. Use something like 12 or 7.5, or leave it empty.");
    }
    return hours;
}

std::expected<storage::GameEdits, std::string> check_editor_form(const EditorForm& form) {
    storage::GameEdits edits;
    edits.title = std::string(storage::trim_white_space(form.title));
    if (edits.title.empty()) return std::unexpected("A game needs a title.");
    auto year = storage::parse_release_year(form.year);
    if (!year) return std::unexpected(std::move(year.error()));
    edits.release_year = *year;
    edits.developer = trimmed_or_none(form.developer);
    edits.publisher = trimmed_or_none(form.publisher);
    edits.series = trimmed_or_none(form.series);
    edits.tags = trimmed_or_none(form.tags);
    edits.description = trimmed_or_none(form.description);
    if (form.status_index >= 1 && form.status_index <= 4)
        edits.status = std::string(STATUS_KEYS[static_cast<std::size_t>(form.status_index - 1)]);
    if (form.stars >= 1 && form.stars <= 5) edits.stars = form.stars;
    edits.favorite = form.favorite;
    auto hours = parse_hours(form.hours);
    if (!hours) return std::unexpected(std::move(hours.error()));
    edits.hours_to_beat = *hours;
    edits.notes = trimmed_or_none(form.notes);
    return edits;
}

}  // namespace velto::screens
