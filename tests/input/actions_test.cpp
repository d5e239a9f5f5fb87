// The keyboard's key table, the action codes and the default button map.
#include "input/actions.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace velto::input {
namespace {

// Pins down how key text, action codes and gamepad buttons lead to actions. Key text is checked
// twice, first against a table of exact results and then by a sweep over the printable ASCII
// characters that looks only at whether there is an action. The code test ties the numeric codes
// to actions, names and key repeat, and the button test covers the default map and the lookup rule
// on a small map of its own. The tests share no state and can run in any order.
TEST(KeyToAction, KeysOfTheTable) {
    // The text is a std::string so that a row can hold a NUL byte with length 1; a plain "\0"
    // literal would turn into the empty string and repeat that row.
    struct Case {
        const char* name;
        std::string text;
        std::optional<Action> expected;
    };
    // The rows without an action include near misses. "\xEF\x9C" is the first two of the three
    // UTF-8 bytes of the up arrow, and "\xC0\xAF" would give a slash in a decoder that accepts
    // overlong forms. "ss" and an s with a combining mark must not count as the single key s.
    const Case cases[] = {
        {"up arrow", "\uF700", Action::Up},
        {"down arrow", "\uF701", Action::Down},
        {"left arrow", "\uF702", Action::Left},
        {"right arrow", "\uF703", Action::Right},
        {"page up", "\uF72C", Action::PageUp},
        {"page down", "\uF72D", Action::PageDown},
        {"home", "\uF729", Action::First},
        {"end", "\uF72B", Action::Last},
        {"return", "\n", Action::Confirm},
        {"space", " ", Action::Confirm},
        {"escape", "\x1b", Action::Back},
        {"tab", "\t", Action::NextTab},
        {"backtab", "\x19", Action::PreviousTab},
        {"F1", "\uF704", Action::About},
        {"slash", "/", Action::Search},
        {"open bracket", "[", Action::JumpPrevious},
        {"close bracket", "]", Action::JumpNext},
        {"s", "s", Action::Settings},
        {"S", "S", Action::Settings},
        {"f", "f", Action::Filter},
        {"F", "F", Action::Filter},
        {"i", "i", Action::Details},
        {"C", "C", Action::Context},
        {"m", "m", Action::Menu},
        {"R", "R", Action::Random},
        {"x", "x", Action::Quick},
        {"E", "E", Action::Hub},
        {"q", "q", std::nullopt},
        {"F2", "\uF705", std::nullopt},
        {"F12", "\uF70F", std::nullopt},
        {"insert", "\uF727", std::nullopt},
        {"backspace", "\x08", std::nullopt},
        {"delete", "\x7f", std::nullopt},
        {"digit", "0", std::nullopt},
        {"minus", "-", std::nullopt},
        {"equals", "=", std::nullopt},
        {"backslash", "\\", std::nullopt},
        {"y, just past x", "y", std::nullopt},
        {"period, just before slash", ".", std::nullopt},
        {"accented letter", "\u00e9", std::nullopt},
        {"empty", "", std::nullopt},
        {"two characters from an input method", "ss", std::nullopt},
        {"letter and combining mark", "s\u0301", std::nullopt},
        {"lone continuation byte", "\x80", std::nullopt},
        {"overlong slash", "\xC0\xAF", std::nullopt},
        {"truncated arrow", "\xEF\x9C", std::nullopt},
        {"encoded surrogate", "\xED\xA0\x80", std::nullopt},
        {"nul", std::string(1, '\0'), std::nullopt},
    };
    for (const auto& c : cases) {
        // Names the row in a failure message, since many of the texts do not print.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(key_to_action(c.text), c.expected);
    }
}

// The table above tries some letters in one case only, such as i and C; this sweep also covers the
// other case, though not which action it gives.
TEST(KeyToAction, EveryPrintableCharacterOutsideTheTableGivesNone) {
    const std::set<char> mapped{'/', '[', ']', 'c', 'C', 'e', 'E', 'f', 'F', 'i', 'I',
                                'm', 'M', 'r', 'R', 's', 'S', 'x', 'X', ' '};
    // Runs from '!' to '~', so the space in the set is never looked up here. Stopping before 0x7f
    // also keeps a signed char from overflowing.
    for (char c = 0x21; c < 0x7f; ++c) {
        SCOPED_TRACE(std::string(1, c));
        EXPECT_EQ(key_to_action(std::string(1, c)).has_value(), mapped.contains(c));
    }
}

TEST(Actions, CodesNamesAndRepeat) {
    for (std::uint8_t code = 0; code < ACTION_COUNT; ++code) {
        const auto action = action_from_code(code);
        // Must be an ASSERT: the next line dereferences the optional, and so does the repeat loop
        // further down, which relies on this check for each code.
        ASSERT_TRUE(action.has_value());
        EXPECT_EQ(static_cast<std::uint8_t>(*action), code);
    }
    // The loop above demands an action for each code below ACTION_COUNT, so both checks can pass
    // only if the count is at most 24.
    EXPECT_EQ(action_from_code(24), std::nullopt);
    EXPECT_EQ(action_from_code(NO_ACTION), std::nullopt);

    EXPECT_EQ(action_name(Action::Up), "Up");
    EXPECT_EQ(action_name(Action::JumpPrevious), "JumpPrevious");
    EXPECT_EQ(action_name(Action::PreviousTab), "PreviousTab");
    EXPECT_EQ(action_name(Action::Hub), "Hub");

    std::set<std::uint8_t> repeating;
    for (std::uint8_t code = 0; code < ACTION_COUNT; ++code)
        if (is_repeating(*action_from_code(code))) repeating.insert(code);
    // These are raw codes, so renumbering the actions breaks this line even if the same actions
    // still repeat. Of the codes 0 to 9, only 6 and 7 do not repeat.
    EXPECT_EQ(repeating, (std::set<std::uint8_t>{0, 1, 2, 3, 4, 5, 8, 9}));
}

TEST(ButtonMap, DefaultMapAndLookUp) {
    EXPECT_EQ(action_for_button(DEFAULT_BUTTON_MAP, button::SOUTH), Action::Confirm);
    EXPECT_EQ(action_for_button(DEFAULT_BUTTON_MAP, button::EAST), Action::Back);
    EXPECT_EQ(action_for_button(DEFAULT_BUTTON_MAP, button::WEST), Action::Quick);
    EXPECT_EQ(action_for_button(DEFAULT_BUTTON_MAP, button::NORTH), Action::Search);
    EXPECT_EQ(action_for_button(DEFAULT_BUTTON_MAP, button::LEFT_SHOULDER), Action::PreviousTab);
    EXPECT_EQ(action_for_button(DEFAULT_BUTTON_MAP, button::RIGHT_SHOULDER), Action::NextTab);
    EXPECT_EQ(action_for_button(DEFAULT_BUTTON_MAP, button::START), Action::Menu);
    EXPECT_EQ(action_for_button(DEFAULT_BUTTON_MAP, button::BACK), Action::Filter);
    EXPECT_EQ(action_for_button(DEFAULT_BUTTON_MAP, button::LEFT_STICK), Action::Random);
    EXPECT_EQ(action_for_button(DEFAULT_BUTTON_MAP, button::RIGHT_STICK), Action::Settings);
    // The entry at index i must be for button i, so the default map has no gap, no duplicate and
    // no other order.
    for (std::size_t i = 0; i < DEFAULT_BUTTON_MAP.size(); ++i) EXPECT_EQ(DEFAULT_BUTTON_MAP[i].button, i);

    // The first pair of a button counts; a button without a pair sends nothing.
    const ButtonPair map[] = {{3, Action::Back}, {3, Action::Confirm}, {1, Action::Search}};
    // Button 3 has two pairs, and Back wins because it stands first, so the order of a map
    // matters.
    EXPECT_EQ(action_for_button(map, 3), Action::Back);
    EXPECT_EQ(action_for_button(map, 1), Action::Search);
    EXPECT_EQ(action_for_button(map, 0), std::nullopt);
    // An empty map is valid input and gives no action.
    EXPECT_EQ(action_for_button({}, 0), std::nullopt);
}

}  // namespace
}  // namespace velto::input
