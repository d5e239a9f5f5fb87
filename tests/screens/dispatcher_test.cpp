// The dispatcher against a real window: what stands in front of every action, rumble and sound,
// the grid and the home row, the trailer rule, and the library table's actions.
#include "screen_fixture.hpp"

#include "screens/dispatcher.hpp"
#include "screens/library/grid_nav.hpp"
#include "screens/library/library_view.hpp"
#include "screens/screen_entries.hpp"

#include <QTest>

namespace velto::screens {
namespace {

using input::Action;
using sound::UiSound;

// Sends actions through dispatch_input_action and then reads what they changed in the UI state, in
// the window's properties and in the recorded sounds and rumbles. Some tests skip the dispatcher
// and call surprise_me, refresh_library_view or close_overlay directly, since those also move the
// selection or the hero. sounds() and rumbles() hand over only what came in since their last call,
// so the cases of a table can follow one another in one window. Other state carries over from case
// to case, so a loop has to reset the fields its expectations rest on.
class DispatcherTest : public testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        show_games(10);
        // The expected moves rest on rows of four: index 5 is the second game of the second row,
        // so Up leads to 1 and Down to 9, the last of the ten games.
        ui_state().selection = 5;
    }
    void dispatch(Action action) { dispatch_input_action(ui_state(), action); }
};

TEST_F(DispatcherTest, TheScreensaverSwallowsTheAction) {
    ui::UiState& s = ui_state();
    s.play_mode = true;
    s.app_settings.rumble = true;
    // With Play mode, the rumble setting and the controller all on, Down would normally both sound
    // and rumble, so the empty lists below can only come from the screensaver.
    s.input_from_controller = true;
    s.screensaver_active = true;
    state().set_screensaver_on(true);
    dispatch(Action::Down);
    EXPECT_FALSE(s.screensaver_active);
    // The flag in the UI state and the window's property are separate values, and both have to be
    // cleared by the one action.
    EXPECT_FALSE(state().screensaver_on());
    EXPECT_EQ(s.selection, 5u);
    EXPECT_TRUE(sounds().empty());
    EXPECT_TRUE(rumbles().empty());
    dispatch(Action::Down);  // the next action moves again
    EXPECT_EQ(s.selection, 9u);
}

TEST_F(DispatcherTest, TheLaunchOverlayOnlyHidesButStillSounds) {
    ui_state().play_mode = true;
    state().set_launch_overlay_on(true);
    dispatch(Action::Down);
    EXPECT_FALSE(state().launch_overlay_on());
    EXPECT_EQ(ui_state().selection, 5u);
    // The sound is heard although the selection stayed at 5, so it follows from the action in Play
    // mode and not from a change of selection.
    EXPECT_EQ(sounds(), std::vector<UiSound>{UiSound::Move});
}

TEST_F(DispatcherTest, RumbleOnlyForControllerDirectionsInPlay) {
    struct Case {
        const char* name;
        bool play;
        bool setting;
        bool controller;
        Action action;
        bool rumbles;
    };
    const Case cases[] = {
        {"controller down in Play", true, true, true, Action::Left, true},
        {"in Manage mode", false, true, true, Action::Down, false},
        {"from the keyboard", true, true, false, Action::Down, false},
        {"with the setting off", true, false, true, Action::Down, false},
        {"a page move", true, true, true, Action::PageDown, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::UiState& s = ui_state();
        s.play_mode = c.play;
        s.app_settings.rumble = c.setting;
        s.input_from_controller = c.controller;
        // Each case starts from the same game, because the moves of the earlier cases also change
        // the selection.
        s.selection = 5;
        dispatch(c.action);
        // The first case meets all the conditions and each later case breaks one of them. Reading
        // the list in every pass also empties it, so the request of the first case can't show up
        // in the second.
        EXPECT_EQ(rumbles(), c.rumbles ? std::vector<input::RumbleRequest>{25} : std::vector<input::RumbleRequest>{});
    }
}

TEST_F(DispatcherTest, SoundsInPlayModeOnly) {
    struct Case {
        bool play;
        Action action;
        std::vector<UiSound> heard;
    };
    const Case cases[] = {
        {true, Action::Up, {UiSound::Move}},        {true, Action::PageDown, {UiSound::Move}},
        {true, Action::Back, {UiSound::Back}},      {true, Action::First, {}},
        {true, Action::Context, {}},                {false, Action::Down, {}},
        {false, Action::Back, {}},
    };
    // The selection is not reset here, as only the sound counts. First and Context are silent even
    // in Play mode, so being in Play is not enough for a sound.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.play << " " << input::action_name(c.action));
        ui_state().play_mode = c.play;
        dispatch(c.action);
        EXPECT_EQ(sounds(), c.heard);
    }
    ui_state().play_mode = true;
    // With the About panel open, Confirm is answered by the panel and not by the grid.
    ui_state().overlay = {ui::OverlayKind::About, 0};
    dispatch(Action::Confirm);
    EXPECT_EQ(sounds(), std::vector<UiSound>{UiSound::Confirm});
}

