// The editor's form as plain values: what a game's stored details show, and the check that turns
// what was typed into the record a save writes, with the messages for what it refuses.
#include "screens/editor/editor_form.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velto::screens {
namespace {

// Follows a game's values from the stored details into the form and from there into the record for
// a save, without a window or a database. editor_form_from_details turns optional values into
// texts and list indices, and check_editor_form goes the other way, giving either the edits or one
// message. check_editor_fields does this for a chosen set of fields and reports each refused one
// separately. differing_fields and with_fields compare and merge two forms by the same kind of
// set.
TEST(EditorForm, FromStoredDetails) {
    storage::GameDetails details;
    details.title = "Moon Harbor";
    // The check would refuse this year, but a stored value is shown as it is, so the form gets
    // "-50" and not an empty field.
    details.release_year = -50;
    details.developer = "Tidewater";
    details.notes = "two\nlines";
    details.hours_to_beat = 7.5;
    details.status = "playing";
    details.stars = 4;
    details.favorite = true;
    const EditorForm form = editor_form_from_details(details);
    // Comparing whole forms also proves that the fields not named here, such as publisher and
    // tags, keep their defaults.
    EXPECT_EQ(form, (EditorForm{.title = "Moon Harbor", .year = "-50", .developer = "Tidewater", .hours = "7.5",
                                .notes = "two\nlines", .status_index = 2, .stars = 4, .favorite = true}));

    // Absent values are empty fields; an unknown status shows as "Not set".
    const struct {
        std::optional<std::string> status;
        // The position in the status list: 0 for none, then unplayed, playing, beaten and gave_up
        // as 1 to 4. A stored status outside this list falls back to 0.
        std::int32_t index;
    } statuses[] = {{std::nullopt, 0}, {"unplayed", 1}, {"beaten", 3}, {"gave_up", 4}, {"abandoned", 0}};
    for (const auto& s : statuses) {
        storage::GameDetails bare;
        bare.status = s.status;
        EXPECT_EQ(editor_form_from_details(bare).status_index, s.index) << s.status.value_or("none");
        EXPECT_EQ(editor_form_from_details(bare), (EditorForm{.status_index = s.index}));
    }
    // A number takes only the digits it needs: 12 has no decimal point, and a very small value
    // changes to the exponent form.
    for (const auto& [hours, text] : std::initializer_list<std::pair<double, const char*>>{
             {12, "12"}, {7.5, "7.5"}, {0.1, "0.1"}, {9999.99, "9999.99"}, {1e-7, "1e-07"}})
        EXPECT_EQ(hours_text(hours), text);
}

TEST(EditorForm, CheckGivesTheRecordToSaveOrWhatToChange) {
    // Both messages begin with a space because the typed text goes before them in quotes, already
    // trimmed: " 2101 " is reported as "2101".
    const std::string year_message = " isn't a year. Use four digits, like 1998, or leave it empty.";
    const std::string hours_message = " isn't a number of hours. Use something like 12 or 7.5, or leave it empty.";
    const struct {
        const char* name;
        EditorForm form;
        std::string refusal;  // empty: accepted
    } refusals[] = {
        {"title of spaces", {.title = " \t "}, "A game needs a title."},
        {"empty title", {.title = "", .year = "1998x"}, "A game needs a title."},  // the title is checked first
        {"1949", {.title = "A", .year = "1949"}, "\"1949\"" + year_message},
        {"2101", {.title = "A", .year = " 2101 "}, "\"2101\"" + year_message},
        {"98", {.title = "A", .year = "98"}, "\"98\"" + year_message},
        {"1998a", {.title = "A", .year = "1998a"}, "\"1998a\"" + year_message},
        {"-50", {.title = "A", .year = "-50"}, "\"-50\"" + year_message},
        {"year before hours", {.title = "A", .year = "x", .hours = "y"}, "\"x\"" + year_message},
        {"0 hours", {.title = "A", .hours = "0"}, "\"0\"" + hours_message},
        {"-1 hours", {.title = "A", .hours = "-1"}, "\"-1\"" + hours_message},
        {"10000 hours", {.title = "A", .hours = "10000"}, "\"10000\"" + hours_message},
        {"abc hours", {.title = "A", .hours = " abc "}, "\"abc\"" + hours_message},
        {"NaN hours", {.title = "A", .hours = "NaN"}, "\"NaN\"" + hours_message},
        {"inf hours", {.title = "A", .hours = "inf"}, "\"inf\"" + hours_message},
        {"12 and more", {.title = "A", .hours = "12 h"}, "\"12 h\"" + hours_message},
        {"a year past 64 bits", {.title = "A", .year = "99999999999999999999"}, "\"99999999999999999999\"" + year_message},
    };
    // Only the first refusal is reported, in the order title, year, hours. The whole text has to
    // be a number, so "12 h" fails, and so do NaN and inf, which a number parser may accept.
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.name);
        const auto checked = check_editor_form(c.form);
        // The test has to stop here if the form was accepted, since error() may only be read when
        // there is no value.
        ASSERT_FALSE(checked.has_value());
        EXPECT_EQ(checked.error(), c.refusal);
    }

    // Spaces and line breaks are cut from both ends of a text but kept inside it, as in "Sea,
    // Boats". The hours lie just under the refused 10000.
    EditorForm form{.title = "  Moon Harbor  ", .year = " 1998 ", .developer = "   ", .publisher = " Gulls ",
                    .series = "", .tags = "Sea, Boats", .description = "\nLong.\n", .hours = "9999.99",
                    .notes = "  ", .status_index = 3, .stars = 5, .favorite = true};
    auto edits = check_editor_form(form);
    ASSERT_TRUE(edits.has_value()) << edits.error();
    EXPECT_EQ(edits->title, "Moon Harbor");
    EXPECT_EQ(edits->release_year, 1998);
    // A text of spaces only is saved as no value, not as an empty string.
    EXPECT_EQ(edits->developer, std::nullopt);
    EXPECT_EQ(edits->publisher, "Gulls");
    EXPECT_EQ(edits->series, std::nullopt);
    EXPECT_EQ(edits->tags, "Sea, Boats");
    EXPECT_EQ(edits->description, "Long.");
    EXPECT_EQ(edits->hours_to_beat, 9999.99);
    EXPECT_EQ(edits->notes, std::nullopt);
    EXPECT_EQ(edits->status, "beaten");
    EXPECT_EQ(edits->stars, 5);
    EXPECT_TRUE(edits->favorite);

    // Indices outside their lists save nothing; empty year and hours are none.
    edits = check_editor_form({.title = "A", .year = "  ", .hours = "", .status_index = 0, .stars = 0});
    ASSERT_TRUE(edits.has_value());
    EXPECT_EQ(edits->release_year, std::nullopt);
    EXPECT_EQ(edits->hours_to_beat, std::nullopt);
    EXPECT_EQ(edits->status, std::nullopt);
    EXPECT_EQ(edits->stars, std::nullopt);
    // One step past each end: the statuses run from 0 to 4 and the stars from 0 to 5. Such an
    // index is no refusal, the field is just left without a value.
    for (const auto& [status, stars] : {std::pair{5, 6}, std::pair{-1, -1}}) {
        edits = check_editor_form({.title = "A", .status_index = status, .stars = stars});
        EXPECT_EQ(edits->status, std::nullopt);
        EXPECT_EQ(edits->stars, std::nullopt);
    }
    // The exponent form is read as well: "1e3" is 1000 hours and within the limit.
    for (const auto& [text, hours] : {std::pair{"7.5", 7.5}, std::pair{"12", 12.0}, std::pair{"1e3", 1000.0}})
        EXPECT_EQ(check_editor_form({.title = "A", .hours = text})->hours_to_beat, hours) << text;
}

