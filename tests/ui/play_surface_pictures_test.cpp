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

/// Moves right through the grid until the hero's details have arrived with (or without) a logo and
/// with a backdrop; false when no such game comes up.
bool find_hero(PictureSession& session, bool with_logo) {
    for (int step = 0; step < 40; ++step) {
        const bool arrived = session.settle_until([&] { return !session.state().hero_meta().isEmpty(); },
                                                  std::chrono::milliseconds(2000));
        if (arrived && session.state().has_hero_logo() == with_logo && session.state().has_backdrop()) return true;
        session.state().set_hero_meta({});
        act(input::Action::Right);
    }
    return false;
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

        ASSERT_TRUE(find_hero(session, true));
        save(session, "play-hero-logo-" + at);
        ASSERT_TRUE(find_hero(session, false));
        save(session, "play-hero-title-" + at);

        // Up from the grid's first row puts the focus on the home row.
        act(input::Action::First);
        act(input::Action::Up);
        ASSERT_TRUE(session.settle_until([&] { return session.state().home_row_focus() == 0; }));
        act(input::Action::Right);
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
