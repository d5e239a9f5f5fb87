// The hint bar's rows: the eight hints in the names of each controller family, unmapped actions, the
// Platform hint's joined names, and the window's rows following the family and the map.
#include "../screen_fixture.hpp"

#include "input/button_map.hpp"
#include "screens/controller_events.hpp"
#include "screens/home/button_hints.hpp"

#include <fmt/format.h>

namespace velto::screens::testing {
namespace {

using input::Action;
using input::ControllerFamily;

// Two kinds of test work here: the ButtonHintTexts tests hand a button map and a controller family
// straight to button_hint_texts, while ButtonHintsWindowTest sends controller events and reads the
// rows back from the window. Both rely on the fixed order of the hints, Open, Search, Options,
// Platform, Filters, Menu, Settings, Surprise me, and address a hint by its index in it. Changing
// that order means changing the indices used below.
std::vector<std::string> glyphs(const std::array<HintText, HINT_COUNT>& hints) {
    std::vector<std::string> out;
    for (const HintText& hint : hints) out.push_back(hint.glyph);
    return out;
}

TEST(ButtonHintTexts, DefaultMapInEachFamily) {
    const struct {
        ControllerFamily family;
        std::vector<std::string> glyphs;
    } cases[] = {
        {ControllerFamily::Xbox, {"A", "Y", "X", "LB RB", "View", "Menu", "R3", "L3"}},
        {ControllerFamily::PlayStation, {"\u2715", "\u25b3", "\u25a1", "L1 R1", "Create", "Options", "R3", "L3"}},
        {ControllerFamily::Nintendo, {"B", "X", "Y", "L R", "-", "+", "R3", "L3"}},
    };
    // The map is the same in every pass, so a difference in glyphs comes from the family alone:
    // the Open button reads A, a cross or B.
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.family));
        const auto hints = button_hint_texts(input::DEFAULT_BUTTON_MAP, c.family);
        EXPECT_EQ(glyphs(hints), c.glyphs);
        std::vector<std::string_view> actions;
        for (const HintText& hint : hints) actions.push_back(hint.action_text);
        // The action texts are compared in every pass because they must not vary with the family.
        EXPECT_EQ(actions, (std::vector<std::string_view>{"Open", "Search", "Options", "Platform", "Filters", "Menu",
                                                          "Settings", "Surprise me"}));
    }
}

TEST(ButtonHintTexts, UnmappedActionsAndThePlatformHint) {
    // Copies the default map and drops each pair whose action is listed, which leaves that action
    // without a button and the other pairs in their order.
    const auto without = [](std::initializer_list<Action> gone) {
        std::vector<input::ButtonPair> map(input::DEFAULT_BUTTON_MAP.begin(), input::DEFAULT_BUTTON_MAP.end());
        std::erase_if(map, [&](const input::ButtonPair& p) { return std::ranges::find(gone, p.action) != gone.end(); });
        return map;
    };
    // The row is an index into the hints: 0 is Open, 3 is Platform, 7 is Surprise me. The Platform
    // glyph is the previous button's name, a space and the next button's name. The space stays
    // when a name is missing, so dropping PreviousTab gives " R1" and dropping both gives a lone
    // space.
    const struct {
        const char* name;
        std::vector<input::ButtonPair> map;
        std::size_t row;
        std::string glyph;
    } cases[] = {
        {"no button opens", without({Action::Confirm}), 0, ""},
        {"no previous platform button", without({Action::PreviousTab}), 3, " R1"},
        {"no next platform button", without({Action::NextTab}), 3, "L1 "},
        {"neither platform button", without({Action::PreviousTab, Action::NextTab}), 3, " "},
        {"one face button changes platform: text, not a shape", {{input::button::SOUTH, Action::NextTab}}, 3, " \u2715"},
        {"face buttons change platform: text, not shapes",
         {{input::button::EAST, Action::PreviousTab}, {input::button::SOUTH, Action::NextTab}}, 3, "\u25cb \u2715"},
        {"the first button carrying an action names it",
         {{input::button::NORTH, Action::Random}, {input::button::WEST, Action::Random}}, 7, "\u25b3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(button_hint_texts(c.map, ControllerFamily::PlayStation)[c.row].glyph, c.glyph);
    }
}

// Values out of range have defined answers: a button the family has no name for gives an empty
// text, and an unknown family number such as 7 counts as Xbox.
TEST(ButtonHintTexts, ButtonNamesOutsideTheMapAndUnknownFamilies) {
    EXPECT_EQ(hint_button_name(ControllerFamily::Xbox, 10), "");
    EXPECT_EQ(family_of(1), ControllerFamily::PlayStation);
    EXPECT_EQ(family_of(7), ControllerFamily::Xbox);
}

class ButtonHintsWindowTest : public ScreenTest {
protected:
    // Builds the list anew from the window's model on each call, so a call after an event sees the
    // rows as they are then.
    std::vector<std::pair<QString, QString>> window_hints() {
        std::vector<std::pair<QString, QString>> out;
        for (const ui::ButtonHintRow& row : state().button_hints()->rows()) out.emplace_back(row.glyph, row.action_text);
        return out;
    }
};

TEST_F(ButtonHintsWindowTest, FollowTheFamilyAndTheMap) {
    ui::UiState& s = ui_state();
    // This is the only explicit refresh. After it the test relies on the event handler to bring
    // the rows up to date.
    refresh_button_hints(s);
    ASSERT_EQ(window_hints().size(), HINT_COUNT);
    EXPECT_EQ(window_hints()[0], std::pair(QStringLiteral("A"), QStringLiteral("Open")));

    // A controller of another family comes into use.
    controller_event_received(s, input::controller_event::OPENED, static_cast<std::uint8_t>(ControllerFamily::PlayStation));
    EXPECT_EQ(window_hints()[3], std::pair(QStringLiteral("L1 R1"), QStringLiteral("Platform")));

    // A remap: Open moves to the north button, Search takes the south one.
    s.remap_action = static_cast<std::uint8_t>(Action::Confirm);
    // The captured button goes to the action held in remap_action, so that has to be set before
    // the event arrives. Open and Search trade buttons, and as the PlayStation family is still in
    // use the glyphs are its shapes: Open becomes the triangle and Search the cross.
    controller_event_received(s, input::controller_event::CAPTURED, input::button::NORTH);
    EXPECT_EQ(window_hints()[0].first, QStringLiteral("\u25b3"));
    EXPECT_EQ(window_hints()[1].first, QStringLiteral("\u2715"));
}

}  // namespace
}  // namespace velto::screens::testing