TEST_F(DispatcherTest, BackCancelsAButtonCaptureAndOtherActionsGoOn) {
    ui::UiState& s = ui_state();
    s.play_mode = true;
    s.remap_action = static_cast<std::uint8_t>(Action::Confirm);
    s.remap_capture->store(true);
    // A capture in progress does not block the grid: Up goes from 5 to 1 and the action waiting
    // for its button stays set.
    dispatch(Action::Up);
    EXPECT_EQ(s.selection, 1u);
    EXPECT_EQ(s.remap_action, static_cast<std::uint8_t>(Action::Confirm));
    // Drops the move sound of the Up above; otherwise the check for silence after Back would find
    // it.
    sounds();
    dispatch(Action::Back);
    EXPECT_EQ(s.remap_action, input::NO_ACTION);
    // The capture flag is held apart from remap_action, so both have to be reset or one side would
    // go on waiting for a button.
    EXPECT_FALSE(s.remap_capture->load());
    EXPECT_TRUE(sounds().empty());
}

TEST_F(DispatcherTest, ConfirmOnAnEmptyLibraryWithoutFilterOpensTheSteamSettings) {
    show_games(0);
    dispatch(Action::Confirm);
    EXPECT_EQ(ui_state().overlay.tag, ui::OverlayKind::Settings);
    EXPECT_TRUE(state().settings_open());
    EXPECT_EQ(state().settings_section(), 3);
    dispatch(Action::Back);
    EXPECT_EQ(ui_state().overlay.tag, ui::OverlayKind::None);
    EXPECT_FALSE(state().settings_open());

    // The list is still empty, but a search may be the reason for that, so Confirm must not lead
    // to the settings.
    ui_state().library_query.search = "zz";
    dispatch(Action::Confirm);
    EXPECT_EQ(ui_state().overlay.tag, ui::OverlayKind::None);
    ui_state().library_query.search.clear();
    ui_state().result_known = false;  // before the first answer nothing is known to be empty
    dispatch(Action::Confirm);
    EXPECT_EQ(ui_state().overlay.tag, ui::OverlayKind::None);
}

