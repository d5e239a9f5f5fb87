// The Play grid after a mode switch, a resize and a change of art style, in the running program at
// 640 × 420, 1280 × 720 and 1920 × 1080: the selected game's tile and its focus ring show whole, over
// the hint bar and under nothing, on a large library far down the list; each is grabbed to a picture for
// people to look at.
#include "window_checks.hpp"
#include "window_pictures.hpp"

#include "screens/dispatcher.hpp"
#include "ui/ui_state.hpp"

#include <QQuickWindow>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>

namespace velto::testing {
namespace {

using input::Action;

const QSize SIZES[] = {{1920, 1080}, {1280, 720}, {640, 420}};

void act(Action action) {
    ui::with_ui_state([&](ui::UiState& s) { screens::dispatch_input_action(s, action); });
}

void set_play(bool play) {
    ui::with_ui_state([&](ui::UiState& s) { screens::set_play_mode(s, play); });
}

std::string at(QSize size) { return fmt::format("{}x{}", size.width(), size.height()); }

/// Lets the window follow what was done, for as long as the focus takes to show; a focus that never
/// shows fails the check after the wait. A resize reaches the grid's layout only through a frame or
/// two at the new size, which take seconds each on a loaded machine under the software renderer.
::testing::AssertionResult focus_shows(PictureSession& s) {
    QQuickWindow& window = s.window().quick_window();
    s.settle_until([&] { return static_cast<bool>(focus_inside(window)); }, std::chrono::seconds(60));
    s.settle();
    return focus_inside(window);
}

void save(PictureSession& s, const std::string& name, QSize size) {
    auto saved = s.save(name, size);
    ASSERT_TRUE(saved.has_value()) << saved.error();
}

// The switch as a person makes it: Manage mode at one size, the window resized, a game chosen far
// down 20,000 games, `m`. A Play row taller than the grid under the "Continue playing" row shows its
// tile whole, its bottom margin given up.
TEST(GridFollow, TheFocusedTileShowsWholeAfterASwitchAResizeAndMoves) {
    auto started = PictureSession::start({.games = 20000, .reduced_motion = false});
    ASSERT_TRUE(started.has_value()) << started.error();
    PictureSession& s = **started;
    ASSERT_TRUE(s.wait_for_library());
    std::uint64_t game = 5000;
    for (const QSize size : SIZES) {
        SCOPED_TRACE(at(size));
        set_play(false);
        s.resize(size);
        s.select(game);
        // The last steps by keys, the table gliding after them.
        for (int step = 0; step < 20; ++step) {
            act(Action::Down);
            s.settle(std::chrono::milliseconds(20));
        }
        act(Action::Menu);
        ASSERT_TRUE(s.state().play_mode());
        EXPECT_TRUE(focus_shows(s)) << "after the switch";
        save(s, "grid-switch-" + at(size), size);
        for (const Action move : {Action::Right, Action::Down, Action::Up}) {
            act(move);
            EXPECT_TRUE(focus_shows(s)) << "after the move " << input::action_name(move);
        }
        game += 3001;
    }
    // Resized in Play mode, larger and smaller.
    for (const QSize size : SIZES) {
        SCOPED_TRACE("Play mode resized to " + at(size));
        s.resize(size);
        EXPECT_TRUE(focus_shows(s));
    }
    // The home row is there at 1920 × 1080: the tile keeps its full size, and its row its height.
    s.resize(SIZES[0]);
    ASSERT_TRUE(s.settle_until([&] { return s.state().home_rows_visible(); }));
    s.settle();
    EXPECT_EQ(s.state().grid_tile_width(), 216);
    EXPECT_EQ(s.state().grid_tile_height(), 324);
    EXPECT_EQ(s.state().grid_row_height(), 340);
    EXPECT_TRUE(focus_shows(s));
}

// Settings > Appearance, another style, the settings closed: the selected game's row is in view with
// its focus ring, without a key pressed, near the top of 20,000 games and near their end.
TEST(GridFollow, TheSelectedGameShowsAfterAStyleChange) {
    auto started = PictureSession::start({.games = 20000, .play = true});
    ASSERT_TRUE(started.has_value()) << started.error();
    PictureSession& s = **started;
    ASSERT_TRUE(s.wait_for_library());
    // Banners, DVD case, Shelf: a lower, a taller and a much narrower tile than the covers before;
    // from the shelf back to the covers, far down the list; and far down again the jewel case and
    // the cartridge, whose rows are not a whole number of pixels high.
    const struct {
        int row;
        std::uint64_t game;
        QSize size;
        const char* picture;
    } cases[] = {
        {4, 8, SIZES[0], "grid-style-1920x1080"},
        {6, 19000, SIZES[1], "grid-style-1280x720"},
        {10, 12000, SIZES[2], "grid-style-640x420"},
        {3, 15000, SIZES[0], nullptr},
        {5, 12010, SIZES[0], "grid-style-jewel-1920x1080"},
        {8, 12010, SIZES[0], nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{}, game {}", at(c.size), c.game + 1));
        s.resize(c.size);
        s.select(c.game);
        EXPECT_TRUE(focus_shows(s)) << "before the change";
        s.state().command(ui::WindowCommand::Settings);
        ASSERT_TRUE(s.settle_until([&] { return s.state().settings_open(); }));
        s.state().settings_section_chosen(0);
        s.state().settings_row_activated(c.row);
        ASSERT_TRUE(s.settle_until([&] { return s.state().grid_art_choice() == c.row - 3; }));
        for (int back = 0; back < 3 && s.state().settings_open(); ++back) {
            act(Action::Back);
            s.settle();
        }
        ASSERT_FALSE(s.state().settings_open());
        EXPECT_TRUE(focus_shows(s)) << "after the change to style " << c.row - 3;
        if (c.picture) save(s, c.picture, c.size);
    }
}

}  // namespace
}  // namespace velto::testing
