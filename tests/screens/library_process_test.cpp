// Velto as a person runs it, offscreen on a generated library: keys through the window move the
// selection, typing in the search field narrows the list and the count follows, and a controller's
// d-pad (SDL's virtual controller) moves the selection in Play mode.
#include "../ui/window_fixture.hpp"

#include "app/startup.hpp"
#include "input/sdl_session.hpp"
#include "library_generator.hpp"
#include "storage/library.hpp"
#include "support/temp_dir.hpp"
#include "support/virtual_pad.hpp"
#include "ui/ui_state.hpp"

#include <SDL.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace velto::screens {
namespace {

constexpr int GAMES = 300;  // some of them hidden or not games: the list shows fewer

using ui::testing::wait_until;

class LibraryProcessTest : public ::testing::Test {
protected:
    void start(bool play) {
        ASSERT_TRUE(bench::generate_library(dir.path() / storage::LIBRARY_FILE_NAME,
                                            {.games = GAMES, .version = storage::LIBRARY_VERSION, .seed = 5}));
        app::StartOptions options;
        options.data_dir = dir.path();
        options.play = play;
        auto started_app = app::start_app(options);
        ASSERT_TRUE(started_app) << started_app.error();
        started = std::move(*started_app);
        started->window->show();
        QQuickWindow& window = started->window->quick_window();
        window.requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(wait_until([&] { return ui().result_known && ui().game_count > GAMES / 2; }));
    }
    void TearDown() override {
        if (started) app::stop_app(*started);
    }

    ui::UiState& ui() { return started->state->state; }
    ui::MainWindowState& props() { return started->window->state(); }
    QQuickWindow& window() { return started->window->quick_window(); }

    velto::testing::TempDir dir;
    std::optional<app::StartedApp> started;
};

TEST_F(LibraryProcessTest, KeysMoveTheSelectionAndASearchNarrowsTheList) {
    start(false);
    const int columns = static_cast<int>(ui().columns);
    const int shown = static_cast<int>(ui().game_count);
    const QString of_all = QStringLiteral(" of %1  ·").arg(shown);
    EXPECT_TRUE(props().footer_text().startsWith(QLatin1Char('1') + of_all));

    QTest::keyClick(&window(), Qt::Key_Down);
    ASSERT_TRUE(wait_until([&] { return props().details_game_index() == columns; }));
    QTest::keyClick(&window(), Qt::Key_Down);
    ASSERT_TRUE(wait_until([&] { return props().details_game_index() == 2 * columns; }));
    EXPECT_TRUE(props().footer_text().startsWith(QString::number(2 * columns + 1) + of_all));
    QTest::keyClick(&window(), Qt::Key_Up);
    ASSERT_TRUE(wait_until([&] { return props().details_game_index() == columns; }));
    QTest::keyClick(&window(), Qt::Key_End);
    ASSERT_TRUE(wait_until([&] { return props().details_game_index() == shown - 1; }));
    QTest::keyClick(&window(), Qt::Key_Home);
    ASSERT_TRUE(wait_until([&] { return props().details_game_index() == 0; }));

    // The first game's title, typed into the search field, leaves fewer games.
    std::optional<storage::GameRow> first;
    ASSERT_TRUE(wait_until([&] { return (first = ui::grid_model::grid_model_cached_row(*ui().grid_model, 0)).has_value(); }));
    const QString word = QString::fromStdString(first->title).split(QLatin1Char(' ')).front();
    QQuickItem* field = started->window->find_item("searchField");
    ASSERT_NE(field, nullptr);
    QTest::mouseClick(&window(), Qt::LeftButton, {}, field->mapToScene(QPointF(20, field->height() / 2)).toPoint());
    for (const QChar letter : word) QTest::keyClick(&window(), letter.toLatin1());
    ASSERT_TRUE(wait_until([&] { return ui().library_query.search == word.toStdString() && ui().result_known &&
                                        props().view_game_count() < shown && props().view_game_count() > 0; }));
    const int narrowed = props().view_game_count();
    EXPECT_TRUE(props().footer_text().startsWith(QStringLiteral("1 of %1  ·").arg(narrowed)))
        << props().footer_text().toStdString();
}

TEST_F(LibraryProcessTest, AControllerDpadMovesTheSelectionInPlayMode) {
    auto sdl = input::SdlSession::start({SDL_INIT_GAMECONTROLLER, SDL_INIT_EVENTS});
    ASSERT_TRUE(sdl) << sdl.error();
    start(true);
    ASSERT_TRUE(props().play_mode());
    constexpr std::uint8_t NO_PAD = 255;  // no family has this code
    ui().controller_type = NO_PAD;

    testing::VirtualPad pad;
    ASSERT_TRUE(pad.ready()) << pad.error();
    // The controller thread opens the pad when it hears of it; a press before that is not seen.
    ASSERT_TRUE(wait_until([&] { return ui().controller_type != NO_PAD; }));

    const auto press = [&](SDL_GameControllerButton button) {
        ASSERT_EQ(pad.set_button(button, true), "");
        QTest::qWait(30);
        ASSERT_EQ(pad.set_button(button, false), "");
    };
    // The generated household has two people, so Play mode opens by asking who is playing; B skips it.
    ASSERT_TRUE(wait_until([&] { return props().menu_open(); }));
    press(SDL_CONTROLLER_BUTTON_B);
    ASSERT_TRUE(wait_until([&] { return !props().menu_open(); }));
    const auto columns = ui().columns;
    press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    EXPECT_TRUE(wait_until([&] { return ui().selection == 1; })) << ui().selection;
    press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    EXPECT_TRUE(wait_until([&] { return ui().selection == 1 + columns; })) << ui().selection;
    EXPECT_EQ(props().footer_text(), QStringLiteral("%1 of %2").arg(columns + 2).arg(ui().game_count));
    EXPECT_TRUE(ui().input_from_controller);
}

}  // namespace
}  // namespace velto::screens
