// The callback handlers through the window's own callbacks: keys and typing, the commands, the
// sort header, grid clicks and pointer scrolls, the chooser, and controller events. Re-queries are
// seen on a real database thread over a small generated library.
#include "screen_fixture.hpp"

#include "library_generator.hpp"
#include "screens/controller_events.hpp"
#include "storage/library.hpp"
#include "support/temp_dir.hpp"
#include "ui/library_results.hpp"
#include "ui/ui_proxy.hpp"

namespace velto::screens {
namespace {

using input::Action;
using ui::OverlayKind;

class HandlersTest : public testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        start_database(dir.path(), 12);
        show_games(10);
    }

    bool key(const char* text) { return state().key_pressed(QString::fromUtf8(text)); }

    velto::testing::TempDir dir;
};

TEST_F(HandlersTest, AKeyBeforeTheStateExistsAnswersFalse) {
    ui::clear_ui_state_tls();
    EXPECT_FALSE(key("a"));
    EXPECT_FALSE(key("\xef\x9c\x81"));  // Down
    ui::set_ui_state_tls(cell);
    EXPECT_TRUE(key("\xef\x9c\x81"));
    EXPECT_EQ(ui_state().selection, 4u);
}

TEST_F(HandlersTest, TypingIntoTheSearchEntry) {
    ui::UiState& s = ui_state();
    s.overlay = {OverlayKind::Keyboard, 0};
    struct Case {
        const char* key;
        bool consumed;
        std::string search;
        bool requeried;
    };
    const Case cases[] = {
        {"a", true, "a", true},
        {" ", true, "a ", true},
        {"\xc3\xa9", true, "a \xc3\xa9", true},
        {"\b", true, "a ", true},  // the two bytes of é go together
        {"\b", true, "a", true},
        {"\b", true, "", true},
        {"\b", true, "", true},  // nothing left to delete: the query still runs again
        {"ab", false, "", false},
        {"\xef\x9c\x80", true, "", false},  // Up is not typed but dispatched
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const std::uint64_t before = queries();
        EXPECT_EQ(key(c.key), c.consumed);
        EXPECT_EQ(s.library_query.search, c.search);
        EXPECT_EQ(state().search_field_text().toStdString(), c.search);
        EXPECT_EQ(state().search_text().toStdString(), c.search);
        EXPECT_EQ(queries() > before, c.requeried);
    }
    EXPECT_EQ(s.overlay.tag, OverlayKind::Keyboard);
    EXPECT_TRUE(key("\n"));  // Return commits the search
    EXPECT_EQ(s.overlay.tag, OverlayKind::None);
    s.overlay = {OverlayKind::Keyboard, 0};
    EXPECT_TRUE(key("\x1b"));  // Escape closes
    EXPECT_EQ(s.overlay.tag, OverlayKind::None);

    // A name being typed goes to its own text and sends no query.
    s.overlay = {OverlayKind::Keyboard, 0};
    s.text_entry = ui::TextEntryPurpose::SmartCollection{};
    const std::uint64_t before = queries();
    EXPECT_TRUE(key("Z"));
    EXPECT_EQ(s.entry_text, "Z");
    EXPECT_EQ(state().search_text(), QStringLiteral("Z"));
    EXPECT_EQ(queries(), before);
}

TEST_F(HandlersTest, KeysOutsideATextEntryDispatch) {
    ui::UiState& s = ui_state();
    s.input_from_controller = true;
    EXPECT_TRUE(key("\xef\x9c\x83"));  // Right
    EXPECT_EQ(s.selection, 1u);
    EXPECT_FALSE(s.input_from_controller);
    EXPECT_TRUE(key(" "));  // Space means Confirm here
    EXPECT_EQ(s.library_query.search, "");
    EXPECT_FALSE(key("\xef\x9c\x84\xef\x9c\x84"));
    const std::uint64_t before = queries();
    EXPECT_TRUE(key("c"));  // C: the next sort
    EXPECT_EQ(s.sort_order, storage::SortOrder::TitleDescending);
    EXPECT_EQ(queries(), before + 1);
}

TEST_F(HandlersTest, CommandsAndTheSortHeader) {
    ui::UiState& s = ui_state();
    const std::uint64_t before = queries();
    state().command(ui::WindowCommand::Context);
    EXPECT_EQ(s.sort_order, storage::SortOrder::TitleDescending);
    EXPECT_EQ(queries(), before + 1);
    state().command(ui::WindowCommand::About);
    EXPECT_TRUE(state().panel_open());
    state().command(ui::WindowCommand::Close);
    EXPECT_FALSE(state().panel_open());
    state().command(ui::WindowCommand::Settings);
    EXPECT_TRUE(state().settings_open());
    EXPECT_EQ(state().settings_section(), 0);
    state().command(ui::WindowCommand::Close);
    EXPECT_FALSE(state().settings_open());

    const std::pair<int, const char*> clicks[] = {
        {0, "Sort: Title A-Z"}, {0, "Sort: Title Z-A"}, {1, "Sort: Newest"}, {1, "Sort: Oldest"},
        {2, "Sort: Most played"}, {9, "Sort: Last played"}};
    for (const auto& [column, label] : clicks) {
        state().sort_column_clicked(column);
        EXPECT_EQ(state().sort_label().toStdString(), label);
    }
    EXPECT_EQ(state().sort_column(), 3);
    EXPECT_EQ(queries(), before + 1 + std::size(clicks));
}

