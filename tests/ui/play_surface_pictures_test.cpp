// Pictures of Play mode on a generated library with art: the hero with a logo and with a title only
// over the game's backdrop, the home row with a focused card, the hint bar in two controller
// families and the status banner, at 1920×1080 and 1280×720; written to the picture folder.
#include "window_pictures.hpp"

#include "input/gamepad_state.hpp"
#include "screens/controller_events.hpp"
#include "screens/dispatcher.hpp"
#include "screens/screen_entries.hpp"
#include "ui/ui_state.hpp"

#include <QImage>
#include <QQuickWindow>
#include <gtest/gtest.h>

#include <fmt/format.h>

namespace velto::testing {
namespace {

void act(input::Action action) {
    ui::with_ui_state([&](ui::UiState& s) { screens::dispatch_input_action(s, action); });
}

/// The games the hero shows over a backdrop, with a logo or with the title alone.
std::string hero_games(bool with_logo) {
    return fmt::format("SELECT game_id FROM media_assets WHERE kind = 'background' AND path IS NOT NULL "
                       "AND game_id {} IN (SELECT game_id FROM media_assets WHERE kind = 'logo' AND path IS NOT NULL)",
                       with_logo ? "" : "NOT");
}

/// Moves to the first such game from the cursor on and waits until its details are on the hero.
::testing::AssertionResult show_hero(PictureSession& session, bool with_logo) {
    std::uint64_t from = 0;
    ui::with_ui_state([&](ui::UiState& s) { from = s.selection; });
    const auto index = session.first_game_among(hero_games(with_logo), from);
    if (!index) return ::testing::AssertionFailure() << index.error();
    // Cleared here, the backdrop comes back only with the game's details: the wait is for those.
    session.state().set_has_backdrop(false);
    session.select(*index);
    if (!session.settle_until([&] { return session.state().has_backdrop() && session.state().has_hero_logo() == with_logo; }))
        return ::testing::AssertionFailure() << "the details of the game at " << *index << " did not reach the hero in 30 s";
    return ::testing::AssertionSuccess();
}

void save(PictureSession& session, const std::string& name) {
    session.settle();
    SCOPED_TRACE(name);
    auto saved = session.save(name);
    ASSERT_TRUE(saved.has_value()) << saved.error();
}

TEST(PlaySurfacePictures, HeroHomeRowHintsAndBanner) {
    for (const QSize size : {QSize(1920, 1080), QSize(1280, 720)}) {
        auto started = PictureSession::start({.games = 300, .play = true, .size = size, .art = true});
        ASSERT_TRUE(started.has_value()) << started.error();
        PictureSession& session = **started;
        ASSERT_TRUE(session.wait_for_library());
        ASSERT_TRUE(session.settle_until([&] { return session.state().home_rows_visible(); }));
        const std::string at = fmt::format("{}x{}", size.width(), size.height());

        ASSERT_TRUE(show_hero(session, true));
        save(session, "play-hero-logo-" + at);
        ASSERT_TRUE(show_hero(session, false));
        save(session, "play-hero-title-" + at);

        // Up from the grid's first row puts the focus on the home row.
        act(input::Action::First);
        act(input::Action::Up);
        ASSERT_TRUE(session.settle_until([&] { return session.state().home_row_focus() == 0; }));
        act(input::Action::Right);
        ASSERT_TRUE(session.settle_until([&] { return session.state().home_row_focus() == 1; }));
        save(session, "play-home-row-" + at);

        ui::with_ui_state([](ui::UiState& s) {
            screens::controller_event_received(s, input::controller_event::OPENED,
                                               static_cast<std::uint8_t>(input::ControllerFamily::PlayStation));
            screens::show_status_message(s, "Cover changed. Velto keeps it from now on.");
        });
        save(session, "play-hints-playstation-banner-" + at);
    }
}

}  // namespace
}  // namespace velto::testing