TEST_F(DispatcherTest, TheTrailerPlaysOnOnlyInPlayWithoutAnOverlay) {
    struct Case {
        const char* name;
        bool play;
        Action action;
        bool stopped;
    };
    const Case cases[] = {
        {"an action in Play", true, Action::Back, false},
        {"any action in Manage", false, Action::Back, true},
        {"an action that opens an overlay", true, Action::About, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::UiState& s = ui_state();
        // Closes the overlay a case may have left open, which would by itself stop the trailer of
        // the next case.
        s.overlay = {};
        s.play_mode = c.play;
        state().set_trailer_playing(true);
        const std::uint64_t before = s.trailer_generation->load();
        dispatch(c.action);
        // A stop shows as a higher generation together with a cleared playing flag. Only the
        // increase is checked, not its size.
        EXPECT_EQ(s.trailer_generation->load() > before, c.stopped);
        EXPECT_EQ(state().trailer_playing(), !c.stopped);
    }
}

TEST_F(DispatcherTest, TheHomeRowTakesUpFromTheTopRow) {
    ui::UiState& s = ui_state();
    s.play_mode = true;
    s.recent_games.resize(3);
    for (std::size_t i = 0; i < 3; ++i) s.recent_games[i].id = 100 + static_cast<std::int64_t>(i);
    struct Case {
        std::uint64_t selection;
        std::uint64_t entry;
    };
    // The row is entered at the entry under the selected column, limited to the last one: column 1
    // gives entry 1, while column 3 gives entry 2 because there are only three entries. The grid
    // keeps its selection meanwhile.
    for (const Case c : {Case{1, 1}, Case{3, 2}}) {
        s.home_focus = false;
        s.selection = c.selection;
        dispatch(Action::Up);
        EXPECT_TRUE(s.home_focus);
        EXPECT_EQ(s.home_focus_index, c.entry);
        EXPECT_EQ(state().home_row_focus(), static_cast<int>(c.entry));
        EXPECT_EQ(s.selection, c.selection);
    }
    // Continues from the second case above, with the focus on entry 2. These actions neither leave
    // the row nor move along it.
    for (Action swallowed : {Action::Up, Action::PageUp, Action::First, Action::Last, Action::JumpNext}) {
        dispatch(swallowed);
        EXPECT_TRUE(s.home_focus);
        EXPECT_EQ(s.home_focus_index, 2u);
    }
    // At the first entry Left stays where it is and does not wrap round to entry 2.
    s.home_focus_index = 0;
    dispatch(Action::Left);
    EXPECT_EQ(s.home_focus_index, 0u);
    // Down only hands the focus back: the selection is still 3 and has not moved on to the second
    // row. The window shows -1 when no entry has the focus.
    dispatch(Action::Down);
    EXPECT_FALSE(s.home_focus);
    EXPECT_EQ(state().home_row_focus(), -1);
    EXPECT_EQ(s.selection, 3u);

    // A search hides the row, so Up in the top row stays in the grid.
    s.library_query.search = "a";
    dispatch(Action::Up);
    EXPECT_FALSE(s.home_focus);
}

TEST_F(DispatcherTest, AMoveGlidesUnlessMotionIsReducedOrFar) {
    show_games(400);
    ui::UiState& s = ui_state();
    // The lower limit of 1 keeps the sizes derived from the row height above zero even if the
    // window reports no height.
    const double h = std::max<double>(state().grid_row_height(), 1.0);
    s.viewport_height = 2 * h;
    s.content_height = 100 * h;
    struct Case {
        const char* name;
        bool reduced;
        Action action;
        bool glides;
    };
    const Case cases[] = {
        {"a row down", false, Action::Down, true},
        {"a row down with reduced motion", true, Action::Down, false},
        {"to the end", false, Action::Last, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A glide still running from the case before would make the timer look active here.
        s.scroll_timer->stop();
        s.selection = 5;
        s.scroll_y = s.scroll_target = 0;
        s.reduced_motion = c.reduced;
        // Two rows are in view. Down goes from 5 to 9 in the third row, which ends at 3h and so
        // lies below the window; Last goes to 399 in the hundredth row, too far to glide.
        dispatch(c.action);
        EXPECT_EQ(s.scroll_timer->active(), c.glides);
        EXPECT_GT(s.scroll_target, 0);
        EXPECT_EQ(s.scroll_y == s.scroll_target, !c.glides);
        if (!c.glides) {
            // Without a glide there is no later tick to move the grid, so it must already be drawn
            // at the target. The grid's own y runs the other way, hence the minus sign.
            EXPECT_NEAR(state().grid_viewport_y(), -s.scroll_target, 0.01);
        }
    }
    // A selection already in view leaves the target alone.
    s.scroll_timer->stop();
    s.selection = 4;
    // Scrolled by one row, the window covers h to 3h. Right goes from 4 to 5 inside the row from h
    // to 2h, so nothing needs to scroll.
    s.scroll_y = s.scroll_target = h;
    dispatch(Action::Right);
    EXPECT_EQ(s.scroll_target, h);
    EXPECT_FALSE(s.scroll_timer->active());
}

// A held key sends its moves faster than the glide follows: after each move, before any glide tick,
// the selected row shows at least half its height in the window and the grid is drawn there.
TEST_F(DispatcherTest, AHeldMoveNeverLeavesTheSelectedRowOutOfView) {
    show_games(400);
    ui::UiState& s = ui_state();
    const double h = std::max<double>(state().grid_row_height(), 1.0);
    s.content_height = 100 * h;
    struct Case {
        const char* name;
        double rows_in_view;
        Action action;
        std::uint64_t from;
    };
    const Case cases[] = {
        {"Down in one row", 1, Action::Down, 0},
        {"Down in three rows", 3, Action::Down, 0},
        {"Page Down in three rows", 3, Action::PageDown, 0},
        {"Up in two rows", 2, Action::Up, 399},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.scroll_timer->stop();
        s.viewport_height = c.rows_in_view * h;
        s.visible_rows = static_cast<std::uint64_t>(c.rows_in_view);
        s.selection = c.from;
        // Down starts at the top and Up at the very end: with two of 100 rows in view that is 98h,
        // which shows the last two rows.
        s.scroll_y = s.scroll_target = c.from == 0 ? 0 : s.content_height - s.viewport_height;
        for (int move = 0; move < 8; ++move) {
            dispatch(c.action);
            const double top = static_cast<double>(s.selection / s.columns) * h;
            // The overlap of the row with the window, negative if they don't meet. In one row's
            // height the first Down selects the row from h to 2h, so scroll_y must be at least h/2
            // right after the move.
            const double shown = std::min(top + h, s.scroll_y + s.viewport_height) - std::max(top, s.scroll_y);
            EXPECT_GE(shown, h / 2 - 0.01) << "after move " << move;
            EXPECT_NEAR(state().grid_viewport_y(), -s.scroll_y, 0.01);
        }
        EXPECT_TRUE(s.scroll_timer->active());  // the rest of the way still glides
    }
}

TEST_F(DispatcherTest, LibraryActions) {
    ui::UiState& s = ui_state();
    s.sort_order = storage::SortOrder::RecentlyAdded;
    dispatch(Action::Context);
    EXPECT_EQ(s.sort_order, storage::SortOrder::TitleAscending);
    EXPECT_EQ(state().sort_label(), QStringLiteral("Sort: Title A-Z"));

    dispatch(Action::NextTab);  // no platforms and no collections
    EXPECT_EQ(s.chooser_index, 0u);
    s.filter_lists.platforms = {{7, "PC"}, {8, "Switch"}};
    // Index 0 is the entry for all games and the platforms follow it, so going back from 0 wraps
    // round to 2, the Switch with id 8.
    dispatch(Action::PreviousTab);
    EXPECT_EQ(s.chooser_index, 2u);
    EXPECT_EQ(s.library_query.platform_id, 8);
    EXPECT_EQ(state().platform_label(), QStringLiteral("Switch"));

    s.library_query.search = "mario";
    state().set_search_field_text(QStringLiteral("mario"));
    // Back clears the search in the query and in the text field; if only one were cleared, the
    // field would show a search that isn't applied.
    dispatch(Action::Back);
    EXPECT_EQ(s.library_query.search, "");
    EXPECT_EQ(state().search_field_text(), QString());

    dispatch(Action::Menu);  // Manage mode: switches to Play
    EXPECT_TRUE(s.play_mode);
    EXPECT_TRUE(state().play_mode());
    dispatch(Action::About);
    EXPECT_TRUE(state().panel_open());
    dispatch(Action::Down);  // the About panel knows Confirm and Back only
    EXPECT_EQ(s.overlay.tag, ui::OverlayKind::About);
    dispatch(Action::Back);
    EXPECT_FALSE(state().panel_open());
    EXPECT_EQ(s.overlay.tag, ui::OverlayKind::None);
}

TEST_F(DispatcherTest, SurpriseMePicksAnyGameOfANonEmptyList) {
    ui::UiState& s = ui_state();
    // The passed function stands in for the draw, which makes the result fixed: it is given the
    // count of 10 and returns 9, the last valid index.
    surprise_me(s, [](std::uint64_t count) { return count - 1; });
    EXPECT_EQ(s.selection, 9u);
    EXPECT_EQ(state().details_game_index(), 9);
    show_games(1);
    // With a single game 0 is the only valid index, so the default draw can be used here.
    surprise_me(s);
    EXPECT_EQ(s.selection, 0u);
    show_games(0);
    s.selection = 0;
    // An empty list has no valid index, so the draw must not even be asked for one.
    surprise_me(s, [](std::uint64_t) -> std::uint64_t { ADD_FAILURE() << "drawn from an empty list"; return 0; });
}

TEST_F(DispatcherTest, TheViewTextsFollowTheSelection) {
    ui::UiState& s = ui_state();
    s.play_mode = false;
    dispatch(Action::Down);
    EXPECT_EQ(state().details_game_index(), 9);
    EXPECT_EQ(state().view_game_count(), 10);
    EXPECT_TRUE(state().footer_text().startsWith(QStringLiteral("10 of 10  ·  Arrows: move")));
    EXPECT_EQ(state().list_title(), QStringLiteral("Show: All games"));
    // The new game's details have not arrived yet, so the editor shows this text in place of a
    // title.
    EXPECT_EQ(state().editor_game_title(), QStringLiteral("Loading…"));
    // This is the game's id and not its index: the shown games count from 1, so index 9 is game
    // 10.
    EXPECT_EQ(s.editor_game_id, 10);
}

TEST_F(DispatcherTest, TheHeroFollowsTheSelectionInPlayOnly) {
    ui::UiState& s = ui_state();
    s.play_mode = true;
    state().set_trailer_playing(true);
    dispatch(Action::Right);  // to game 7
    EXPECT_TRUE(s.hero_has_game);
    EXPECT_EQ(s.hero_game_id, 7);
    // Read after the move, so that whatever the move itself did to the generation is already
    // included.
    const std::uint64_t generation = s.trailer_generation->load();
    refresh_library_view(s);  // the same game again: nothing restarts
    EXPECT_EQ(s.trailer_generation->load(), generation);

    show_games(0);
    s.selection = 0;
    refresh_library_view(s);
    EXPECT_FALSE(s.hero_has_game);
    EXPECT_EQ(s.trailer_generation->load(), generation + 1);
    refresh_library_view(s);  // cleared once only
    EXPECT_EQ(s.trailer_generation->load(), generation + 1);
}

TEST_F(DispatcherTest, AHeldKeyAsksForTheHeroDetailsOfTheGameItStopsOn) {
    ui::UiState& s = ui_state();
    s.play_mode = true;
    hold_database_requests(std::filesystem::temp_directory_path());
    // Takes the waiting request out of the queue, so each call tells only of what was asked since
    // the last one. The lock is needed because the queue is shared.
    const auto asked = [&]() -> std::optional<std::int64_t> {
        backend::DbQueue& queue = *s.db->queue;
        std::lock_guard lock(queue.lock);
        std::optional<std::int64_t> game;
        if (queue.details_request) game = queue.details_request->game_id;
        queue.details_request.reset();
        return game;
    };
    // The first move after a rest asks at once.
    dispatch(Action::Right);  // to game 7
    EXPECT_EQ(asked(), 7);
    // Moves that follow it as a key's repeats do ask for nothing on the way...
    dispatch(Action::Left);
    dispatch(Action::Right);
    dispatch(Action::Right);  // to game 8, the row's last
    // The hero changes to the new game at once; only the request for its details is put off.
    EXPECT_EQ(s.hero_game_id, 8);
    EXPECT_EQ(asked(), std::nullopt);
    // ... and once the selection rests, the game it stopped on is asked for.
    std::optional<std::int64_t> last;
    // The wait lets the window's events run. The answer is kept in last because asked() removes
    // the request, and a second call would find nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (last = asked()).has_value(); }, 5000));
    EXPECT_EQ(last, 8);
}

TEST_F(DispatcherTest, TheHeroCatchesUpWhenAnOverlayCloses) {
    ui::UiState& s = ui_state();
    s.play_mode = true;
    s.overlay = {ui::OverlayKind::Menu, 0};
    s.selection = 2;
    refresh_library_view(s);  // the selection moves behind the menu: the hero waits
    EXPECT_FALSE(s.hero_has_game);

    close_overlay(s);
    // Closing the overlay has to refresh the hero itself, as no further move comes to do it:
    // selection 2 is game 3.
    EXPECT_TRUE(s.hero_has_game);
    EXPECT_EQ(s.hero_game_id, 3);
}

}  // namespace
}  // namespace velto::screens