// The top bar's mode switch goes to the mode its caption names, in both modes, and opens no menu;
// under an open overlay it does nothing.
TEST_F(HandlersTest, TheModeSwitchGoesToTheOtherMode) {
    ui::UiState& s = ui_state();
    ASSERT_FALSE(s.play_mode);
    for (const bool to_play : {true, false, true, false}) {
        SCOPED_TRACE(to_play ? "to Play" : "to Manage");
        state().command(ui::WindowCommand::Mode);
        EXPECT_EQ(s.play_mode, to_play);
        EXPECT_EQ(state().play_mode(), to_play);
        EXPECT_FALSE(state().menu_open());
        EXPECT_EQ(s.overlay.tag, OverlayKind::None);
    }
    state().command(ui::WindowCommand::About);
    ASSERT_TRUE(state().panel_open());
    state().command(ui::WindowCommand::Mode);
    EXPECT_FALSE(s.play_mode);
    EXPECT_TRUE(state().panel_open());
}

TEST_F(HandlersTest, GridClicksInManageMode) {
    ui::UiState& s = ui_state();
    s.home_focus = true;
    state().grid_item_clicked(10);  // one past the last game
    EXPECT_FALSE(s.home_focus);
    EXPECT_EQ(s.selection, 0u);
    state().grid_item_clicked(-1);
    EXPECT_EQ(s.selection, 0u);
    state().grid_item_clicked(6);
    EXPECT_EQ(s.selection, 6u);
    EXPECT_EQ(state().details_game_index(), 6);
    EXPECT_TRUE(state().footer_text().startsWith(QStringLiteral("7 of 10")));
}

TEST_F(HandlersTest, PointerScrollsAreClampedAndYieldToAGlide) {
    ui::UiState& s = ui_state();
    s.viewport_height = 100;
    s.content_height = 400;
    s.scroll_y = s.scroll_target = 50;
    state().grid_scrolled(-20);
    EXPECT_EQ(s.scroll_y, 0);
    EXPECT_EQ(s.scroll_target, 0);
    EXPECT_FALSE(s.scroll_forward);
    state().grid_scrolled(1000);
    EXPECT_EQ(s.scroll_y, 300);
    EXPECT_TRUE(s.scroll_forward);
    state().grid_scrolled(300.4f);  // within half a pixel
    EXPECT_EQ(s.scroll_y, 300);
    s.scroll_target = 120;  // a glide heading up
    state().grid_scrolled(10);
    EXPECT_EQ(s.scroll_y, 300);
    EXPECT_EQ(s.scroll_target, 120);
}

TEST_F(HandlersTest, TheSearchFieldAndTheChooser) {
    ui::UiState& s = ui_state();
    const std::uint64_t before = queries();
    state().search_edited(QStringLiteral("zelda"));
    EXPECT_EQ(s.library_query.search, "zelda");
    EXPECT_EQ(queries(), before + 1);

    s.filter_lists.platforms = {{7, "PC"}};
    s.collections = {{3, "Co-op", std::nullopt}, {4, "Short", storage::Rules{.min_stars = 4}}};
    state().sidebar_entry_chosen(4);  // past the last entry
    EXPECT_EQ(s.chooser_index, 0u);
    state().sidebar_entry_chosen(3);  // the smart collection takes over the rules
    EXPECT_EQ(s.library_query.rules.min_stars, 4);
    EXPECT_EQ(state().platform_label(), QStringLiteral("Short"));
    state().sidebar_entry_chosen(1);  // leaving it drops them
    EXPECT_EQ(s.library_query.rules, storage::Rules{});
    EXPECT_EQ(s.library_query.platform_id, 7);
    s.library_query.rules.never_played = true;  // set through the Filters menu
    state().sidebar_entry_chosen(2);
    EXPECT_TRUE(s.library_query.rules.never_played);
    EXPECT_EQ(s.library_query.collection_id, 3);
    EXPECT_FALSE(s.library_query.platform_id);
    const auto entries = state().platform_filter_entries();
    ASSERT_EQ(entries->rowCount(), 4);
    EXPECT_EQ(queries(), before + 4);
}

TEST_F(HandlersTest, ControllerEvents) {
    ui::UiState& s = ui_state();
    controller_event_received(s, input::controller_event::ACTION, static_cast<std::uint8_t>(Action::Down));
    EXPECT_TRUE(s.input_from_controller);
    EXPECT_EQ(s.selection, 4u);

    s.remap_action = static_cast<std::uint8_t>(Action::Confirm);
    s.remap_capture->store(true);
    controller_event_received(s, input::controller_event::CAPTURED, input::button::EAST);
    EXPECT_EQ(s.button_map->map[input::button::EAST].action, Action::Confirm);
    EXPECT_EQ(s.button_map->map[input::button::SOUTH].action, Action::Back);
    EXPECT_EQ(s.remap_action, input::NO_ACTION);
    EXPECT_FALSE(s.remap_capture->load());
    // A second raw button finds no remap pending.
    controller_event_received(s, input::controller_event::CAPTURED, input::button::SOUTH);
    EXPECT_EQ(s.button_map->map[input::button::EAST].action, Action::Confirm);

    controller_event_received(s, input::controller_event::OPENED, 1);
    EXPECT_EQ(s.controller_type, 1);
    controller_event_received(s, input::controller_event::ACTION, 200);  // no such action
    EXPECT_EQ(s.selection, 4u);

    // The saved map reaches the library.
    ui_state().db.reset();
    auto conn = storage::open_library_read_only(dir.path() / storage::LIBRARY_FILE_NAME);
    ASSERT_TRUE(conn);
    auto saved = storage::get_setting(*conn, "button_map");
    ASSERT_TRUE(saved && *saved);
    EXPECT_EQ(input::parse_button_map(**saved), s.button_map->map);
}

}  // namespace
}  // namespace velto::screens