// Only the fields asked for are checked and written: a refused one leaves the save, the others stay
// in it, and an untouched stored value that would be refused does not stop a save of another field.
TEST(EditorForm, CheckingSomeFieldsGivesASaveOfThoseThatPass) {
    using storage::bit;
    // Title, year and hours would each be refused, while developer and notes pass.
    const EditorForm form{.title = " ", .year = "-50", .developer = " Tidewater ", .hours = "abc", .notes = "n"};
    const auto fields_of = [](std::initializer_list<GameField> list) {
        GameFields fields;
        for (const GameField field : list) fields.set(bit(field));
        return fields;
    };
    // The fields are named out of order on purpose of the check below: a set keeps no order, so
    // the refusals come with the title before the hours.
    const auto checked = check_editor_fields(form, fields_of({GameField::Developer, GameField::HoursToBeat,
                                                              GameField::Notes, GameField::Title}));
    // The set in the edits names what a save writes, so a refused field has to be missing from it.
    EXPECT_EQ(checked.edits.fields, fields_of({GameField::Developer, GameField::Notes}));
    EXPECT_EQ(checked.edits.developer, "Tidewater");
    // Stops the test before the two entries are read by index.
    ASSERT_EQ(checked.refused.size(), 2u);
    EXPECT_EQ(checked.refused[0].field, GameField::Title);
    EXPECT_EQ(checked.refused[1].field, GameField::HoursToBeat);
    EXPECT_EQ(checked.refused[1].message,
              "\"abc\" isn't a number of hours. Use something like 12 or 7.5, or leave it empty.");
    // The year of -50 was never asked for, so it is neither checked nor written.
    EXPECT_TRUE(check_editor_fields(form, fields_of({GameField::Notes})).refused.empty());

    // The fields two forms differ in, and one form's values taken into another.
    const EditorForm other{.title = " ", .year = "1998", .developer = " Tidewater ", .hours = "abc", .notes = "m",
                           .stars = 3, .favorite = true};
    // The forms are compared as typed, without checking: the blank title and the hours "abc" are
    // equal in both and so don't count, though neither would pass.
    const GameFields differ = differing_fields(form, other);
    EXPECT_EQ(differ, fields_of({GameField::ReleaseYear, GameField::Notes, GameField::Stars, GameField::Favorite}));
    // Starts from the first form and takes the named fields from the second, so taking all that
    // differ gives the second form exactly.
    EXPECT_EQ(with_fields(form, other, differ), other);
    EXPECT_EQ(with_fields(form, other, fields_of({GameField::Stars})).stars, 3);
    // The notes differ too, but only the stars were asked for, so "n" stays.
    EXPECT_EQ(with_fields(form, other, fields_of({GameField::Stars})).notes, "n");
}

}  // namespace
}  // namespace velto::screens
